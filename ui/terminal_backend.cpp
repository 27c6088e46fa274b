// The terminal backend: the screen model shown through ncursesw on the
// alternate screen, keys and (when the program asks) the mouse decoded to
// DOS codes.
//
// Characters follow the user's locale: a UTF-8 locale gets CP437's Unicode
// glyphs; any other gets the terminal's line-drawing set for lines, corners,
// shades and blocks and an ASCII stand-in for the rest. Colours follow the
// terminal: 16 colours where it has them, the nearest of 8 (bright through
// bold) where it has 8, and none at all (bold for bright text, reverse for
// the selected item) where it has none.
//
// Signals that end the program give the terminal back first, with
// async-signal-safe calls only (write and tcsetattr): the strings that do it
// are prepared at start. Ctrl-Z gives it back the same way and takes it
// again after fg.
#include <curses.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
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
#include "ui/internal/escape_sequence.h"
#include "ui/internal/terminal_keys.h"

namespace ui {
namespace {

// DOS colour numbers (blue 1, green 2, cyan 3, red 4, ...) to curses colour
// numbers (red 1, green 2, yellow 3, blue 4, ...); 8 to 15 are the bright
// ones on both sides.
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The signals that end a program: the terminal is given back first, so a
// sysop's Ctrl-C (in a program that takes it as a signal), a kill or a lost
// connection never leaves a terminal in curses mode.
constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the signal handlers use; written before they are installed, read
// only by them.
struct SignalRestore {
    char leave[512];    // attributes off, caret on, keypad and mouse off, main screen back
    std::size_t leaveLength;
    char enter[512];    // the alternate screen, keypad and mouse on again after fg
    std::size_t enterLength;
    struct termios shell;    // the terminal as the program found it
    struct termios program;  // the terminal as curses set it
    int fd;
};
SignalRestore restore{};
volatile std::sig_atomic_t cursesActive = 0;
volatile std::sig_atomic_t continued = 0;  // set after fg: draw everything again

void writeAll(const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(restore.fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

void giveTerminalBack() {
    const int saved = errno;
    writeAll(restore.leave, restore.leaveLength);
    ::tcsetattr(restore.fd, TCSADRAIN, &restore.shell);
    errno = saved;
}

void restoreTerminalAndDie(int signal) {
    if (cursesActive) giveTerminalBack();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void stopAndContinue(int signal);

// Installed without SA_RESTART, so a wait for a key ends at once after fg
// and the screen is drawn again before the next key comes.
void catchStop() {
    struct sigaction action {};
    action.sa_handler = stopAndContinue;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGTSTP, &action, nullptr);
}

void stopAndContinue(int /*signal*/) {
    const int saved = errno;
    if (cursesActive) giveTerminalBack();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    std::raise(SIGTSTP);
    // Here again after fg.
    catchStop();
    if (cursesActive) {
        ::tcsetattr(restore.fd, TCSADRAIN, &restore.program);
        writeAll(restore.enter, restore.enterLength);
        continued = 1;
    }
    errno = saved;
}

void append(char* buffer, std::size_t& length, std::size_t size, const char* text) {
    if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return;
    const std::size_t n = std::strlen(text);
    if (length + n >= size) return;
    std::memcpy(buffer + length, text, n);
    length += n;
}

const char* capability(const char* name) { return tigetstr(const_cast<char*>(name)); }

// The xterm mouse modes that ncurses turns on, turned off.
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

class TerminalBackend final : public Backend {
public:
    ~TerminalBackend() override {
        if (screen_ != nullptr) end();
    }

    bool interactive() const override { return true; }
    bool effects() const override { return true; }
    ScreenSize size() const override { return ScreenSize{LINES, COLS}; }

    void request(const InputRequests& requests) override { requests_ = requests; }

    int start(std::string& error) override {
        // The user's own character type, never another behind their back.
        const char* old = std::setlocale(LC_CTYPE, nullptr);
        oldLocale_ = old != nullptr ? old : "C";
        std::setlocale(LC_CTYPE, "");
        utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
        std::fflush(stdout);
        restore.fd = STDOUT_FILENO;
        const bool haveShell = ::tcgetattr(STDIN_FILENO, &restore.shell) == 0;
        noteSignals();
        screen_ = newterm(nullptr, stdout, stdin);
        if (screen_ == nullptr) {
            const char* term = std::getenv("TERM");
            error = std::string("cannot use the terminal type '") + (term != nullptr ? term : "") + "'";
            std::setlocale(LC_CTYPE, oldLocale_.c_str());
            return -1;
        }
        set_term(screen_);
        cbreak();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, TRUE);
        meta(stdscr, TRUE);
        set_escdelay(25);
        // Every refresh is written whole. Curses would break an update off
        // at the first row it finds input waiting before (to come back to
        // it at the next refresh), and a program that reads no keys while
        // it works (the processor) leaves what is typed waiting: the rows
        // below the break stood blank, after a full repaint, until the
        // next refresh, and through any long work that came first.
        typeahead(-1);
        curs_set(0);
        setupColours();
        if (requests_.mouse) {
            mousemask(ALL_MOUSE_EVENTS, nullptr);
            mouseinterval(0);
        }
        if (requests_.interruptKey) takeInterruptKey();
        def_prog_mode();
        prepareRestore(haveShell);
        installSignals();
        erase();
        return 0;
    }

    void end() override {
        if (screen_ == nullptr) return;
        // The user's own caret shape back, when the program changed it.
        if (shapeShown_ >= 0) {
            if (const char* reset = stringCapability("Se")) putp(reset);
            shapeShown_ = -1;
        }
        curs_set(1);
        if (requests_.mouse) mousemask(0, nullptr);
        endwin();
        cursesActive = 0;
        restoreSignals();
        delscreen(screen_);
        screen_ = nullptr;
        std::setlocale(LC_CTYPE, oldLocale_.c_str());
        std::fflush(stdout);
    }

    void writeCells(int row, int column, const Cell* cells, int count) override {
        if (row < 0 || row >= LINES || column >= COLS) return;
        const int shown = std::min(count, COLS - column);
        if (shown <= 0) return;
        line_.resize(static_cast<std::size_t>(shown));
        for (int i = 0; i < shown; ++i) {
            const bool selected = selection_.contains(row, column + i);
            cellFor(cells[i], selected, line_[static_cast<std::size_t>(i)]);
        }
        mvwadd_wchnstr(stdscr, row, column, line_.data(), shown);
    }

    void setSelection(const Rect& area) override { selection_ = area; }

    void setCaret(int row, int column, bool visible) override {
        caretRow_ = row;
        caretColumn_ = column;
        caretVisible_ = visible && row >= 0 && row < LINES && column >= 0 && column < COLS;
    }

    void setCaretShape(bool block) override { shapeWanted_ = block ? 1 : 0; }

    void flush() override {
        pumpInput();
        if (shapeWanted_ >= 0 && shapeWanted_ != shapeShown_) {
            // DECSCUSR, where the terminal has it: 2 a steady block, 4 a
            // steady underline.
            if (const char* shape = stringCapability("Ss")) {
                putp(tiparm(shape, shapeWanted_ == 1 ? 2 : 4));
                std::fflush(stdout);
            }
            shapeShown_ = shapeWanted_;
        }
        if (continued) {
            continued = 0;
            continueReported_ = false;
            redrawwin(stdscr);  // every cell anew, as after a resize
        }
        curs_set(caretVisible_ ? 1 : 0);
        if (caretVisible_) wmove(stdscr, caretRow_, caretColumn_);
        wnoutrefresh(stdscr);
        doupdate();
    }

    KeyCode readKey(int timeoutMs) override {
        for (;;) {
            if (!queue_.empty()) return take();
            if (continued && !continueReported_) {
                // Back after fg: the whole screen is drawn again, and the
                // wait goes on (no key is lost to it).
                resized_ = true;
                continueReported_ = true;
                return key::kNone;
            }
            wtimeout(stdscr, timeoutMs);
            const KeyCode code = readOne();
            wtimeout(stdscr, 0);
            if (code != key::kNone || !queue_.empty()) {
                if (code != key::kNone) queue_.push_front(QueuedKey{code, mouseRow_, mouseColumn_});
                return take();
            }
            // Nothing (a time-out, a resize, a signal, a sequence that
            // is no key): a wait without limit goes on unless the kit must
            // act on a resize.
            if (timeoutMs >= 0 || newSize_ || interrupted_) {
                interrupted_ = false;
                newSize_ = false;
                return key::kNone;
            }
        }
    }

    void mousePosition(int& row, int& column) const override {
        row = mouseRow_;
        column = mouseColumn_;
    }

    bool resized() override {
        // A program that reads no keys (the processor) asks between two
        // pieces of work: the terminal's news is read now, not only at the
        // next refresh; at a bounded rate, as the refresh is, so a run of
        // many small files does not look for each of them.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPump_ >= std::chrono::milliseconds(30)) pumpInput();
        const bool was = resized_;
        resized_ = false;
        if (was) {
            // The terminal may have moved or kept what it showed in its own
            // way (tmux keeps the old rows, a terminal may reflow them):
            // the next refresh paints every cell anew instead of trusting
            // what curses thinks is there. In place, without clearing the
            // screen first: a clear shows the rows not yet painted blank
            // for as long as the paint takes to arrive.
            erase();
            redrawwin(stdscr);
        }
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
    // A string capability of the terminal, nullptr where it has none.
    static const char* stringCapability(const char* name) {
        const char* value = capability(name);
        return value != nullptr && value != reinterpret_cast<const char*>(-1) ? value : nullptr;
    }

    // Ctrl-C reaches the program as the character 3 (the key 0x2E03): the
    // terminal's interrupt character is switched off for the program's
    // time; the shell's settings come back with the terminal.
    void takeInterruptKey() {
        struct termios t;
        if (::tcgetattr(STDIN_FILENO, &t) != 0) return;
        t.c_cc[VINTR] = _POSIX_VDISABLE;
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &t);
    }

    void prepareRestore(bool haveShell) {
        std::size_t& l = restore.leaveLength;
        l = 0;
        append(restore.leave, l, sizeof restore.leave, capability("sgr0"));
        append(restore.leave, l, sizeof restore.leave, capability("cnorm"));
        append(restore.leave, l, sizeof restore.leave, stringCapability("Se"));  // the user's caret shape
        append(restore.leave, l, sizeof restore.leave, capability("rmkx"));
        if (requests_.mouse) append(restore.leave, l, sizeof restore.leave, kMouseOff);
        append(restore.leave, l, sizeof restore.leave, capability("rmcup"));
        std::size_t& e = restore.enterLength;
        e = 0;
        append(restore.enter, e, sizeof restore.enter, capability("smcup"));
        append(restore.enter, e, sizeof restore.enter, capability("smkx"));
        ::tcgetattr(STDIN_FILENO, &restore.program);
        if (!haveShell) restore.shell = restore.program;
    }

    // The program's own dispositions, taken before curses puts in its
    // handlers, and given back at the end.
    void noteSignals() {
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) ::sigaction(kEndingSignals[i], nullptr, &oldActions_[i]);
        ::sigaction(SIGTSTP, nullptr, &oldStop_);
    }

    void installSignals() {
        cursesActive = 1;
        continued = 0;
        // A signal the program was started to ignore (nohup, a background
        // job) stays ignored.
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
            std::signal(kEndingSignals[i], oldActions_[i].sa_handler == SIG_IGN ? SIG_IGN : restoreTerminalAndDie);
        if (oldStop_.sa_handler == SIG_IGN) std::signal(SIGTSTP, SIG_IGN);
        else catchStop();
    }

    void restoreSignals() {
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) ::sigaction(kEndingSignals[i], &oldActions_[i], nullptr);
        ::sigaction(SIGTSTP, &oldStop_, nullptr);
    }

    void setupColours() {
        if (!has_colors()) return;
        start_color();
        fullColours_ = COLORS >= 16 && COLOR_PAIRS >= 257;
        if (fullColours_) {
            for (int bg = 0; bg < 16; ++bg)
                for (int fg = 0; fg < 16; ++fg)
                    init_pair(static_cast<short>(1 + bg * 16 + fg), cursesColour(fg), cursesColour(bg));
        } else {
            // Eight colours: bright foregrounds through bold, bright
            // backgrounds as their dark colour; pair 0 is the terminal's own
            // light grey on black (attribute 0x07).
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

    // A cell as curses shows it: the glyph for the locale, the colours for
    // the terminal.
    void cellFor(const Cell& cell, bool selected, cchar_t& out) const {
        const int fg = cell.attr & 0x0F, bg = cell.attr >> 4;
        attr_t attrs = A_NORMAL;
        short pair = 0;
        if (!has_colors()) {
            if (fg > 8) attrs |= A_BOLD;
            if (selected) attrs |= A_REVERSE;
        } else if (fullColours_) {
            pair = static_cast<short>(1 + bg * 16 + fg);
        } else {
            if (fg & 8) attrs |= A_BOLD;
            const int p = (bg & 7) * 8 + (7 - (fg & 7));
            pair = static_cast<short>(p < COLOR_PAIRS ? p : 0);
        }
        if (utf8_) {
            wchar_t glyph[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), L'\0'};
            setcchar(&out, glyph, attrs, pair, nullptr);
            return;
        }
        const char line = lineDrawingLetter(cell.ch);
        if (line != 0) {
            // The terminal's own line-drawing set: curses maps the VT100
            // letter through the terminal's acsc.
            wchar_t acs[2] = {static_cast<wchar_t>(line), L'\0'};
            setcchar(&out, acs, attrs | A_ALTCHARSET, pair, nullptr);
            return;
        }
        wchar_t glyph[2] = {static_cast<wchar_t>(asciiStandIn(cell.ch)), L'\0'};
        setcchar(&out, glyph, attrs, pair, nullptr);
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
        lastPump_ = std::chrono::steady_clock::now();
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
        if (status == ERR) {
            if (errno == EINTR) interrupted_ = true;
            return key::kNone;
        }
        if (status == KEY_CODE_YES) return functionKey(static_cast<int>(ch));
        if (ch == 0x1B) return escapeSequence();
        const KeyCode code = internal::keyFromCharacter(static_cast<char32_t>(ch));
        pending_ = code == key::kNone;
        return code;
    }

    KeyCode functionKey(int ch) {
        if (ch == KEY_RESIZE) {
            // Cleared only when the kit takes the resize up (resized()) and
            // draws the whole screen in the same refresh: cleared here, in
            // the middle of a refresh, the terminal showed a blank screen
            // until the next one (for the whole of a long copy).
            resized_ = true;
            newSize_ = true;
            pending_ = true;
            return key::kNone;
        }
        if (ch == KEY_MOUSE) {
            MEVENT event;
            if (getmouse(&event) != OK) {
                pending_ = true;
                return key::kNone;
            }
            mouseRow_ = event.y;
            mouseColumn_ = event.x;
            const KeyCode code = internal::keyFromMouse(event.bstate);
            pending_ = code == key::kNone;
            return code;
        }
        const char* name = keyname(ch);
        const KeyCode code = internal::keyFromFunctionKey(ch, name != nullptr ? name : "");
        pending_ = code == key::kNone;
        return code;
    }

    // ESC and what follows it: Alt and a key, or a sequence that ncurses
    // did not know (escape_sequence.h). A key that ncurses decoded while
    // the sequence was read comes after it.
    KeyCode escapeSequence() {
        KeyCode held = key::kNone;
        bool stop = false;
        const auto reader = [&](int waitMs) -> int {
            if (stop) return -1;
            wtimeout(stdscr, waitMs);
            wint_t ch = 0;
            const int status = wget_wch(stdscr, &ch);
            wtimeout(stdscr, 0);
            if (status == ERR) return -1;
            if (status == KEY_CODE_YES) {
                held = functionKey(static_cast<int>(ch));
                stop = true;
                return -1;
            }
            return static_cast<int>(ch);
        };
        const internal::EscapeResult r =
            internal::readEscape(reader, [] { return std::chrono::steady_clock::now(); });
        if (r.unread >= 0) unget_wch(static_cast<wchar_t>(r.unread));
        if (held != key::kNone) queue_.push_back(QueuedKey{held, mouseRow_, mouseColumn_});
        pending_ = r.key == key::kNone;
        return r.key;
    }

    struct QueuedKey {
        KeyCode code;
        int row;
        int column;
    };

    SCREEN* screen_ = nullptr;
    InputRequests requests_;
    std::string oldLocale_;
    bool utf8_ = false;
    std::array<struct sigaction, kEndingSignals.size()> oldActions_{};
    struct sigaction oldStop_ {};
    std::vector<cchar_t> line_;
    std::deque<QueuedKey> queue_;
    Rect selection_;
    bool fullColours_ = false;
    bool resized_ = false;          // for the kit, until it lays the screen out
    bool newSize_ = false;          // a wait for a key ends once for each resize
    bool continueReported_ = false; // the same for fg
    bool interrupted_ = false;
    bool pending_ = false;  // the last read gave something that was no key
    int caretRow_ = 0;
    int caretColumn_ = 0;
    bool caretVisible_ = false;
    std::chrono::steady_clock::time_point lastPump_{};
    int shapeWanted_ = -1;  // -1 never asked; 0 underline; 1 block
    int shapeShown_ = -1;
    int mouseRow_ = 0;
    int mouseColumn_ = 0;
};

}  // namespace

std::unique_ptr<Backend> makeTerminalBackend() { return std::make_unique<TerminalBackend>(); }

}  // namespace ui
