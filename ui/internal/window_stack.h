#pragma once
// The window stack over the screen model: the core behind the kit's window
// and output operations, with no backend and no global state, so tests and
// the kit's effects can drive it directly.
//
// Every window keeps its own cells, border included. The composed screen is
// the start screen with every window laid over it bottom to top, shadows
// darkening what lies beside and below their windows. Any change recomposes
// only the area it touched and marks those rows for the next refresh.

#include <cstdint>
#include <vector>

#include "ui/kit.h"
#include "ui/screen.h"

namespace ui::internal {

// Box-drawing bytes of CP437.
struct BoxGlyphs {
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
inline constexpr BoxGlyphs kSingleBox{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
inline constexpr BoxGlyphs kDoubleBox{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

// Draws a box into a screen: border (when not None) in `borderAttr`, the
// inside blank in `textAttr`. Used for windows and for the growing effect.
void drawBox(Screen& screen, const Rect& rect, Border border, Attribute borderAttr,
             Attribute textAttr);

struct Window {
    WindowHandle handle = kNoWindow;
    Rect rect;  // outer corners, screen positions
    Border border = Border::None;
    Attribute borderAttr = 0;
    Attribute textAttr = 0;
    bool shadow = false;
    Attribute shadowAttr = 0;
    bool grown = false;  // opened with the growing effect
    int cursorRow = 0;
    int cursorColumn = 0;
    Screen cells;  // rect.rows() x rect.columns(), window-local

    int frame() const { return border == Border::None ? 0 : 1; }
    int innerRows() const { return rect.rows() - 2 * frame(); }
    int innerColumns() const { return rect.columns() - 2 * frame(); }
    Rect inner() const {
        return Rect{rect.top + frame(), rect.left + frame(), rect.bottom - frame(),
                    rect.right - frame()};
    }
    // The area the window darkens beside and below itself, screen positions.
    Rect shadowRight() const { return Rect{rect.top + 1, rect.right + 1, rect.bottom + 1, rect.right + 2}; }
    Rect shadowBelow() const { return Rect{rect.bottom + 1, rect.left + 2, rect.bottom + 1, rect.right + 2}; }
    // Inner cell by window-relative position; ignored outside the inside.
    void setInner(int row, int column, Cell cell) {
        if (row < 0 || column < 0 || row >= innerRows() || column >= innerColumns()) return;
        cells.set(row + frame(), column + frame(), cell);
    }
};

class WindowStack {
public:
    // Starts over on a screen: no windows, the screen composed as given.
    void reset(const Screen& start);
    const Screen& composed() const { return composed_; }
    int rows() const { return composed_.rows(); }
    int columns() const { return composed_.columns(); }

    WindowHandle open(const Rect& rect, Border border, Attribute borderAttr, Attribute textAttr,
                      bool copyScreen);
    Window* find(WindowHandle handle);
    Window* active() { return find(active_); }
    WindowHandle activeHandle() const { return active_; }
    const std::vector<Window>& windows() const { return windows_; }

    int activate(WindowHandle handle);
    int close(WindowHandle handle);
    void closeAll();
    // Moves a window's corners (the slide's single step or a jump).
    int move(WindowHandle handle, int top, int left);
    int setShadow(WindowHandle handle, bool on, Attribute attr);

    // Drawing on a window; each recomposes the area it changed.
    int clear(WindowHandle handle);
    int print(WindowHandle handle, int row, int column, Attribute attr, std::string_view text);
    int printCentered(WindowHandle handle, int row, Attribute attr, std::string_view text);
    int write(WindowHandle handle, std::string_view text);
    int borderText(WindowHandle handle, BorderSide side, int offset, Attribute attr,
                   std::string_view text);
    int horizontalLine(WindowHandle handle, int row, int column, int length, LineType type,
                       Attribute attr);
    int fill(WindowHandle handle, int top, int left, int bottom, int right, std::uint8_t ch,
             Attribute attr);

    // Layout after the screen changed size (window_layout.cpp). The screen
    // takes the new size: the start screen as first given is laid on blanks
    // in 0x07 and cut where it does not fit; windows keep their corners.
    void resizeScreen(int rows, int columns);
    // Gives a window new corners and keeps what it holds: its inside from
    // the top-left, its border texts and the joins on its sides; new cells
    // are blanks in its text attribute. -1 when the corners do not fit.
    int place(WindowHandle handle, const Rect& rect);
    // Moves every window that reaches past the screen up and left onto it
    // (one larger than the screen is cut at its right and bottom).
    void keepOnScreen();

    // Recomposes an area of the screen from the start screen and the windows.
    void compose(const Rect& area);
    void composeWindow(const Window& window);  // the window and its shadow
    // Rows changed since the last takeDirty; markAll makes every row dirty.
    std::vector<bool>& dirtyRows() { return dirty_; }
    void markAll();

private:
    void scroll(Window& window);
    WindowHandle nextHandle();

    Screen origin_;  // the start screen as reset() was given it
    Screen start_;
    Screen composed_;
    std::vector<Window> windows_;  // bottom to top
    std::vector<bool> dirty_;
    WindowHandle active_ = kNoWindow;
    WindowHandle lastHandle_ = -1;
};

// How many windows may be open at once; the next open fails.
inline constexpr std::size_t kMaxWindows = 250;

}  // namespace ui::internal
