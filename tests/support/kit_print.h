#pragma once
// How GoogleTest prints the kit's cells, rectangles and screens when a
// comparison fails: the glyphs and the attribute grid, not a dump of bytes.
// Included by every fixture that compares screens.

#include <ostream>

#include "ui/screen.h"

namespace ui {

void PrintTo(const Cell& cell, std::ostream* out);
void PrintTo(const Rect& rect, std::ostream* out);
void PrintTo(const Screen& screen, std::ostream* out);

}  // namespace ui
