// The kit's starting and ending, refreshing, the cursor, keys, and the
// suspension around a child program. The window operations are in
// kit_windows.cpp.
#include "ui/kit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "ui/internal/kit_state.h"
#include "ui/message_numbers.h"

namespace ui {
using internal::kit;

namespace {

// The newest kit alive: the end of the chain of kits through their links
// (each unlinks itself when it ends, in whatever order they end).
Kit* newestKit = nullptr;

}  // namespace

Kit::Kit() : state_(std::make_unique<internal::KitState>()) { link(); }

Kit::~Kit() {
    // Ended as the kit in use, whichever kit is newest now.
    unlink();
    link();
    kitEnd();
    internal::dropCriticalHandlers();
    unlink();
}

void Kit::link() noexcept {
    older_ = newestKit;
    newer_ = nullptr;
    if (older_ != nullptr) older_->newer_ = this;
    newestKit = this;
}

void Kit::unlink() noexcept {
    if (older_ != nullptr) older_->newer_ = newer_;
    if (newer_ != nullptr) newer_->older_ = older_;
    if (newestKit == this) newestKit = older_;
    older_ = newer_ = nullptr;
}

Kit* Kit::newest() noexcept { return newestKit; }

Kit& Kit::current() noexcept {
    if (newestKit != nullptr) return *newestKit;
    // A program or a test that made no kit of its own.
    static Kit processKit;
    return processKit;
}

namespace internal {
namespace {

bool tooSmall(const ScreenSize& size) { return size.rows < kLeastRows || size.columns < kLeastColumns; }

// The kit's text `number` with %1 .. %9 replaced by `values` (a placeholder
// without a value stays as it is).
std::string filledIn(std::uint16_t number, const std::vector<std::string>& values) {
    const std::string text = wholeMessage(number);
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        // '%3' gives index 2. A character below '1' wraps to a huge index, but the range test on
        // `next` turns it away as well. Inserted values are not searched for placeholders, so a
        // program name holding "%1" comes out as it is.
        const auto index = static_cast<std::size_t>(next - '1');
        if (text[at] == '%' && next >= '1' && next <= '9' && index < values.size()) {
            out += values[index];
            ++at;
        } else {
            out.push_back(text[at]);
        }
    }
    return out;
}

// What is too small: the display's size and the least the program needs, in
// the kit's text. Without a message source the kit still says it (on
// standard error, by the program that could not start).
std::string tooSmallFact(const ScreenSize& size) {
    const std::string columns = std::to_string(size.columns), rows = std::to_string(size.rows);
    const std::string leastColumns = std::to_string(kLeastColumns), leastRows = std::to_string(kLeastRows);
    const std::string& named = kit().options.program;
    const std::string program = named.empty() ? wholeMessage(msg::kKitThisProgram) : named;
    // The message numbers its values in this order: %1 columns, %2 rows, %3 program, %4 and %5 the
    // least columns and rows.
    std::string fact = filledIn(msg::kKitScreenTooSmall, {columns, rows, program, leastColumns, leastRows});
    if (fact.empty())
        fact = "the terminal is too small: " + columns + " x " + rows + "; at least " + leastColumns + " x " +
               leastRows + " is needed";
    return fact;
}

// The notice in place of the screen while the display is too small: what
// it is, what is needed, and what Esc does. Wrapped to the display's width.
void showRoomNoticeOrThrow(bool starting);

// Never throws: every caller is noexcept; without memory the notice is left out.
void showRoomNotice(bool starting) {
    try {
        showRoomNoticeOrThrow(starting);
    } catch (const std::bad_alloc&) {
        kit().noticeShown = true;
    }
}

void showRoomNoticeOrThrow(bool starting) {
    KitState& k = kit();
    const ScreenSize size = k.backend->size();
    const std::string text =
        tooSmallFact(size) + " " + wholeMessage(starting ? msg::kKitScreenTooSmallLeave : msg::kKitScreenTooSmallGoOn);
    // At least 1, so that the cutting below and the row buffer work even for a display that
    // reports no columns.
    const int width = std::max(size.columns, 1);
    std::vector<std::string> lines;
    std::string line;
    // Runs one step past the text so that the last word, which no space follows, is stored too.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        const bool end = at == text.size();
        if (end || text[at] == ' ') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
            if (end) break;
            continue;
        }
        line.push_back(text[at]);
        // A word longer than the display is cut into full-width pieces: at width 10, 23 letters
        // become 10, 10 and 3. A word of exactly 10 leaves `line` empty, and the space after it
        // then stores nothing.
        if (static_cast<int>(line.size()) >= width) {
            lines.push_back(line);
            line.clear();
        }
    }
    // Words are put back together into rows that fit.
    std::vector<std::string> rows(1);
    for (const std::string& word : lines) {
        std::string& row = rows.back();
        // The 1 is the joining space: at width 20, a row of 12 takes a word of 7 (12 + 1 + 7 =
        // 20), but a word of 8 starts a new row. emplace_back may move the rows, so `row` must not
        // be used after it; the lines below ask for rows.back() again.
        if (!row.empty() && static_cast<int>(row.size() + 1 + word.size()) > width) rows.emplace_back();
        if (!rows.back().empty()) rows.back().push_back(' ');
        rows.back() += word;
    }
    // Centers the text: 3 rows on a display of 10 start at row 3. With more text than rows it
    // starts at row 0 and the end is cut off.
    const int top = std::max(0, (size.rows - static_cast<int>(rows.size())) / 2);
    std::vector<Cell> cells(static_cast<std::size_t>(width));
    for (int r = 0; r < size.rows; ++r) {
        std::fill(cells.begin(), cells.end(), Cell{' ', 0x07});
        const int i = r - top;
        if (i >= 0 && i < static_cast<int>(rows.size())) {
            const std::string& t = rows[static_cast<std::size_t>(i)];
            for (std::size_t c = 0; c < t.size() && static_cast<int>(c) < width; ++c)
                cells[c] = Cell{static_cast<std::uint8_t>(t[c]), 0x0F};
        }
        k.backend->writeCells(r, 0, cells.data(), width);
    }
    k.backend->setSelection(Rect{});
    // Kept in step with what the backend was just told, so the next present() of the model sees
    // the difference and sends a showing selection again.
    k.shownSelection = Rect{};
    k.backend->setCaret(0, 0, false);
    k.backend->flush();
    k.noticeShown = true;
}

// Needs a backend. Esc at the notice sets smallAccepted, which holds until followResize() sees the
// next change of size.
bool noticeWanted() {
    KitState& k = kit();
    return k.options.waitForRoom && !k.smallAccepted && tooSmall(k.backend->size());
}

// The selection as screen positions, or empty when it does not show.
Rect selectionOnScreen() {
    KitState& k = kit();
    const Window* w = k.stack.active();
    if (w == nullptr) return Rect{};
    const auto it = std::find_if(k.selections.begin(), k.selections.end(),
                                 [&](const auto& s) { return s.first == w->handle; });
    if (it == k.selections.end()) return Rect{};
    const Rect inner = w->inner();
    const Rect& s = it->second;
    // Window-relative to screen: with the inside starting at row 5, column 10, a selection on row
    // 2, columns 3 to 7 becomes row 7, columns 13 to 17. It is then clipped to the inside, so it
    // cannot spill over the border after the window shrinks.
    Rect r{inner.top + s.top, inner.left + s.left, inner.top + s.bottom, inner.left + s.right};
    r.top = std::max(r.top, inner.top);
    r.left = std::max(r.left, inner.left);
    r.bottom = std::min(r.bottom, inner.bottom);
    r.right = std::min(r.right, inner.right);
    return r.empty() ? Rect{} : r;
}

// Rows outside the model are skipped, so a selection remembered from a larger screen, or one with
// negative corners, does no harm to the index.
void markRows(const Rect& area) {
    auto& dirty = kit().stack.dirtyRows();
    for (int r = std::max(area.top, 0); r <= area.bottom && r < static_cast<int>(dirty.size()); ++r)
        dirty[static_cast<std::size_t>(r)] = true;
}

}  // namespace

bool followResize() {
    KitState& k = kit();
    // Never in the middle of a drawing that holds the refresh.
    if (!k.started || k.suspended || !k.backend || k.inLayout || k.refreshHolds > 0) return false;
    if (!k.backend->resized()) return false;
    k.inLayout = true;
    k.smallAccepted = false;
    const ScreenSize size = k.backend->size();
    const int rows = std::max(size.rows, kLeastRows), columns = std::max(size.columns, kLeastColumns);
    if (rows != k.stack.rows() || columns != k.stack.columns()) {
        k.stack.resizeScreen(rows, columns);
        if (k.layoutHook) {
            try {
                k.layoutHook();
            } catch (const std::bad_alloc&) {  // the program's hook allocates: the windows keep their places
            }
        }
        k.stack.keepOnScreen();
    }
    k.stack.markAll();
    k.shownSelection = Rect{-1, -1, -2, -2};  // told again
    k.inLayout = false;
    return true;
}

void present(bool force) {
    KitState& k = kit();
    if (!k.started || k.suspended || !k.backend) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && (k.refreshHolds > 0 || now - k.lastFlush < kRefreshInterval)) {
        k.refreshPending = true;
        return;
    }
    k.refreshPending = false;
    if (force) followResize();
    if (noticeWanted()) {
        showRoomNotice(false);
        k.lastFlush = now;
        return;
    }
    if (k.noticeShown) {
        k.noticeShown = false;
        k.stack.markAll();
    }
    const Rect selection = selectionOnScreen();
    if (!(selection == k.shownSelection)) {
        markRows(k.shownSelection);
        markRows(selection);
        k.backend->setSelection(selection);
        k.shownSelection = selection;
    }
    const Screen& screen = k.stack.composed();
    auto& dirty = k.stack.dirtyRows();
    for (int r = 0; r < screen.rows(); ++r) {
        if (!dirty[static_cast<std::size_t>(r)]) continue;
        k.backend->writeCells(r, 0, screen.row(r), screen.columns());
        dirty[static_cast<std::size_t>(r)] = false;
    }
    const Window* w = k.stack.active();
    if (w != nullptr) {
        const Rect inner = w->inner();
        k.backend->setCaret(inner.top + w->cursorRow, inner.left + w->cursorColumn, k.caretShown);
    } else {
        k.backend->setCaret(0, 0, k.caretShown);
    }
    k.backend->flush();
    k.lastFlush = now;
}

void drawPending() {
    const KitState& k = kit();
    if (k.refreshPending && k.refreshHolds == 0 && std::chrono::steady_clock::now() - k.lastFlush >= kRefreshInterval)
        present(false);
}

void showFrame(const Screen& frame) {
    KitState& k = kit();
    if (!k.started || k.suspended || !k.backend || k.noticeShown) return;
    for (int r = 0; r < frame.rows(); ++r) k.backend->writeCells(r, 0, frame.row(r), frame.columns());
    k.backend->flush();
    // The display now differs from the model in rows that may not be dirty; without this the next
    // refresh would leave parts of the frame standing.
    k.stack.markAll();
}

KeyCode readRawKey() {
    KitState& k = kit();
    // Pushed keys are served even when the kit is not started or is suspended, and without a
    // refresh. A pushed mouse event leaves mouseRow() and mouseColumn() as they were.
    if (!k.pushed.empty()) {
        const KeyCode code = k.pushed.back();
        k.pushed.pop_back();
        return code;
    }
    // Nothing to read from: not started, or the terminal is lent to a child.
    if (!k.started || !k.backend || k.suspended) return key::kEsc;
    for (;;) {
        // Forced on every turn, so the user sees all changes before the wait, and a resize or an
        // accepted notice is drawn before the next key is read.
        present(true);
        const bool notice = k.noticeShown;
        const KeyCode code = k.backend->readKey(-1);
        if (code == key::kNone) continue;  // a resize: laid out again above
        if (notice) {
            // The too-small notice takes every key; Esc shows what fits.
            if (code == key::kEsc) k.smallAccepted = true;
            continue;
        }
        // Fetched together with the event, so mouseRow() and mouseColumn() belong to the mouse
        // event last read from the backend.
        if (isMouseEvent(code)) k.backend->mousePosition(k.mouseRow, k.mouseColumn);
        return code;
    }
}

}  // namespace internal

namespace {

Screen blankScreen(int rows, int columns) { return Screen(rows, columns, Cell{' ', 0x07}); }

void afterChange() { internal::present(false); }

// Static because kitScreen() returns a reference; the size agrees with what screenRows() and
// screenColumns() give before the start.
const Screen& emptyScreen() {
    static const Screen screen = blankScreen(25, 80);
    return screen;
}

}  // namespace

int kitStart(const char* messageBase, std::unique_ptr<Backend> backend, std::string* error) noexcept {
    return kitStart(messageBase, KitOptions{}, std::move(backend), error);
}

namespace {

// At start, a display too small for the model waits for a resize, or for
// Esc, which gives up. False when the user gave up.
bool waitForRoomAtStart(std::string* error) {
    internal::KitState& k = kit();
    // Without a user at the display nobody could resize it or press Esc, so the wait is skipped.
    if (!k.options.waitForRoom || !k.backend->interactive()) return true;
    while (internal::tooSmall(k.backend->size())) {
        // Drawn straight through the backend: `started` is not set yet, so present() would do
        // nothing.
        internal::showRoomNotice(true);
        const KeyCode code = k.backend->readKey(-1);
        if (code == key::kEsc) {
            if (error != nullptr) *error = internal::tooSmallFact(k.backend->size());
            return false;
        }
        k.backend->resized();
    }
    k.noticeShown = false;
    return true;
}

}  // namespace

int kitStart(const char* messageBase, const KitOptions& options, std::unique_ptr<Backend> backend,
             std::string* error) noexcept {
    internal::KitState& k = kit();
    if (k.started) return 0;
    try {
        if (!backend) backend = makeDefaultBackend();
        backend->request(InputRequests{options.mouse, options.interruptKey});
        std::string why;
        if (backend->start(why) != 0) {
            if (error != nullptr) *error = why.empty() ? "the display cannot be used" : why;
            return -1;
        }
        k.backend = std::move(backend);
        k.options = options;
        k.noticeShown = false;
        k.smallAccepted = false;
        if (!waitForRoomAtStart(error)) {
            k.backend->end();
            k.backend.reset();
            return -1;
        }
        const ScreenSize size = k.backend->size();
        const int rows = std::max(size.rows, kLeastRows), columns = std::max(size.columns, kLeastColumns);
        Screen start = blankScreen(rows, columns);
        Screen given;
        if (k.backend->startScreen(given)) {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    if (given.inside(r, c)) start.set(r, c, given.at(r, c));
        }
        k.stack.reset(start);
        k.pushed.clear();
        k.caretShown = false;
        k.savedCaret = false;
        k.caretShape = CaretShape::Underline;
        k.suspended = false;
        k.selections.clear();
        k.shownSelection = Rect{};
        k.baseName = messageBase != nullptr ? messageBase : "";
        k.started = true;
        // A program that ends without kitEnd (an exit after the error box)
        // still gives the terminal back.
        static const bool endsAtExit = std::atexit([] {
                                           if (Kit::newest() != nullptr) kitEnd();
                                       }) == 0;
        (void)endsAtExit;
        internal::present(true);
        return 0;
    } catch (const std::bad_alloc&) {  // the start is noexcept: it fails with its reason
        if (error != nullptr) *error = "out of memory";
        return -1;
    }
}

void kitEnd() noexcept {
    internal::KitState& k = kit();
    if (!k.started) return;
    internal::dropCriticalHandlers();
    closeAllWindows();
    // The terminal must be back from the child before the last refresh, which present() refuses
    // while suspended.
    if (k.suspended) k.backend->resume();
    k.suspended = false;
    // The last refresh hands the terminal back with its caret visible, even if the program had
    // hidden it.
    k.caretShown = true;
    internal::present(true);
    k.backend->end();
    k.backend.reset();
    k.started = false;
    k.pushed.clear();
    // Help and layout callbacks are dropped with the kit, so a later start must set them again.
    k.helpKey = key::kNone;
    k.onHelp = nullptr;
    k.layoutHook = nullptr;
    k.selections.clear();
}

bool kitStarted() noexcept { return kit().started; }
bool kitInteractive() noexcept { return kit().started && kit().backend->interactive(); }
int screenRows() noexcept { return kit().started ? kit().stack.rows() : 25; }
int screenColumns() noexcept { return kit().started ? kit().stack.columns() : 80; }
const Screen& kitScreen() noexcept { return kit().started ? kit().stack.composed() : emptyScreen(); }
void refreshScreen() noexcept { internal::present(true); }

void setLayoutHook(std::function<void()> hook) { kit().layoutHook = std::move(hook); }
// A program that reads no keys gets the new layout shown at once, not at
// the next bounded refresh (after a long copy, say).
void followResize() noexcept {
    if (internal::followResize()) {
        internal::present(true);
        return;
    }
    internal::drawPending();  // a change the bound kept back, once it allows
}

void drawNow() noexcept {
    internal::KitState& k = kit();
    if (k.refreshPending && k.refreshHolds == 0) internal::present(true);
}

bool refreshDue() noexcept {
    const internal::KitState& k = kit();
    return k.started && !k.suspended && std::chrono::steady_clock::now() - k.lastFlush >= internal::kRefreshInterval;
}

void markSelection(int row, int column, int columns) noexcept {
    internal::KitState& k = kit();
    const WindowHandle active = k.stack.activeHandle();
    if (active == kNoWindow) return;
    auto& all = k.selections;
    // Windows closed since keep no selection.
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const auto& s) { return s.first == active || k.stack.find(s.first) == nullptr; }),
              all.end());
    try {
        all.emplace_back(active, Rect{row, column, row, column + columns - 1});
    } catch (const std::bad_alloc&) {  // the call is noexcept: the selection is left unmarked
    }
    afterChange();
}

void clearSelection() noexcept {
    internal::KitState& k = kit();
    const WindowHandle active = k.stack.activeHandle();
    // Only the active window's entry goes; other windows keep theirs and show them when they
    // become active.
    std::erase_if(k.selections, [&](const auto& s) { return s.first == active; });
    afterChange();
}

RefreshHold::RefreshHold() noexcept { ++kit().refreshHolds; }
RefreshHold::~RefreshHold() {
    // Holds nest, and only the end of the outermost one refreshes. That refresh is not forced, so
    // it may still be put off by the refresh interval.
    if (--kit().refreshHolds == 0) internal::present(false);
}
const std::string& messageBaseName() noexcept { return kit().baseName; }

// ---- Cursor, keys, effects ------------------------------------------------

void saveCursor() noexcept { kit().savedCaret = kit().caretShown; }
// One level only: a second saveCursor() replaces the first. Visibility is saved, not the position
// or shape.
void restoreCursor() noexcept {
    kit().caretShown = kit().savedCaret;
    afterChange();
}
void hideCursor() noexcept {
    kit().caretShown = false;
    afterChange();
}
void showCursor() noexcept {
    kit().caretShown = true;
    afterChange();
}
void setCaretShape(CaretShape shape) noexcept {
    internal::KitState& k = kit();
    if (!k.started || k.caretShape == shape) return;
    k.caretShape = shape;
    k.backend->setCaretShape(shape == CaretShape::Block);
    afterChange();
}

KeyCode readKey() noexcept {
    internal::KitState& k = kit();
    for (;;) {
        const KeyCode code = internal::readRawKey();
        if (code != key::kNone && code == k.helpKey && k.onHelp && !k.inHelp) {
            k.inHelp = true;
            try {
                k.onHelp();
            } catch (const std::bad_alloc&) {  // the program's help allocates: without memory the key shows nothing
            }
            k.inHelp = false;
            continue;
        }
        return code;
    }
}

// Never waits, and returns the help key like any other key; only readKey() runs the help callback.
KeyCode pollKey() noexcept {
    internal::KitState& k = kit();
    if (!k.pushed.empty()) {
        const KeyCode code = k.pushed.back();
        k.pushed.pop_back();
        return code;
    }
    if (!k.started || k.suspended || !k.backend->interactive()) return key::kNone;
    internal::present(true);
    const KeyCode code = k.backend->readKey(0);
    // As in readRawKey(), the notice takes the key. After Esc the next refresh shows the model.
    if (k.noticeShown) {
        if (code == key::kEsc) k.smallAccepted = true;
        return key::kNone;
    }
    if (isMouseEvent(code)) k.backend->mousePosition(k.mouseRow, k.mouseColumn);
    return code;
}

void pushKey(KeyCode code) noexcept {
    try {
        kit().pushed.push_back(code);
    } catch (const std::bad_alloc&) {  // the call is noexcept: the key is lost, as with a full keyboard buffer
    }
}

void flushKeys() noexcept {
    internal::KitState& k = kit();
    k.pushed.clear();
    // Input of a display that is not interactive is left unread; only the pushed keys are dropped.
    if (!k.started || k.suspended || !k.backend->interactive()) return;
    while (k.backend->readKey(0) != key::kNone) {
    }
}

int mouseRow() noexcept { return kit().mouseRow; }
int mouseColumn() noexcept { return kit().mouseColumn; }

void setHelpKey(KeyCode code, std::function<void()> onHelp) {
    // Tested before the move below empties `onHelp`. An empty callback turns the help key off.
    kit().helpKey = onHelp ? code : key::kNone;
    kit().onHelp = std::move(onHelp);
}

void bell() noexcept {
    if (kit().started && !kit().suspended) kit().backend->bell();
}

// ---- Child programs --------------------------------------------------------

void suspendKit() noexcept {
    internal::KitState& k = kit();
    if (!k.started || k.suspended) return;
    // Before the flag is set, as present() does nothing once suspended; the display is up to date
    // when the child takes over.
    internal::present(true);
    internal::suspendCriticalHandlers();
    k.backend->suspend();
    k.suspended = true;
}

void resumeKit() noexcept {
    internal::KitState& k = kit();
    if (!k.started || !k.suspended) return;
    k.backend->resume();
    k.suspended = false;
    internal::resumeCriticalHandlers();
    // The child may have written anywhere on the terminal, so the whole model is sent again.
    k.stack.markAll();
    internal::present(true);
}

bool kitSuspended() noexcept { return kit().suspended; }

}  // namespace ui
