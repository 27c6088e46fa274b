// The window stack's layout after the screen changed size: the screen model
// takes the display's new size, and windows are placed again (by the
// program's layout hook, or moved back onto the screen).
#include <algorithm>

#include "ui/internal/window_stack.h"

namespace ui::internal {

void WindowStack::resizeScreen(int rows, int columns) {
    Screen start(rows, columns, Cell{' ', 0x07});
    for (int r = 0; r < std::min(rows, origin_.rows()); ++r)
        for (int c = 0; c < std::min(columns, origin_.columns()); ++c) start.set(r, c, origin_.at(r, c));
    start_ = start;
    composed_ = std::move(start);
    markAll();
    compose(Rect{0, 0, rows - 1, columns - 1});
}

int WindowStack::place(WindowHandle handle, const Rect& rect) {
    Window* w = find(handle);
    if (w == nullptr) return -1;
    const int minimum = w->border == Border::None ? 1 : 3;
    if (rect.top < 0 || rect.left < 0 || rect.bottom >= rows() || rect.right >= columns() ||
        rect.rows() < minimum || rect.columns() < minimum)
        return -1;
    const Rect before = w->rect;
    const Screen& old = w->cells;
    Screen cells(rect.rows(), rect.columns(), Cell{' ', w->textAttr});
    drawBox(cells, Rect{0, 0, rect.rows() - 1, rect.columns() - 1}, w->border, w->borderAttr, w->textAttr);
    const int f = w->frame();
    const int oldRows = old.rows(), oldColumns = old.columns();
    const int newRows = rect.rows(), newColumns = rect.columns();
    // The inside, from its top-left corner.
    for (int r = f; r < std::min(oldRows, newRows) - f; ++r)
        for (int c = f; c < std::min(oldColumns, newColumns) - f; ++c) cells.set(r, c, old.at(r, c));
    if (f > 0) {
        // Border texts stay on their border rows; joins (a divider's ends)
        // stay on their sides; the corners are the new box's own.
        for (int c = 1; c < std::min(oldColumns, newColumns) - 1; ++c) {
            cells.set(0, c, old.at(0, c));
            cells.set(newRows - 1, c, old.at(oldRows - 1, c));
        }
        for (int r = 1; r < std::min(oldRows, newRows) - 1; ++r) {
            cells.set(r, 0, old.at(r, 0));
            cells.set(r, newColumns - 1, old.at(r, oldColumns - 1));
        }
    }
    w->cells = std::move(cells);
    w->rect = rect;
    w->cursorRow = std::clamp(w->cursorRow, 0, std::max(0, w->innerRows() - 1));
    w->cursorColumn = std::clamp(w->cursorColumn, 0, std::max(0, w->innerColumns() - 1));
    Rect area{std::min(before.top, rect.top), std::min(before.left, rect.left),
              std::max(before.bottom, rect.bottom) + 1, std::max(before.right, rect.right) + 2};
    compose(area);
    return 0;
}

void WindowStack::keepOnScreen() {
    for (Window& w : windows_) {
        const Rect r = w.rect;
        if (r.bottom < rows() && r.right < columns()) continue;
        const int top = std::max(0, std::min(r.top, rows() - r.rows()));
        const int left = std::max(0, std::min(r.left, columns() - r.columns()));
        if (r.rows() <= rows() && r.columns() <= columns()) {
            move(w.handle, top, left);
        } else {
            place(w.handle, Rect{top, left, std::min(top + r.rows(), rows()) - 1,
                                 std::min(left + r.columns(), columns()) - 1});
        }
    }
}

}  // namespace ui::internal
