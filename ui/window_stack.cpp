/*
 * Keeps a stack of overlapping windows and builds the picture they make together. windows_ runs
 * from bottom to top, and the last window is the active one. Each window owns its cells: a drawing
 * method changes those first and then calls compose for the screen area concerned. compose
 * rebuilds that area in composed_ from start_ upwards and marks its rows in dirty_. Methods that
 * take a handle return -1 when no window has it, while drawing that falls wholly outside the
 * inside is skipped and returns 0.
 */
#include "ui/internal/window_stack.h"

#include <algorithm>

namespace ui::internal {
namespace {

// The ends of a horizontal line that meets a border: [border][line] gives
// the left and right junction bytes (╟ ╢, ╠ ╣, ├ ┤, ╞ ╡).
struct Junction {
    std::uint8_t left, right;
};
// The first index is 1 for a double border, the second 1 for a double line, so horizontalLine can
// index with two comparisons. A single line in a double border is [1][0], giving 0xC7 and 0xB6.
constexpr Junction kJunctions[2][2] = {
    /* single border */ {{0xC3, 0xB4} /* single line */, {0xC6, 0xB5} /* double line */},
    /* double border */ {{0xC7, 0xB6} /* single line */, {0xCC, 0xB9} /* double line */},
};

// Rectangles that don't meet give crossed edges: columns 0..10 and 20..30 become 20..10. The
// caller has to test for empty before using the result.
Rect intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                std::min(a.right, b.right)};
}

// The result is the bounding box, so it can hold cells that lie in neither rectangle. Empty ones
// are left out, since their edges would stretch it.
Rect unite(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                std::max(a.right, b.right)};
}

// The shadow reaches one row down and two columns right: a window from (2, 5) to (6, 20) covers up
// to (7, 22). The result may pass the screen's edge, which compose cuts off.
Rect withShadow(const Window& w) {
    Rect r = w.rect;
    if (w.shadow) {
        r.bottom += 1;
        r.right += 2;
    }
    return r;
}

}  // namespace

void drawBox(Screen& screen, const Rect& rect, Border border, Attribute borderAttr,
             Attribute textAttr) {
    screen.fill(rect, Cell{' ', textAttr});
    // The area is already filled here, so a box too small for four separate corners still gets its
    // background.
    if (border == Border::None || rect.rows() < 2 || rect.columns() < 2) return;
    const BoxGlyphs& g = border == Border::Double ? kDoubleBox : kSingleBox;
    for (int c = rect.left + 1; c < rect.right; ++c) {
        screen.set(rect.top, c, Cell{g.horizontal, borderAttr});
        screen.set(rect.bottom, c, Cell{g.horizontal, borderAttr});
    }
    for (int r = rect.top + 1; r < rect.bottom; ++r) {
        screen.set(r, rect.left, Cell{g.vertical, borderAttr});
        screen.set(r, rect.right, Cell{g.vertical, borderAttr});
    }
    screen.set(rect.top, rect.left, Cell{g.topLeft, borderAttr});
    screen.set(rect.top, rect.right, Cell{g.topRight, borderAttr});
    screen.set(rect.bottom, rect.left, Cell{g.bottomLeft, borderAttr});
    screen.set(rect.bottom, rect.right, Cell{g.bottomRight, borderAttr});
}

// Handles start again from 0, so a handle from before the reset can match a new window.
void WindowStack::reset(const Screen& start) {
    origin_ = start;
    start_ = start;
    composed_ = start;
    windows_.clear();
    active_ = kNoWindow;
    lastHandle_ = -1;
    // Must follow the change of composed_, because markAll takes the number of rows from it.
    markAll();
}

// assign also sets the length of dirty_, which compose indexes by row. After composed_ changes
// height this has to run before the next compose.
void WindowStack::markAll() { dirty_.assign(static_cast<std::size_t>(composed_.rows()), true); }

WindowHandle WindowStack::nextHandle() {
    // Handles count up and are not reused soon, so a stale handle kept by a
    // caller does not silently reach a newer window.
    for (int tries = 0; tries < 0x7FFF; ++tries) {
        // Handles run from 0 to 0x7FFE and then wrap to 0. The 0x7FFF tries reach each value once,
        // so failure means that all are in use.
        lastHandle_ = static_cast<WindowHandle>(lastHandle_ == 0x7FFE ? 0 : lastHandle_ + 1);
        if (find(lastHandle_) == nullptr) return lastHandle_;
    }
    return kNoWindow;
}

WindowHandle WindowStack::open(const Rect& rect, Border border, Attribute borderAttr,
                               Attribute textAttr, bool copyScreen) {
    // A border takes a row or column on each side, so 3 leaves at least one cell inside. write
    // relies on there being one.
    const int minimum = border == Border::None ? 1 : 3;
    if (rect.top < 0 || rect.left < 0 || rect.bottom >= rows() || rect.right >= columns() ||
        rect.rows() < minimum || rect.columns() < minimum || windows_.size() >= kMaxWindows)
        return kNoWindow;
    Window w;
    w.handle = nextHandle();
    if (w.handle == kNoWindow) return kNoWindow;
    w.rect = rect;
    w.border = border;
    w.borderAttr = borderAttr;
    w.textAttr = textAttr;
    w.cells = Screen(rect.rows(), rect.columns(), Cell{' ', textAttr});
    const Rect local{0, 0, rect.rows() - 1, rect.columns() - 1};
    if (copyScreen) {
        // Copies the composed picture, so the new window starts with whatever shows there, other
        // windows and their shadows included.
        for (int r = 0; r < rect.rows(); ++r)
            for (int c = 0; c < rect.columns(); ++c)
                w.cells.set(r, c, composed_.at(rect.top + r, rect.left + c));
        if (border != Border::None) {
            // drawBox blanks the whole rectangle, so the copied picture is saved first and its
            // inside put back within the new border.
            Screen inside = w.cells;
            drawBox(w.cells, local, border, borderAttr, textAttr);
            for (int r = 1; r < rect.rows() - 1; ++r)
                for (int c = 1; c < rect.columns() - 1; ++c) w.cells.set(r, c, inside.at(r, c));
        }
    } else {
        drawBox(w.cells, local, border, borderAttr, textAttr);
    }
    windows_.push_back(std::move(w));
    // w has been moved from, so the handle is read from the stored window.
    active_ = windows_.back().handle;
    composeWindow(windows_.back());
    return active_;
}

// The pointer leads into windows_. Don't keep it across open, activate or close, which add,
// reorder or erase elements.
Window* WindowStack::find(WindowHandle handle) {
    if (handle < 0) return nullptr;
    for (Window& w : windows_)
        if (w.handle == handle) return &w;
    return nullptr;
}

int WindowStack::activate(WindowHandle handle) {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const Window& w) { return w.handle == handle; });
    if (handle < 0 || it == windows_.end()) return -1;
    // Moves the window to the top and keeps the order of the others: with A B C D, activating B
    // gives A C D B. Since only this window changes its place in the order, composing its own area
    // is enough.
    std::rotate(it, it + 1, windows_.end());
    active_ = handle;
    composeWindow(windows_.back());
    return 0;
}

int WindowStack::close(WindowHandle handle) {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const Window& w) { return w.handle == handle; });
    if (handle < 0 || it == windows_.end()) return -1;
    // Taken before erase, which ends the life of the iterator; compose then runs without the
    // window and uncovers what lay below.
    const Rect area = withShadow(*it);
    windows_.erase(it);
    // Closing the active window passes the role to the topmost one left. Closing another leaves
    // active_ as it is.
    if (active_ == handle) active_ = windows_.empty() ? kNoWindow : windows_.back().handle;
    compose(area);
    return 0;
}

void WindowStack::closeAll() {
    while (!windows_.empty()) close(windows_.back().handle);
}

int WindowStack::move(WindowHandle handle, int top, int left) {
    Window* w = find(handle);
    if (w == nullptr) return -1;
    const int rowsNow = w->rect.rows(), columnsNow = w->rect.columns();
    // Only the window itself must fit; its shadow may fall off the screen. A refused move changes
    // nothing.
    if (top < 0 || left < 0 || top + rowsNow > rows() || left + columnsNow > columns()) return -1;
    const Rect before = withShadow(*w);
    w->rect = Rect{top, left, top + rowsNow - 1, left + columnsNow - 1};
    // One pass over both places restores what the window uncovered and draws it at its new
    // position. Its place in the stack doesn't change.
    compose(unite(before, withShadow(*w)));
    return 0;
}

int WindowStack::setShadow(WindowHandle handle, bool on, Attribute attr) {
    Window* w = find(handle);
    if (w == nullptr) return -1;
    // withShadow depends on w->shadow, so the old extent is taken before the change. When the
    // shadow is switched off, this is what gets its cells repainted.
    const Rect before = withShadow(*w);
    w->shadow = on;
    if (on) w->shadowAttr = attr;
    compose(unite(before, withShadow(*w)));
    return 0;
}

void WindowStack::compose(const Rect& wanted) {
    // Callers may pass areas beyond the screen, such as a shadow at the edge. The clipping keeps
    // the row pointers and the dirty_ index in range.
    const Rect area = intersect(wanted, Rect{0, 0, rows() - 1, columns() - 1});
    if (area.empty()) return;
    // Row by row, each window lays its span over what lies below it, and a
    // shadow darkens its spans: the cost follows the windows that cover a
    // cell, not every window for every cell.
    for (int r = area.top; r <= area.bottom; ++r) {
        Cell* out = composed_.row(r);
        const Cell* under = start_.row(r);
        // Each span starts again from start_, because composed_ still holds closed windows and
        // darkened attributes that can't be undone in place.
        std::copy(under + area.left, under + area.right + 1, out + area.left);
        for (const Window& w : windows_) {
            if (r >= w.rect.top && r <= w.rect.bottom) {
                // Both ends are clipped to the area, then taken relative to the window. With area
                // columns 15..40 and a window at 10..30, columns 15..30 are copied from its own
                // cells 5..20.
                const int first = std::max(area.left, w.rect.left), last = std::min(area.right, w.rect.right);
                const Cell* own = w.cells.row(r - w.rect.top);
                if (first <= last)
                    std::copy(own + (first - w.rect.left), own + (last - w.rect.left) + 1, out + first);
            }
            if (!w.shadow) continue;
            for (const Rect& shade : {w.shadowRight(), w.shadowBelow()}) {
                if (r < shade.top || r > shade.bottom) continue;
                const int first = std::max(area.left, shade.left), last = std::min(area.right, shade.right);
                // Only the attribute changes, so the characters below stay readable. Windows
                // higher in the stack are laid later and cover the shadow again.
                for (int c = first; c <= last; ++c) out[c].attr = w.shadowAttr;
            }
        }
        // The mark is for the whole row, even if only a few columns were rebuilt.
        dirty_[static_cast<std::size_t>(r)] = true;
    }
}

void WindowStack::composeWindow(const Window& window) { compose(withShadow(window)); }

int WindowStack::clear(WindowHandle handle) {
    Window* w = find(handle);
    if (w == nullptr) return -1;
    // The rectangle leaves out the frame, so the border and any text on it stay.
    w->cells.fill(Rect{w->frame(), w->frame(), w->rect.rows() - 1 - w->frame(),
                       w->rect.columns() - 1 - w->frame()},
                  Cell{' ', w->textAttr});
    w->cursorRow = w->cursorColumn = 0;
    compose(w->inner());
    return 0;
}

// Writes one row without wrapping, and cuts the text at the right edge. '\n' is stored as an
// ordinary character here, and the cursor used by write doesn't move.
int WindowStack::print(WindowHandle handle, int row, int column, Attribute attr,
                       std::string_view text) {
    Window* w = find(handle);
    if (w == nullptr) return -1;
    if (row < 0 || row >= w->innerRows()) return 0;
    int c = column;
    for (const char ch : text) {
        w->setInner(row, c, Cell{static_cast<std::uint8_t>(ch), attr});
        if (++c >= w->innerColumns()) break;
    }
    const Rect inner = w->inner();
    compose(Rect{inner.top + row, inner.left, inner.top + row, inner.right});
    return 0;
}

int WindowStack::printCentered(WindowHandle handle, int row, Attribute attr, std::string_view text) {
    Window* w = find(handle);
    if (w == nullptr) return -1;
    const int width = w->innerColumns();
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFF));
    // With an inside of 10 columns, 16 characters give -3: three are dropped in front, print shows
    // the next ten, and the last three are cut. A text only one too long gives 0, as the division
    // rounds toward zero, and loses just its last character.
    int column = (width - length) / 2;
    if (column < 0) {
        // Wider than the inside: the middle part shows, cut at both sides.
        text.remove_prefix(static_cast<std::size_t>(-column));
        column = 0;
    }
    return print(handle, row, column, attr, text);
}

// Rows are copied from the top down, so each is read before it is overwritten. Nothing is composed
// here; write does that once for the whole text, however many lines scroll.
void WindowStack::scroll(Window& w) {
    const int f = w.frame();
    for (int r = 0; r + 1 < w.innerRows(); ++r)
        for (int c = 0; c < w.innerColumns(); ++c) w.cells.set(r + f, c + f, w.cells.at(r + 1 + f, c + f));
    for (int c = 0; c < w.innerColumns(); ++c) w.cells.set(w.innerRows() - 1 + f, c + f, Cell{' ', w.textAttr});
}

int WindowStack::write(WindowHandle handle, std::string_view text) {
    Window* w = find(handle);
    if (w == nullptr) return -1;
    bool scrolled = false;
    int firstRow = w->cursorRow, lastRow = w->cursorRow;
    // On the last row the contents move up and the cursor stays on that row; elsewhere the cursor
    // goes down one.
    auto newline = [&] {
        w->cursorColumn = 0;
        if (w->cursorRow + 1 >= w->innerRows()) {
            scroll(*w);
            scrolled = true;
            w->cursorRow = w->innerRows() - 1;
        } else {
            ++w->cursorRow;
        }
        lastRow = std::max(lastRow, w->cursorRow);
    };
    w->cursorRow = std::clamp(w->cursorRow, 0, w->innerRows() - 1);
    // The column may stand one past the last cell, which means that the row is full but not yet
    // wrapped. With 10 columns, ten characters leave it at 10, and a following '\n' then moves
    // down one row, not two.
    w->cursorColumn = std::clamp(w->cursorColumn, 0, w->innerColumns());
    for (const char byte : text) {
        if (byte == '\n') {
            newline();
            continue;
        }
        if (byte == '\r') {
            w->cursorColumn = 0;
            continue;
        }
        if (w->cursorColumn >= w->innerColumns()) newline();
        w->setInner(w->cursorRow, w->cursorColumn, Cell{static_cast<std::uint8_t>(byte), w->textAttr});
        ++w->cursorColumn;
    }
    const Rect inner = w->inner();
    // A scroll changes every inside row. Otherwise the cursor has only moved down, so the rows
    // from firstRow to lastRow are enough.
    if (scrolled)
        compose(inner);
    else
        compose(Rect{inner.top + firstRow, inner.left, inner.top + lastRow, inner.right});
    return 0;
}

int WindowStack::borderText(WindowHandle handle, BorderSide side, int offset, Attribute attr,
                            std::string_view text) {
    Window* w = find(handle);
    if (w == nullptr) return -1;
    const int row = side == BorderSide::Top ? 0 : w->rect.rows() - 1;
    const int limit = w->border == Border::None ? w->rect.columns() : w->rect.columns() - 1;
    // offset counts from the window's left edge, corner included. Text that would start before the
    // first allowed column loses the characters that don't fit: with a frame of 1, offset -2
    // starts at column 1 without its first three characters. The limit protects the right corner
    // in the same way.
    int c = std::max(offset, w->frame());
    if (offset < c) text.remove_prefix(std::min<std::size_t>(text.size(), static_cast<std::size_t>(c - offset)));
    for (const char ch : text) {
        if (c >= limit) break;
        w->cells.set(row, c++, Cell{static_cast<std::uint8_t>(ch), attr});
    }
    compose(Rect{w->rect.top + row, w->rect.left, w->rect.top + row, w->rect.right});
    return 0;
}

int WindowStack::horizontalLine(WindowHandle handle, int row, int column, int length, LineType type,
                                Attribute attr) {
    Window* w = find(handle);
    if (w == nullptr) return -1;
    if (row < 0 || row >= w->innerRows() || length <= 0) return 0;
    const int first = std::max(column, 0);
    // The end is also kept unclipped, because the junction test below asks whether the line was
    // meant to reach the right side.
    const long wantedLast = static_cast<long>(column) + length - 1;
    const int last = static_cast<int>(std::min<long>(wantedLast, w->innerColumns() - 1));
    const std::uint8_t glyph = type == LineType::Double ? kDoubleBox.horizontal : kSingleBox.horizontal;
    for (int c = first; c <= last; ++c) w->setInner(row, c, Cell{glyph, attr});
    // Junctions come in pairs or not at all. With 20 columns inside, column 0 and length 20 joins
    // both sides, while column 1 and length 19 joins neither, though it touches the right one.
    if (w->border != Border::None && column <= 0 && wantedLast >= w->innerColumns() - 1) {
        const Junction& j = kJunctions[w->border == Border::Double][type == LineType::Double];
        w->cells.set(row + 1, 0, Cell{j.left, attr});
        w->cells.set(row + 1, w->rect.columns() - 1, Cell{j.right, attr});
    }
    // Composes from border to border, since the junctions lie outside the inside area.
    compose(Rect{w->rect.top + row + w->frame(), w->rect.left, w->rect.top + row + w->frame(), w->rect.right});
    return 0;
}

int WindowStack::fill(WindowHandle handle, int top, int left, int bottom, int right, std::uint8_t ch,
                      Attribute attr) {
    Window* w = find(handle);
    if (w == nullptr) return -1;
    // The corners are inclusive and count from the inside's top-left. With 10 rows and 20 columns
    // inside, a fill from (-1, 5) to (3, 40) covers rows 0..3 and columns 5..19.
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, w->innerRows() - 1);
    right = std::min(right, w->innerColumns() - 1);
    if (top > bottom || left > right) return 0;
    const int f = w->frame();
    // The same area is needed in two systems: the window's cells count from its frame, while
    // compose takes screen positions.
    w->cells.fill(Rect{top + f, left + f, bottom + f, right + f}, Cell{ch, attr});
    const Rect inner = w->inner();
    compose(Rect{inner.top + top, inner.left + left, inner.top + bottom, inner.left + right});
    return 0;
}

}  // namespace ui::internal
