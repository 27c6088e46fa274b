// Help windows: one page at a time in a window of its own, with a history of
// the pages followed so that Backspace can retrace them.
#include "ui/help.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "ui/internal/caret_scope.h"
#include "ui/internal/kit_state.h"
#include "ui/message_numbers.h"

namespace ui {
namespace {

using internal::HelpDefinition;

HelpDefinition& definition() { return internal::kit().help; }

// One stretch of a cross-reference on one body line.
struct Span {
    int line;
    int column;
    int length;
    // Index into the page's references after layOut has dropped the unusable ones; a reference
    // broken over two rows has two spans with the same index.
    int reference;
};

// A page laid out for the window: its lines and where its references stand.
struct Layout {
    HelpText page;
    std::vector<std::string> lines;
    std::vector<Span> spans;
    int references = 0;
};

// Breaks one source line into shown lines of at most `width` columns, at a
// blank where there is one (the blank is not shown), else within the word.
// `first` is the line's offset in the body; each piece's offset is kept.
void breakLine(const std::string& line, std::size_t first, int width, std::vector<std::string>& lines,
               std::vector<std::size_t>& starts) {
    // At least one column, so that each pass of the loop moves forward.
    const std::size_t room = static_cast<std::size_t>(std::max(width, 1));
    std::size_t at = 0;
    // The body runs before the test so that an empty line still yields one empty row.
    do {
        std::size_t length = std::min(room, line.size() - at);
        std::size_t next = at + length;
        if (next < line.size()) {
            // The search starts one column past the room, so a word that exactly fills the row
            // stays whole. With width 10, "hello brave new" has its last usable blank at 5: the
            // rows are "hello" from offset 0 and "brave new" from offset 6.
            const std::size_t blank = line.rfind(' ', at + room);
            // A blank at the very start of the piece does not count, since breaking there would
            // give an empty row.
            if (blank != std::string::npos && blank > at) {
                length = blank - at;
                next = blank + 1;
            }
        }
        lines.push_back(line.substr(at, length));
        starts.push_back(first + at);
        at = next;
    } while (at < line.size());
}

Layout layOut(HelpText page, int width) {
    Layout layout;
    // References that reach past the body, or are empty, cannot be shown.
    std::erase_if(page.references, [&](const HelpReference& r) {
        return r.length == 0 ||
               static_cast<std::size_t>(r.position) + r.length > page.body.size();
    });
    // Runs parallel to layout.lines: the body offset of each row's first byte. Dropped blanks and
    // line ends make the offsets jump, so they cannot be summed from row lengths.
    std::vector<std::size_t> starts;
    std::size_t start = 0;
    const std::string& body = page.body;
    // A body that ends in LF has no last empty line to show.
    std::size_t size = body.size();
    if (size > 0 && body[size - 1] == '\n') --size;
    // The test includes start == size, so an empty body gives one empty row.
    while (start <= size) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos || end > size) end = size;
        std::string line = body.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line wider than the window goes on in the next row, broken by
        // what is shown.
        breakLine(line, start, width, layout.lines, starts);
        start = end + 1;
    }
    for (std::size_t r = 0; r < page.references.size(); ++r) {
        const std::size_t first = page.references[r].position;
        const std::size_t last = first + page.references[r].length;
        // Intersects the reference's byte range with each row's. If rows start at offsets 0
        // ("hello") and 6 ("brave new"), a reference at 3 of length 5 becomes column 3, length 2
        // on the first row and column 0, length 2 on the second.
        for (std::size_t i = 0; i < layout.lines.size(); ++i) {
            const std::size_t lineStart = starts[i];
            const std::size_t lineEnd = lineStart + layout.lines[i].size();
            const std::size_t from = std::max(first, lineStart);
            const std::size_t to = std::min(last, lineEnd);
            if (from < to)
                layout.spans.push_back({static_cast<int>(i), static_cast<int>(from - lineStart),
                                        static_cast<int>(to - from), static_cast<int>(r)});
        }
    }
    layout.references = static_cast<int>(page.references.size());
    // The move comes last because body refers into page and the reference count is read from it.
    layout.page = std::move(page);
    return layout;
}

// Holds the geometry, scroll position and selection of one open window. It keeps a reference to
// the settings, so they must outlive it, and it dereferences the optional words unchecked, so they
// must have passed through withKitWords.
class HelpWindow {
public:
    HelpWindow(const HelpSettings& settings, WindowHandle window)
        : s_(settings), window_(window) {
        const int inner = windowRows(window_);
        // Without a border the body starts a row lower, because the title is still written at the
        // top.
        bodyTop_ = s_.border == Border::None ? 1 : 0;
        // The two rows taken off are a blank one and the button row. With a border and 17 inner
        // rows, the body is rows 0 to 14 and the buttons stand on row 16.
        bodyRows_ = std::max(1, inner - bodyTop_ - 2);
        buttonRow_ = inner - 1;
        const int closeLength = static_cast<int>(s_.closeWord->size()) + 2;
        const int backLength = static_cast<int>(s_.backWord->size()) + 2;
        // Each label is two cells wider than its word, for the pointers, and two cells part the
        // buttons. Words of 5 and 4 letters in 62 columns put Close at (62 - 7 - 2 - 6) / 2 = 23
        // and Back at 32.
        closeColumn_ = std::max(0, (windowColumns(window_) - closeLength - 2 - backLength) / 2);
        backColumn_ = closeColumn_ + closeLength + 2;
    }

    // The body's width: the inside less a column on each side.
    int bodyWidth() const { return std::max(1, windowColumns(window_) - 2); }

    void show(Layout layout) {
        layout_ = std::move(layout);
        scroll_ = 0;
        // The first reference, or Close on a page without one.
        selected_ = layout_.references > 0 ? 0 : closeChoice();
    }

    void draw() const {
        clearWindow(window_);
        const Rect rect = windowRect(window_);
        const int borderColumns = rect.columns() - 2;
        if (s_.border != Border::None && borderColumns > 0) {
            // The line is repainted on each draw, which wipes the previous page's title and any
            // scroll mark; title, hint and marks must therefore come after it.
            const std::uint8_t line = s_.border == Border::Double ? 0xCD : 0xC4;
            borderText(window_, BorderSide::Top, 1, s_.frame, std::string(borderColumns, line));
            borderText(window_, BorderSide::Bottom, 1, s_.frame, std::string(borderColumns, line));
        }
        std::string title = layout_.page.title.empty() ? *s_.missingTitle : layout_.page.title;
        title = " " + title + " ";
        const int offset = std::max(1, (rect.columns() - static_cast<int>(title.size())) / 2);
        borderText(window_, BorderSide::Top, offset, s_.frame, title);

        for (int r = 0; r < bodyRows_; ++r) {
            const int line = scroll_ + r;
            if (line >= static_cast<int>(layout_.lines.size())) break;
            printAt(window_, bodyTop_ + r, 1, s_.text, layout_.lines[line]);
        }
        // Painted over the body text already printed, so the references must follow it. Only spans
        // on visible rows are drawn.
        for (const Span& span : layout_.spans) {
            if (span.line < scroll_ || span.line >= scroll_ + bodyRows_) continue;
            const Attribute attr = span.reference == selected_ ? s_.select : s_.reference;
            const std::string& line = layout_.lines[span.line];
            printAt(window_, bodyTop_ + span.line - scroll_, 1 + span.column, attr,
                    std::string_view(line).substr(span.column, span.length));
        }
        // The button that Tab has reached stands between pointers.
        const auto button = [&](int column, const std::string& word, bool chosen) {
            printAt(window_, buttonRow_, column, s_.select,
                    chosen ? "\x10" + word + "\x11" : " " + word + " ");
        };
        button(closeColumn_, *s_.closeWord, selected_ == closeChoice());
        button(backColumn_, *s_.backWord, selected_ == backChoice());
        if (s_.border != Border::None) {
            // The keys on the bottom border, and a mark on either border
            // where the page goes on above or below the window.
            if (!s_.hintText->empty()) borderText(window_, BorderSide::Bottom, 2, s_.frame, *s_.hintText);
            const int markOffset = rect.columns() - 5;
            if (scroll_ > 0) borderText(window_, BorderSide::Top, markOffset, s_.frame, " \x1E ");
            if (scroll_ < maxScroll()) borderText(window_, BorderSide::Bottom, markOffset, s_.frame, " \x1F ");
        }
    }

    int lineCount() const { return static_cast<int>(layout_.lines.size()); }
    int maxScroll() const { return std::max(0, lineCount() - bodyRows_); }
    bool scrollable() const { return lineCount() > bodyRows_; }
    // The clamp lets callers pass any line, such as one less than 0 or a full window past the end.
    void scrollTo(int line) { scroll_ = std::clamp(line, 0, maxScroll()); }
    int scroll() const { return scroll_; }
    int bodyRows() const { return bodyRows_; }

    // The choices Tab goes through: the references, then Close and Back.
    int closeChoice() const { return layout_.references; }
    // Reference indexes and the two buttons share one number range: with 3 references, 0 to 2 are
    // references, 3 is Close and 4 is Back.
    int backChoice() const { return layout_.references + 1; }

    // Moves the selection by one choice, wrapping, and scrolls a reference
    // into view.
    void select(int step) {
        const int choices = layout_.references + 2;
        // The % operator keeps the sign of a negative left side, hence the added choices. With 5
        // choices, stepping -1 from 0 gives (-1 + 5) % 5 = 4.
        selected_ = ((selected_ + step) % choices + choices) % choices;
        for (const Span& span : layout_.spans) {
            if (span.reference != selected_) continue;
            if (span.line < scroll_) scrollTo(span.line);
            else if (span.line >= scroll_ + bodyRows_) scrollTo(span.line - bodyRows_ + 1);
            // Spans of one reference are stored in row order, so stopping at the first brings its
            // beginning into view. A button has no span and leaves the scroll alone.
            break;
        }
    }
    int selected() const { return selected_; }
    // Valid only for a reference index; callers must rule out the Close and Back choices first.
    std::uint16_t referencePage(int reference) const {
        return layout_.page.references[reference].page;
    }

    // What a mouse click at a window-relative position hits.
    enum class Hit { Nothing, Reference, Close, Back };
    // Must match the positions used in draw, including the pointer cells of the buttons and the
    // one-column indent of the body. `reference` is written only when the result is Reference.
    Hit hit(int row, int column, int& reference) const {
        if (row == buttonRow_) {
            if (column >= closeColumn_ && column < closeColumn_ + static_cast<int>(s_.closeWord->size()) + 2)
                return Hit::Close;
            if (column >= backColumn_ && column < backColumn_ + static_cast<int>(s_.backWord->size()) + 2)
                return Hit::Back;
            return Hit::Nothing;
        }
        const int line = row - bodyTop_ + scroll_;
        if (row < bodyTop_ || row >= bodyTop_ + bodyRows_) return Hit::Nothing;
        for (const Span& span : layout_.spans) {
            if (span.line == line && column >= 1 + span.column &&
                column < 1 + span.column + span.length) {
                reference = span.reference;
                return Hit::Reference;
            }
        }
        return Hit::Nothing;
    }

private:
    const HelpSettings& s_;
    WindowHandle window_;
    Layout layout_;
    int bodyTop_ = 0;
    int bodyRows_ = 1;
    int buttonRow_ = 0;
    int closeColumn_ = 0;
    int backColumn_ = 0;
    int scroll_ = 0;
    int selected_ = -1;
};

bool loadPage(const HelpDefinition& d, std::uint16_t number, HelpText& page) {
    page = HelpText{};
    try {
        return d.source(number, page);
    } catch (const std::bad_alloc&) {  // the program's source allocates: a page it cannot give is one the base lacks
        return false;
    }
}

// The settings with every word the program left unset taken from the kit's
// texts.
HelpSettings withKitWords(HelpSettings s) {
    const auto fill = [](std::optional<std::string>& word, std::uint16_t number) {
        if (!word) word = wholeMessage(number);
    };
    fill(s.closeWord, msg::kHelpClose);
    fill(s.backWord, msg::kHelpBack);
    fill(s.hintText, msg::kHelpHint);
    fill(s.missingText, msg::kKitNoHelp);
    fill(s.missingTitle, msg::kHelpTitle);
    return s;
}

// The page asked for, or the missing-page text in its place.
HelpText firstPage(const HelpDefinition& d, const HelpSettings& s, std::uint16_t page) {
    HelpText first;
    if (!loadPage(d, page, first)) {
        first = HelpText{};
        first.title = *s.missingTitle;
        first.body = *s.missingText;
    }
    return first;
}

// One showing of help: the window, the page shown and the pages followed
// to it, which Backspace retraces.
class HelpSession {
public:
    HelpSession(const HelpDefinition& d, const HelpSettings& s, WindowHandle window, std::uint16_t page)
        : definition_(d), window_(window), help_(s, window), current_(page) {}

    void show(HelpText page) { help_.show(layOut(std::move(page), help_.bodyWidth())); }

    // Draws, reads and handles keys until the window is closed (Esc, its
    // close choice, or by someone else).
    void run() {
        bool open = true;
        while (open && windowOpen(window_)) {
            help_.draw();
            open = handleKey(readKey());
        }
    }

private:
    // False when the key closes the window.
    bool handleKey(KeyCode key) {
        if (moveInPage(key)) return true;
        switch (key) {
            case key::kEsc: return false;
            case key::kEnter:
                if (help_.selected() == help_.closeChoice()) return false;
                if (help_.selected() == help_.backChoice())
                    back();
                else
                    follow(help_.selected());
                return true;
            case key::kBackspace: back(); return true;
            case key::kMouseLeftDown:
            case key::kMouseLeftDouble: return click();
            default: return true;
        }
    }

    // The keys that scroll the page or move the selection; false for any
    // other key.
    bool moveInPage(KeyCode key) {
        HelpWindow& h = help_;
        switch (key) {
            case key::kTab:
            case key::kRight: h.select(1); return true;
            case key::kShiftTab:
            case key::kLeft: h.select(-1); return true;
            case key::kUp:
                if (h.scrollable())
                    h.scrollTo(h.scroll() - 1);
                else
                    h.select(-1);
                return true;
            case key::kDown:
                if (h.scrollable())
                    h.scrollTo(h.scroll() + 1);
                else
                    h.select(1);
                return true;
            case key::kPgUp: h.scrollTo(h.scroll() - h.bodyRows()); return true;
            case key::kPgDn: h.scrollTo(h.scroll() + h.bodyRows()); return true;
            case key::kHome: h.scrollTo(0); return true;
            case key::kEnd: h.scrollTo(h.maxScroll()); return true;
            case key::kMouseWheelUp: h.scrollTo(h.scroll() - 1); return true;
            case key::kMouseWheelDown: h.scrollTo(h.scroll() + 1); return true;
            default: return false;
        }
    }

    // A click on the close or back choice or on a reference; false when it
    // closes the window.
    bool click() {
        const Rect rect = windowRect(window_);
        const int inset = (rect.rows() - windowRows(window_)) / 2;
        int reference = -1;
        switch (help_.hit(mouseRow() - rect.top - inset, mouseColumn() - rect.left - inset, reference)) {
            case HelpWindow::Hit::Close: return false;
            case HelpWindow::Hit::Back: back(); break;
            case HelpWindow::Hit::Reference: follow(reference); break;
            case HelpWindow::Hit::Nothing: break;
        }
        return true;
    }

    // To the page a reference names; the bell when it cannot be had.
    void follow(int reference) {
        const std::uint16_t target = help_.referencePage(reference);
        HelpText next;
        if (!loadPage(definition_, target, next)) {
            bell();
            return;
        }
        history_.push_back(current_);
        current_ = target;
        show(std::move(next));
    }

    // Back to the last page followed from that can still be had; the bell
    // when there is none.
    void back() {
        HelpText previous;
        while (!history_.empty()) {
            const std::uint16_t number = history_.back();
            history_.pop_back();
            if (loadPage(definition_, number, previous)) {
                current_ = number;
                show(std::move(previous));
                return;
            }
        }
        bell();
    }

    const HelpDefinition& definition_;
    WindowHandle window_;
    HelpWindow help_;
    std::vector<std::uint16_t> history_;
    std::uint16_t current_;
};

int runHelp(HelpDefinition& d, std::uint16_t page) {
    const HelpSettings s = withKitWords(d.settings);
    HelpText first = firstPage(d, s, page);
    const WindowHandle window = openWindow(s.top, s.left, s.bottom, s.right, s.border, s.frame, s.frame);
    if (window == kNoWindow) return -1;
    if (s.onOpen) s.onOpen();
    HelpSession session(d, s, window, page);
    session.show(std::move(first));
    session.run();
    closeWindow(window);
    return 0;
}

}  // namespace

int defineHelp(const HelpSettings& settings, HelpSource source) {
    if (!source) return -1;
    // Corners are inclusive: rows 2 to 20 make 19. The checks come before any change, so a refused
    // call leaves the earlier definition in force.
    const int rows = settings.bottom - settings.top + 1;
    const int columns = settings.right - settings.left + 1;
    if (rows < 3 || columns < 20) return -1;
    HelpDefinition& d = definition();
    // The old key must be released before the settings are overwritten, as its code is known only
    // from them. An unchanged key is simply registered again below.
    if (d.defined && d.settings.key != key::kNone && d.settings.key != settings.key)
        setHelpKey(key::kNone, nullptr);
    d.settings = settings;
    d.source = std::move(source);
    d.defined = true;
    if (settings.key != key::kNone)
        setHelpKey(settings.key, [] { showHelp(helpContext()); });
    return 0;
}

void endHelp() {
    HelpDefinition& d = definition();
    if (d.defined && d.settings.key != key::kNone) setHelpKey(key::kNone, nullptr);
    d.defined = false;
    d.source = nullptr;
    d.settings = HelpSettings{};
}

bool helpDefined() noexcept { return definition().defined; }

void setHelpContext(std::uint16_t page) noexcept { definition().context = page; }
std::uint16_t helpContext() noexcept { return definition().context; }

int showHelp(std::uint16_t page) noexcept {
    HelpDefinition& d = definition();
    if (!d.defined || d.running || !kitStarted()) return -1;
    if (page == 0) {
        bell();
        return -1;
    }
    d.running = true;
    int result = -1;
    try {
        internal::CaretScope caret(false);
        result = runHelp(d, page);
    } catch (const std::bad_alloc&) {  // help is noexcept: -1, as for help that could not run
        result = -1;
    }
    d.running = false;
    return result;
}

}  // namespace ui
