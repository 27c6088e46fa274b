// The kit's starting and ending, refreshing, the cursor, keys, and the
// suspension around a child program. The window operations are in
// kit_windows.cpp.
#include "ui/kit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "ui/internal/kit_state.h"

namespace ui {
using internal::kit;

namespace internal {

KitState& kit() {
    static KitState state;
    return state;
}

void present(bool force) {
    KitState& k = kit();
    if (!k.started || k.suspended || !k.backend) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && (k.refreshHolds > 0 || now - k.lastFlush < kRefreshInterval)) return;
    if (k.backend->resized()) k.stack.markAll();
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

void showFrame(const Screen& frame) {
    KitState& k = kit();
    if (!k.started || k.suspended || !k.backend) return;
    for (int r = 0; r < frame.rows(); ++r) k.backend->writeCells(r, 0, frame.row(r), frame.columns());
    k.backend->flush();
    k.stack.markAll();
}

KeyCode readRawKey() {
    KitState& k = kit();
    if (!k.pushed.empty()) {
        const KeyCode code = k.pushed.back();
        k.pushed.pop_back();
        return code;
    }
    // Nothing to read from: not started, or the terminal is lent to a child.
    if (!k.started || !k.backend || k.suspended) return key::kEsc;
    for (;;) {
        present(true);
        const KeyCode code = k.backend->readKey(-1);
        if (code == key::kNone) continue;  // a resize: drawn again above
        if (isMouseEvent(code)) k.backend->mousePosition(k.mouseRow, k.mouseColumn);
        return code;
    }
}

}  // namespace internal

namespace {

Screen blankScreen(int rows, int columns) { return Screen(rows, columns, Cell{' ', 0x07}); }

void afterChange() { internal::present(false); }

const Screen& emptyScreen() {
    static const Screen screen = blankScreen(25, 80);
    return screen;
}

}  // namespace

int kitStart(const char* messageBase, std::unique_ptr<Backend> backend, std::string* error) noexcept {
    internal::KitState& k = kit();
    if (k.started) return 0;
    try {
        if (!backend) backend = makeDefaultBackend();
        std::string why;
        if (backend->start(why) != 0) {
            if (error != nullptr) *error = why.empty() ? "the display cannot be used" : why;
            return -1;
        }
        const ScreenSize size = backend->size();
        const int rows = std::max(size.rows, 25), columns = std::max(size.columns, 80);
        Screen start = blankScreen(rows, columns);
        Screen given;
        if (backend->startScreen(given)) {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    if (given.inside(r, c)) start.set(r, c, given.at(r, c));
        }
        k.backend = std::move(backend);
        k.stack.reset(start);
        k.pushed.clear();
        k.caretShown = false;
        k.savedCaret = false;
        k.suspended = false;
        k.baseName = messageBase != nullptr ? messageBase : "";
        k.started = true;
        // A program that ends without kitEnd (an exit after the error box)
        // still gives the terminal back.
        static const bool endsAtExit = std::atexit([] { kitEnd(); }) == 0;
        (void)endsAtExit;
        internal::present(true);
        return 0;
    } catch (...) {
        if (error != nullptr) *error = "out of memory";
        return -1;
    }
}

void kitEnd() noexcept {
    internal::KitState& k = kit();
    if (!k.started) return;
    internal::dropCriticalHandlers();
    closeAllWindows();
    if (k.suspended) k.backend->resume();
    k.suspended = false;
    k.caretShown = true;
    internal::present(true);
    k.backend->end();
    k.backend.reset();
    k.started = false;
    k.pushed.clear();
    k.helpKey = key::kNone;
    k.onHelp = nullptr;
}

bool kitStarted() noexcept { return kit().started; }
bool kitInteractive() noexcept { return kit().started && kit().backend->interactive(); }
int screenRows() noexcept { return kit().started ? kit().stack.rows() : 25; }
int screenColumns() noexcept { return kit().started ? kit().stack.columns() : 80; }
const Screen& kitScreen() noexcept { return kit().started ? kit().stack.composed() : emptyScreen(); }
void refreshScreen() noexcept { internal::present(true); }

RefreshHold::RefreshHold() noexcept { ++kit().refreshHolds; }
RefreshHold::~RefreshHold() {
    if (--kit().refreshHolds == 0) internal::present(false);
}
const std::string& messageBaseName() noexcept { return kit().baseName; }

// ---- Cursor, keys, effects ------------------------------------------------

void saveCursor() noexcept { kit().savedCaret = kit().caretShown; }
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

KeyCode readKey() noexcept {
    internal::KitState& k = kit();
    for (;;) {
        const KeyCode code = internal::readRawKey();
        if (code != key::kNone && code == k.helpKey && k.onHelp && !k.inHelp) {
            k.inHelp = true;
            try {
                k.onHelp();
            } catch (...) {
            }
            k.inHelp = false;
            continue;
        }
        return code;
    }
}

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
    if (isMouseEvent(code)) k.backend->mousePosition(k.mouseRow, k.mouseColumn);
    return code;
}

void pushKey(KeyCode code) noexcept {
    try {
        kit().pushed.push_back(code);
    } catch (...) {
    }
}

void flushKeys() noexcept {
    internal::KitState& k = kit();
    k.pushed.clear();
    if (!k.started || k.suspended || !k.backend->interactive()) return;
    while (k.backend->readKey(0) != key::kNone) {
    }
}

int mouseRow() noexcept { return kit().mouseRow; }
int mouseColumn() noexcept { return kit().mouseColumn; }

void setHelpKey(KeyCode code, std::function<void()> onHelp) {
    kit().helpKey = onHelp ? code : key::kNone;
    kit().onHelp = std::move(onHelp);
}

void bell() noexcept {
    if (kit().started && !kit().suspended) kit().backend->bell();
}

void effectPause(int milliseconds) noexcept {
    internal::KitState& k = kit();
    if (!k.started || k.suspended || !k.backend->effects()) return;
    internal::present(true);
    k.backend->pause(milliseconds);
}

// ---- Child programs --------------------------------------------------------

void suspendKit() noexcept {
    internal::KitState& k = kit();
    if (!k.started || k.suspended) return;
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
    k.stack.markAll();
    internal::present(true);
}

bool kitSuspended() noexcept { return kit().suspended; }

}  // namespace ui
