#pragma once
// The screen model: rows by columns of cells, each one CP437 byte and one
// text attribute, as a PC's text screen held them.
//
// Every drawing operation of the kit works on this model; a backend only
// shows it. The model never holds anything but DOS bytes and attributes: the
// translation to the host's characters happens at the terminal's edge alone
// (cp437.h), so a byte from outside is always a glyph, never a control.

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// A text attribute: background colour in the high four bits, foreground in
// the low four (0x13 is cyan on blue).
using Attribute = std::uint8_t;

struct Cell {
    std::uint8_t ch = ' ';
    Attribute attr = 0x07;

    friend bool operator==(const Cell&, const Cell&) = default;
};

// A rectangle of screen positions, corners included.
struct Rect {
    int top = 0;
    int left = 0;
    int bottom = -1;
    int right = -1;

    int rows() const { return bottom - top + 1; }
    int columns() const { return right - left + 1; }
    bool empty() const { return bottom < top || right < left; }
    bool contains(int row, int column) const {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

class Screen {
public:
    Screen() = default;
    Screen(int rows, int columns, Cell fill = Cell{});

    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // Cells outside the screen read as a blank and ignore writes, so no
    // caller can reach past the buffer.
    Cell at(int row, int column) const {
        return inside(row, column) ? cells_[index(row, column)] : Cell{};
    }
    void set(int row, int column, Cell cell) {
        if (inside(row, column)) cells_[index(row, column)] = cell;
    }
    bool inside(int row, int column) const {
        return row >= 0 && row < rows_ && column >= 0 && column < columns_;
    }

    // Fills a rectangle (clipped to the screen).
    void fill(const Rect& area, Cell cell);
    // The cells of one row, for backends.
    const Cell* row(int row) const { return cells_.data() + static_cast<std::size_t>(row) * columns_; }

    // The same, writable, for copying spans; the row must be inside.
    Cell* row(int row) { return cells_.data() + static_cast<std::size_t>(row) * columns_; }

    friend bool operator==(const Screen&, const Screen&) = default;

private:
    std::size_t index(int row, int column) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
    }

    int rows_ = 0;
    int columns_ = 0;
    std::vector<Cell> cells_;
};

// The screen as text, one string per row, each cell's byte shown as its
// glyph in UTF-8 (the light shade as "░", a double corner as "╔"). Meant for
// golden comparisons in tests and for diagnostics.
std::vector<std::string> screenText(const Screen& screen);
std::vector<std::string> screenText(const Screen& screen, const Rect& area);
// The attributes as a grid, one string per row, two hex digits per cell
// ("1313131F1F...").
std::vector<std::string> attributeGrid(const Screen& screen);
std::vector<std::string> attributeGrid(const Screen& screen, const Rect& area);
// One row's bytes as they are (CP437), for comparing with DOS texts.
std::string rowBytes(const Screen& screen, int row, int left = 0, int count = -1);

}  // namespace ui
