// The terminal backend: the screen model shown through ncursesw on the
// alternate screen, CP437 as Unicode, the attribute's 16 colours, keys and
// mouse decoded to DOS codes.
#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "ui/backend.h"
#include "ui/cp437.h"
#include "ui/internal/terminal_keys.h"

namespace ui {
namespace {

// DOS colour numbers (blue 1, green 2, cyan 3, red 4, ...) to curses colour
// numbers (red 1, green 2, yellow 3, blue 4, ...); 8 to 15 are the bright
// ones on both sides.
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The signals that end a program: the terminal is given back first, so a
// sysop's Ctrl-C never leaves a terminal in curses mode.
constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t cursesActive = 0;

void restoreTerminalAndDie(int signal) {
    if (cursesActive) endwin();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class TerminalBackend final : public Backend {
public:
    ~TerminalBackend() override {
        if (screen_ != nullptr) end();
    }

    bool interactive() const override { return true; }
    bool effects() const override { return true; }
    ScreenSize size() const override { return ScreenSize{LINES, COLS}; }

    int start(std::string& error) override {
        const char* old = std::setlocale(LC_CTYPE, nullptr);
        oldLocale_ = old != nullptr ? old : "C";
        std::setlocale(LC_CTYPE, "");
        if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
        std::fflush(stdout);
        screen_ = newterm(nullptr, stdout, stdin);
        if (screen_ == nullptr) {
            const char* term = std::getenv("TERM");
            error = std::string("cannot use the terminal type '") + (term != nullptr ? term : "") + "'";
            std::setlocale(LC_CTYPE, oldLocale_.c_str());
            return -1;
        }
        set_term(screen_);
        cursesActive = 1;
        // A signal the program was started to ignore (nohup, a background
        // job) stays ignored.
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
            oldHandlers_[i] = std::signal(kEndingSignals[i], restoreTerminalAndDie);
            if (oldHandlers_[i] == SIG_IGN) std::signal(kEndingSignals[i], SIG_IGN);
        }
        cbreak();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, TRUE);
        meta(stdscr, TRUE);
        set_escdelay(25);
        curs_set(0);
        setupColours();
        mousemask(ALL_MOUSE_EVENTS, nullptr);
        mouseinterval(0);
        erase();
        return 0;
    }

    void end() override {
        if (screen_ == nullptr) return;
        curs_set(1);
        endwin();
        cursesActive = 0;
        delscreen(screen_);
        screen_ = nullptr;
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) std::signal(kEndingSignals[i], oldHandlers_[i]);
        std::setlocale(LC_CTYPE, oldLocale_.c_str());
        std::fflush(stdout);
    }

    void writeCells(int row, int column, const Cell* cells, int count) override {
        if (row < 0 || row >= LINES || column >= COLS) return;
        const int shown = std::min(count, COLS - column);
        if (shown <= 0) return;
        line_.resize(static_cast<std::size_t>(shown));
        for (int i = 0; i < shown; ++i) {
            wchar_t glyph[2] = {static_cast<wchar_t>(cp437ToUnicode(cells[i].ch)), L'\0'};
            attr_t attrs = A_NORMAL;
            const short pair = pairFor(cells[i].attr, attrs);
            setcchar(&line_[static_cast<std::size_t>(i)], glyph, attrs, pair, nullptr);
        }
        mvwadd_wchnstr(stdscr, row, column, line_.data(), shown);
    }

    void setCaret(int row, int column, bool visible) override {
        caretRow_ = row;
        caretColumn_ = column;
        caretVisible_ = visible && row >= 0 && row < LINES && column >= 0 && column < COLS;
    }

    void flush() override {
        pumpInput();
        curs_set(caretVisible_ ? 1 : 0);
        if (caretVisible_) wmove(stdscr, caretRow_, caretColumn_);
        wnoutrefresh(stdscr);
        doupdate();
    }

    KeyCode readKey(int timeoutMs) override {
        if (!queue_.empty()) return take();
        wtimeout(stdscr, timeoutMs);
        const KeyCode code = readOne();
        wtimeout(stdscr, 0);
        return code;
    }

    void mousePosition(int& row, int& column) const override {
        row = mouseRow_;
        column = mouseColumn_;
    }

    bool resized() override {
        const bool was = resized_;
        resized_ = false;
        return was;
    }

    // A child program never gets the terminal (its input is /dev/null, its
    // output goes to a log or nowhere, and it has no controlling terminal):
    // the screen stays in curses mode on the alternate screen for the
    // child's time, showing what was drawn last, and the user's own screen
    // comes back only when the program ends.
    void suspend() override {}
    void resume() override {}

    void bell() override { beep(); }
    void pause(int milliseconds) override { napms(milliseconds); }

private:
    void setupColours() {
        if (!has_colors()) return;
        start_color();
        fullColours_ = COLORS >= 16 && COLOR_PAIRS >= 257;
        if (fullColours_) {
            for (int bg = 0; bg < 16; ++bg)
                for (int fg = 0; fg < 16; ++fg)
                    init_pair(static_cast<short>(1 + bg * 16 + fg), cursesColour(fg), cursesColour(bg));
        } else {
            // Eight colours: bright foregrounds through bold; pair 0 is the
            // terminal's own light grey on black (attribute 0x07).
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 8; ++fg) {
                    const int pair = bg * 8 + (7 - fg);
                    if (pair != 0 && pair < COLOR_PAIRS)
                        init_pair(static_cast<short>(pair), kCursesColour[fg], kCursesColour[bg]);
                }
        }
    }

    static short cursesColour(int dos) {
        return static_cast<short>(kCursesColour[static_cast<std::size_t>(dos & 7)] + (dos & 8));
    }

    short pairFor(Attribute attr, attr_t& attrs) const {
        const int fg = attr & 0x0F, bg = attr >> 4;
        if (!has_colors()) {
            if (bg > fg) attrs |= A_REVERSE;
            return 0;
        }
        if (fullColours_) return static_cast<short>(1 + bg * 16 + fg);
        if (fg & 8) attrs |= A_BOLD;
        const int pair = (bg & 7) * 8 + (7 - (fg & 7));
        return static_cast<short>(pair < COLOR_PAIRS ? pair : 0);
    }

    KeyCode take() {
        const QueuedKey k = queue_.front();
        queue_.pop_front();
        if (isMouseEvent(k.code)) {
            mouseRow_ = k.row;
            mouseColumn_ = k.column;
        }
        return k.code;
    }

    // Reads what came in without waiting: keys are kept for readKey, and a
    // resize is noticed even by a program that never reads keys.
    void pumpInput() {
        if (queue_.size() > 64) return;
        wtimeout(stdscr, 0);
        for (int i = 0; i < 16; ++i) {
            const int row = mouseRow_, column = mouseColumn_;
            const KeyCode code = readOne();
            if (code == key::kNone && !pending_) break;
            pending_ = false;
            if (code != key::kNone) queue_.push_back(QueuedKey{code, mouseRow_, mouseColumn_});
            mouseRow_ = row;
            mouseColumn_ = column;
        }
    }

    KeyCode readOne() {
        wint_t ch = 0;
        const int status = wget_wch(stdscr, &ch);
        pending_ = false;
        if (status == ERR) return key::kNone;
        if (status == KEY_CODE_YES) {
            if (ch == KEY_RESIZE) {
                resized_ = true;
                pending_ = true;
                erase();
                return key::kNone;
            }
            if (ch == KEY_MOUSE) {
                MEVENT event;
                if (getmouse(&event) != OK) return key::kNone;
                mouseRow_ = event.y;
                mouseColumn_ = event.x;
                const KeyCode code = internal::keyFromMouse(event.bstate);
                pending_ = code == key::kNone;
                return code;
            }
            const char* name = keyname(static_cast<int>(ch));
            const KeyCode code = internal::keyFromFunctionKey(static_cast<int>(ch), name != nullptr ? name : "");
            pending_ = code == key::kNone;
            return code;
        }
        if (ch == 0x1B) return readEscape();
        const KeyCode code = internal::keyFromCharacter(static_cast<char32_t>(ch));
        pending_ = code == key::kNone;
        return code;
    }

    // ESC and what follows it at once: Alt and a key, or a sequence that
    // ncurses did not know.
    KeyCode readEscape() {
        std::string rest;
        wtimeout(stdscr, 0);
        for (int i = 0; i < 16; ++i) {
            wint_t ch = 0;
            const int status = wget_wch(stdscr, &ch);
            if (status != OK || ch > 0x7E) break;
            rest.push_back(static_cast<char>(ch));
            if (rest.size() == 1 && rest[0] != '[' && rest[0] != 'O') break;
            if (rest.size() > 1 && ch >= 0x40 && ch <= 0x7E) break;
        }
        const KeyCode code = internal::keyFromEscapeSequence(rest);
        pending_ = code == key::kNone;
        return code;
    }

    struct QueuedKey {
        KeyCode code;
        int row;
        int column;
    };

    SCREEN* screen_ = nullptr;
    std::string oldLocale_;
    std::array<void (*)(int), kEndingSignals.size()> oldHandlers_{};
    std::vector<cchar_t> line_;
    std::deque<QueuedKey> queue_;
    bool fullColours_ = false;
    bool resized_ = false;
    bool pending_ = false;  // the last read gave something that was no key
    int caretRow_ = 0;
    int caretColumn_ = 0;
    bool caretVisible_ = false;
    int mouseRow_ = 0;
    int mouseColumn_ = 0;
};

}  // namespace

std::unique_ptr<Backend> makeTerminalBackend() { return std::make_unique<TerminalBackend>(); }

}  // namespace ui
