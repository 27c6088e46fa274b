// The window and output operations: short forwards to the window stack,
// with the growing effect and the slide shown step by step where effects are
// on.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <new>

#include "ui/internal/kit_state.h"
#include "ui/kit.h"

namespace ui {
using internal::kit;

namespace {

// The ordinary end of an operation that changes the model. Passing false asks for the bounded
// refresh, so a burst of small calls need not cost one refresh each; closeAllWindows and
// slideWindow pass true where the display has to follow at once.
void afterChange() { internal::present(false); }

// The effects' time, so that a program's screen stands within a fifth of
// a second of its start whatever it shows: a window grows (or shrinks) in
// kGrowTime in all, a slide takes kSlideTime whatever its distance (the
// title box: 19 rows in 95 ms). Each step is still drawn.
constexpr int kGrowTime = 30;   // milliseconds
constexpr int kSlideTime = 95;  // milliseconds

// The growing effect: boxes from the middle out to the window's size (or
// back in), drawn over what the screen shows without the window.
void growEffect(const Rect& rect, Border border, Attribute borderAttr, Attribute textAttr,
                bool shrinking) {
    internal::KitState& k = kit();
    // Without effects this returns before any drawing or pause, so the callers can go straight on
    // to their own final refresh.
    if (!k.backend || !k.backend->effects()) return;
    constexpr int kSteps = 6;
    // Runs five times, for 1/6 to 5/6 of the size. The full size is left out because the caller
    // shows it: openWindow by its refresh after the open, closeWindow by having had it on the
    // screen already.
    for (int i = 1; i < kSteps; ++i) {
        // Growing takes steps 1, 2, 3, 4, 5; shrinking takes 5, 4, 3, 2, 1.
        const int step = shrinking ? kSteps - i : i;
        // Half the height at this step, rounded down. For a window on rows 5 to 16 (12 rows,
        // middle row 10), step 1 gives 1, so the box covers rows 9 to 11; step 5 gives 5, so it
        // covers rows 5 to 15.
        const int halfRows = rect.rows() * step / (2 * kSteps);
        const int halfColumns = rect.columns() * step / (2 * kSteps);
        const int midRow = (rect.top + rect.bottom) / 2, midColumn = (rect.left + rect.right) / 2;
        Rect box{midRow - halfRows, midColumn - halfColumns, midRow + halfRows, midColumn + halfColumns};
        box.top = std::max(box.top, rect.top);
        box.bottom = std::min(box.bottom, rect.bottom);
        box.left = std::max(box.left, rect.left);
        box.right = std::min(box.right, rect.right);
        // Each step starts from a fresh frame, so the box of the step before leaves no trace,
        // which matters most when shrinking. The window itself must not be on the stack at this
        // time, or it would show behind the box: openWindow calls this before the open,
        // closeWindow after the close.
        Screen frame = k.stack.composed();
        internal::drawBox(frame, box, border, borderAttr, textAttr);
        internal::showFrame(frame);
        // 30 / 5 = 6 ms a step, so the five steps together take kGrowTime.
        k.backend->pause(kGrowTime / (kSteps - 1));
    }
}

}  // namespace

// ---- Windows ---------------------------------------------------------------

WindowHandle openWindow(int top, int left, int bottom, int right, Border border, Attribute borderAttr,
                        Attribute textAttr, bool grow) noexcept {
    internal::KitState& k = kit();
    if (!k.started) return kNoWindow;
    const Rect rect{top, left, bottom, right};
    // Guards only the effect, which draws before the stack has judged the corners. Corners are
    // inclusive: on 25 rows the lowest bottom is 24. Whether a window is made is still decided by
    // open() below.
    const bool fits = top >= 0 && left >= 0 && bottom < k.stack.rows() && right < k.stack.columns() &&
                      !rect.empty();
    if (grow && fits) growEffect(rect, border, borderAttr, textAttr, false);
    WindowHandle handle = kNoWindow;
    try {
        handle = k.stack.open(rect, border, borderAttr, textAttr, false);
    } catch (const std::bad_alloc&) {  // the call is noexcept: no window, as for one that does not fit
        return kNoWindow;
    }
    // Remembered in the window so that closeWindow knows to shrink it away; the effects setting is
    // asked again at that time.
    if (handle != kNoWindow && grow) k.stack.find(handle)->grown = true;
    afterChange();
    return handle;
}

WindowHandle openWindowCopy(int top, int left, int bottom, int right, Border border, Attribute borderAttr,
                            Attribute textAttr, int /*bufferRows*/, int /*bufferColumns*/) noexcept {
    internal::KitState& k = kit();
    if (!k.started) return kNoWindow;
    try {
        // The last argument is what sets this apart from openWindow: true starts the cells as a
        // copy of what the screen shows there, false as blanks.
        const WindowHandle handle = k.stack.open(Rect{top, left, bottom, right}, border, borderAttr, textAttr, true);
        afterChange();
        return handle;
    } catch (const std::bad_alloc&) {  // the call is noexcept: no window, as for one that does not fit
        return kNoWindow;
    }
}

int placeWindow(WindowHandle window, int top, int left, int bottom, int right) noexcept {
    internal::KitState& k = kit();
    if (!k.started) return -1;
    int result = -1;
    try {
        result = k.stack.place(window, Rect{top, left, bottom, right});
    } catch (const std::bad_alloc&) {  // the call is noexcept: -1, as for a place that does not fit
        return -1;
    }
    // Reached after a refused place as well; result still carries the stack's answer to the
    // caller.
    afterChange();
    return result;
}

int activateWindow(WindowHandle window) noexcept {
    const int result = kit().stack.activate(window);
    afterChange();
    return result;
}

int closeWindow(WindowHandle window) noexcept {
    internal::KitState& k = kit();
    const internal::Window* w = k.stack.find(window);
    if (w == nullptr) return -1;
    // The backend is asked only for a window marked as grown, which openWindow does only in a
    // started kit.
    const bool shrink = w->grown && k.backend->effects();
    // The effect needs these values after the window has left the stack, when w no longer points
    // to a window, so they are copied first.
    const Rect rect = w->rect;
    const Border border = w->border;
    const Attribute borderAttr = w->borderAttr, textAttr = w->textAttr;
    // Closing comes before the effect, so the frames composed there already show what lay under
    // the window.
    k.stack.close(window);
    if (shrink) growEffect(rect, border, borderAttr, textAttr, true);
    afterChange();
    return 0;
}

int closeWindow() noexcept { return closeWindow(kit().stack.activeHandle()); }

void closeAllWindows() noexcept {
    internal::KitState& k = kit();
    {
        // One change: no refresh shows the screen half taken down (a panel
        // whose window on top is gone already).
        const RefreshHold hold;
        while (!k.stack.windows().empty()) closeWindow(k.stack.windows().back().handle);
    }
    // Stands after the inner block, so the hold has ended and the finished result is drawn at
    // once.
    internal::present(true);
}

int clearWindow() noexcept { return clearWindow(kit().stack.activeHandle()); }
int clearWindow(WindowHandle window) noexcept {
    const int result = kit().stack.clear(window);
    afterChange();
    return result;
}

WindowHandle activeWindow() noexcept { return kit().stack.activeHandle(); }
bool windowOpen(WindowHandle window) noexcept { return kit().stack.find(window) != nullptr; }

Rect windowRect(WindowHandle window) noexcept {
    const internal::Window* w = kit().stack.find(window);
    // A handle that is not open gives a default Rect, and the two size functions below give 0, so
    // callers need no status to check.
    return w != nullptr ? w->rect : Rect{};
}
int windowRows(WindowHandle window) noexcept {
    const internal::Window* w = kit().stack.find(window);
    return w != nullptr ? w->innerRows() : 0;
}
int windowColumns(WindowHandle window) noexcept {
    const internal::Window* w = kit().stack.find(window);
    return w != nullptr ? w->innerColumns() : 0;
}

int setShadow(Attribute attr) noexcept { return setShadow(kit().stack.activeHandle(), attr); }
int shadowOff() noexcept { return shadowOff(kit().stack.activeHandle()); }
int setShadow(WindowHandle window, Attribute attr) noexcept {
    // Setting and removing a shadow are the same stack operation; the flag tells them apart, and
    // shadowOff passes 0 for the attribute.
    const int result = kit().stack.setShadow(window, true, attr);
    afterChange();
    return result;
}
int shadowOff(WindowHandle window) noexcept {
    const int result = kit().stack.setShadow(window, false, 0);
    afterChange();
    return result;
}

int slideWindow(int top, int left) noexcept {
    internal::KitState& k = kit();
    internal::Window* w = k.stack.active();
    if (w == nullptr) return -1;
    const WindowHandle handle = w->handle;
    // The whole window has to fit at its destination, checked before anything moves: 10 rows high
    // on a 25-row screen, top can be 15 at most.
    if (top < 0 || left < 0 || top + w->rect.rows() > k.stack.rows() ||
        left + w->rect.columns() > k.stack.columns())
        return -1;
    if (!k.backend->effects()) {
        const int result = k.stack.move(handle, top, left);
        afterChange();
        return result;
    }
    // Both directions advance in the same step, so the longer distance sets the count. From 10, 20
    // to 4, 23 that is 6 steps: three diagonal ones, then three straight up.
    const int steps = std::max(std::abs(top - w->rect.top), std::abs(left - w->rect.left));
    // For those 6 steps the pause is 95 / 6 = 15 ms. The inner max avoids dividing by zero when
    // the window is already there; the outer one keeps at least 1 ms a step, so a slide of more
    // than 95 steps takes longer than kSlideTime.
    const int pause = std::max(1, kSlideTime / std::max(1, steps));
    // Shows any pending change first, so the slide sets out from a display that matches the model.
    internal::present(true);
    for (;;) {
        // Looked up by handle in each round rather than kept as a pointer, since the window may
        // have been moved or closed during the refresh or pause before.
        const internal::Window* moving = k.stack.find(handle);
        if (moving == nullptr) return -1;
        const Rect now = moving->rect;
        if (now.top == top && now.left == left) break;
        // The two comparisons give +1, 0 or -1: one cell towards the target, and no movement once
        // this direction has arrived.
        const int row = now.top + (top > now.top) - (top < now.top);
        const int column = now.left + (left > now.left) - (left < now.left);
        // A step the stack refuses, or one that does not bring the window
        // to where it was sent (a resize laid it out elsewhere meanwhile),
        // ends the slide: it would never arrive.
        if (k.stack.move(handle, row, column) != 0) return -1;
        const internal::Window* moved = k.stack.find(handle);
        if (moved == nullptr || moved->rect.top != row || moved->rect.left != column) return -1;
        internal::present(true);
        k.backend->pause(pause);
    }
    return 0;
}

// ---- Output ----------------------------------------------------------------

int printAt(int row, int column, Attribute attr, std::string_view text) noexcept {
    return printAt(kit().stack.activeHandle(), row, column, attr, text);
}
int printAt(WindowHandle window, int row, int column, Attribute attr, std::string_view text) noexcept {
    // The pattern of the output calls here: the stack changes the model and gives the status, then
    // afterChange lets the display follow. The forms without a handle pass the active window's.
    const int result = kit().stack.print(window, row, column, attr, text);
    afterChange();
    return result;
}
int printCentered(int row, Attribute attr, std::string_view text) noexcept {
    return printCentered(kit().stack.activeHandle(), row, attr, text);
}
int printCentered(WindowHandle window, int row, Attribute attr, std::string_view text) noexcept {
    const int result = kit().stack.printCentered(window, row, attr, text);
    afterChange();
    return result;
}
int writeText(std::string_view text) noexcept {
    const int result = kit().stack.write(kit().stack.activeHandle(), text);
    afterChange();
    return result;
}

int printFormatted(const char* format, ...) noexcept {
    // Leaves before va_start, so there is no argument list to end on this path.
    if (format == nullptr || kit().stack.active() == nullptr) return -1;
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so the copy for a possible second pass has to be taken
    // before it.
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    int result = -1;
    // vsnprintf returns the full length without the terminating zero, even when it had to cut. Up
    // to 511 characters fit in small; 512 or more are formatted again in a string of the right
    // size.
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
        result = writeText(std::string_view(small, static_cast<std::size_t>(length)));
    } else if (length >= 0) {
        try {
            // One byte more for the zero vsnprintf writes, dropped again by the resize: a text of
            // 600 characters takes 601 bytes and is written as 600.
            std::string big(static_cast<std::size_t>(length) + 1, '\0');
            std::vsnprintf(big.data(), big.size(), format, again);
            big.resize(static_cast<std::size_t>(length));
            result = writeText(big);
        } catch (const std::bad_alloc&) {  // the call is noexcept: -1, as for text that cannot be written
            result = -1;
        }
    }
    // Reached on each path after va_copy, a failed allocation included, because the catch does not
    // return.
    va_end(again);
    return result;
}

int setCursor(int row, int column) noexcept {
    internal::Window* w = kit().stack.active();
    if (w == nullptr) return -1;
    // A position outside is moved to the nearest cell inside and still returns 0: with 10 inner
    // rows, row 12 becomes 9 and row -3 becomes 0. The clamp needs at least one inner row and
    // column.
    w->cursorRow = std::clamp(row, 0, w->innerRows() - 1);
    w->cursorColumn = std::clamp(column, 0, w->innerColumns() - 1);
    afterChange();
    return 0;
}
int cursorRow() noexcept {
    const internal::Window* w = kit().stack.active();
    // 0 is also the answer when no window is active, so it does not prove that there is a cursor.
    return w != nullptr ? w->cursorRow : 0;
}
int cursorColumn() noexcept {
    const internal::Window* w = kit().stack.active();
    return w != nullptr ? w->cursorColumn : 0;
}

int borderText(BorderSide side, int offset, Attribute attr, std::string_view text) noexcept {
    return borderText(kit().stack.activeHandle(), side, offset, attr, text);
}
int borderText(WindowHandle window, BorderSide side, int offset, Attribute attr, std::string_view text) noexcept {
    const int result = kit().stack.borderText(window, side, offset, attr, text);
    afterChange();
    return result;
}
int horizontalLine(int row, int column, int length, LineType type, Attribute attr) noexcept {
    const int result = kit().stack.horizontalLine(kit().stack.activeHandle(), row, column, length, type, attr);
    afterChange();
    return result;
}
int fillBox(int top, int left, int bottom, int right, std::uint8_t ch, Attribute attr) noexcept {
    const int result = kit().stack.fill(kit().stack.activeHandle(), top, left, bottom, right, ch, attr);
    afterChange();
    return result;
}
int horizontalLine(WindowHandle window, int row, int column, int length, LineType type, Attribute attr) noexcept {
    const int result = kit().stack.horizontalLine(window, row, column, length, type, attr);
    afterChange();
    return result;
}
int fillBox(WindowHandle window, int top, int left, int bottom, int right, std::uint8_t ch,
            Attribute attr) noexcept {
    const int result = kit().stack.fill(window, top, left, bottom, right, ch, attr);
    afterChange();
    return result;
}

}  // namespace ui
