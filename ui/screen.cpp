/*
 * Builds and fills the grid of cells, kept row after row in one vector, and turns it into strings.
 * Filling clips its rectangle to the grid. The reading functions go through Screen::at instead, so
 * positions outside come out as blanks and each row keeps the width asked for. The whole-screen
 * forms hand a full rectangle to the area forms.
 */
#include "ui/screen.h"

#include <algorithm>
#include <cstdio>

#include "ui/cp437.h"

namespace ui {

Screen::Screen(int rows, int columns, Cell fill)
    : rows_(std::max(rows, 0)),
      columns_(std::max(columns, 0)),
      cells_(static_cast<std::size_t>(rows_) * columns_, fill) {}

void Screen::fill(const Rect& area, Cell cell) {
    const int top = std::max(area.top, 0), bottom = std::min(area.bottom, rows_ - 1);
    const int left = std::max(area.left, 0), right = std::min(area.right, columns_ - 1);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) cells_[static_cast<std::size_t>(r) * columns_ + c] = cell;
}

std::vector<std::string> screenText(const Screen& screen) {
    return screenText(screen, Rect{0, 0, screen.rows() - 1, screen.columns() - 1});
}

std::vector<std::string> screenText(const Screen& screen, const Rect& area) {
    std::vector<std::string> lines;
    for (int r = area.top; r <= area.bottom; ++r) {
        std::string line;
        for (int c = area.left; c <= area.right; ++c) appendUtf8(line, screen.at(r, c).ch);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> attributeGrid(const Screen& screen) {
    return attributeGrid(screen, Rect{0, 0, screen.rows() - 1, screen.columns() - 1});
}

std::vector<std::string> attributeGrid(const Screen& screen, const Rect& area) {
    std::vector<std::string> lines;
    for (int r = area.top; r <= area.bottom; ++r) {
        std::string line;
        for (int c = area.left; c <= area.right; ++c) {
            // Two hex digits and the terminating zero; an attribute is one byte, so two digits
            // suffice.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", screen.at(r, c).attr);
            line += hex;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string rowBytes(const Screen& screen, int row, int left, int count) {
    // A negative count means up to the right edge: from column 10 of 80, 70 bytes.
    if (count < 0) count = screen.columns() - left;
    std::string bytes;
    for (int c = left; c < left + count; ++c) bytes.push_back(static_cast<char>(screen.at(row, c).ch));
    return bytes;
}

}  // namespace ui
