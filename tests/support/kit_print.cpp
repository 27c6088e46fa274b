/*
 * Writes a cell, a rectangle or a screen to a stream as text a person can compare, with screenText
 * supplying the glyphs and attributeGrid the colours.
 */
#include "support/kit_print.h"

#include <cstdio>

namespace ui {

void PrintTo(const Cell& cell, std::ostream* out) {
    char text[48];
    // screenText takes a whole screen, so the cell is put on a screen of one cell to get its
    // glyph.
    std::snprintf(text, sizeof text, "{0x%02X '%s' attr 0x%02X}", cell.ch,
                  screenText(Screen(1, 1, cell))[0].c_str(), cell.attr);
    *out << text;
}

void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "{rows " << rect.top << ".." << rect.bottom << ", columns " << rect.left << ".." << rect.right << "}";
}

void PrintTo(const Screen& screen, std::ostream* out) {
    *out << screen.rows() << " x " << screen.columns() << " screen, text:\n";
    for (const std::string& row : screenText(screen)) *out << "  |" << row << "|\n";
    *out << "attributes:\n";
    for (const std::string& row : attributeGrid(screen)) *out << "  " << row << "\n";
}

}  // namespace ui
