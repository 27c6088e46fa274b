// The cell model and its text forms; CP437 at the terminal's edge.
#include <gtest/gtest.h>

#include "support/kit_print.h"
#include "ui/cp437.h"
#include "ui/screen.h"

namespace {

using ui::Cell;
using ui::Screen;

TEST(Cp437, GlyphsOfTheBytesTheScreensUse) {
    struct Case {
        std::uint8_t byte;
        char32_t glyph;
    };
    const Case cases[] = {
        {0x00, U' '},    {0x01, U'\u263A'}, {0x1B, U'\u2190'}, {0x0A, U'\u25D9'}, {0x0D, U'\u266A'},
        {0x41, U'A'},    {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9B, U'\u00A2'}, {0xB0, U'\u2591'},
        {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xC4, U'\u2500'}, {0xC7, U'\u255F'}, {0xB6, U'\u2562'},
        {0xC9, U'\u2554'}, {0xCC, U'\u2560'}, {0xB9, U'\u2563'}, {0xCD, U'\u2550'}, {0xDA, U'\u250C'},
        {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, EveryByteIsAPrintableGlyphAndMapsBack) {
    // Byte 0 is left out because it cannot map back: it shows as a space, as in the table above,
    // and 0 is also the answer for a character CP437 lacks.
    for (int b = 1; b < 256; ++b) {
        const char32_t u = ui::cp437ToUnicode(static_cast<std::uint8_t>(b));
        // The upper bound stops short of 0xA0 because byte 0xFF becomes U+00A0, which has to pass.
        EXPECT_TRUE(u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0)) << b;  // no C0, DEL or C1 control
        EXPECT_EQ(ui::unicodeToCp437(u), b) << b;
    }
    // ESC turns into an arrow glyph, so the rest of the sequence is left as plain text.
    EXPECT_EQ(ui::cp437ToUtf8("\x1B[2J\xB0"), "\u2190[2J\u2591");
    EXPECT_EQ(ui::unicodeToCp437(U'\u2603'), 0);  // no CP437 snowman
}

TEST(Screen, OutsideCellsReadBlankAndIgnoreWrites) {
    Screen s(2, 3, Cell{'x', 0x13});
    // Valid rows are 0 to 1 and columns 0 to 2, so each write misses by exactly one.
    s.set(-1, 0, Cell{'y', 1});
    s.set(2, 0, Cell{'y', 1});
    s.set(0, 3, Cell{'y', 1});
    EXPECT_EQ(s, Screen(2, 3, Cell{'x', 0x13}));
    EXPECT_EQ(s.at(5, 5), Cell{});
    // Rectangles include their last row and column: clipped to the screen, -5..0 leaves just cell
    // (0, 0), and its neighbour keeps the 'x'.
    s.fill(ui::Rect{-5, -5, 0, 0}, Cell{'z', 0x20});
    EXPECT_EQ(s.at(0, 0), (Cell{'z', 0x20}));
    EXPECT_EQ(s.at(0, 1), (Cell{'x', 0x13}));
}

// A failed comparison shows a screen as its glyphs and its attribute grid,
// a cell and a rectangle by their parts.
TEST(Screen, PrintedAsTextAndAttributes) {
    ui::Screen s(2, 3, ui::Cell{' ', 0x13});
    s.set(0, 0, ui::Cell{0xC9, 0x4F});
    s.set(1, 2, ui::Cell{'x', 0x07});
    // Attributes print as two hex digits a cell, so 4F1313 is the corner's 0x4F followed by two
    // cells of the 0x13 fill.
    EXPECT_EQ(testing::PrintToString(s),
              "2 x 3 screen, text:\n  |\u2554  |\n  |  x|\nattributes:\n  4F1313\n  131307\n");
    EXPECT_EQ(testing::PrintToString(ui::Cell{0xB0, 0x30}), "{0xB0 '\u2591' attr 0x30}");
    EXPECT_EQ(testing::PrintToString(ui::Rect{4, 15, 20, 64}), "{rows 4..20, columns 15..64}");
}

TEST(Screen, TextAndAttributeGrids) {
    Screen s(2, 4, Cell{0xB0, 0x30});
    s.set(1, 0, Cell{0xC9, 0x13});
    s.set(1, 1, Cell{'K', 0x1F});
    EXPECT_EQ(ui::screenText(s), (std::vector<std::string>{"░░░░", "╔K░░"}));
    EXPECT_EQ(ui::attributeGrid(s), (std::vector<std::string>{"30303030", "131F3030"}));
    // Row 1, columns 1 to 2 inclusive: the K and one untouched shade cell.
    EXPECT_EQ(ui::screenText(s, ui::Rect{1, 1, 1, 2}), (std::vector<std::string>{"K░"}));
    // Here the last argument is a count, and the cells come back as raw CP437, one byte each, not
    // as UTF-8.
    EXPECT_EQ(ui::rowBytes(s, 1, 0, 2), "\xC9K");
}

}  // namespace
