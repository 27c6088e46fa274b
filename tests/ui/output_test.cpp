// Output into windows: positions, centring, the cursor output with its
// scrolling, border text, joined horizontal lines, filled boxes, and bytes
// from outside shown as glyphs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/kit_fixture.h"
#include "ui/internal/kit_state.h"
#include "ui/kit.h"

namespace {

using korveld::test::KitTest;
using ui::Border;
using ui::Cell;
using ui::LineType;

class OutputTest : public KitTest {};

TEST_F(OutputTest, PositionsCountFromTheFirstInnerCell) {
    ui::openWindow(6, 8, 21, 71, Border::Double, 0x13, 0x13);
    ui::printAt(9, 5, 0x1F, "progress");
    EXPECT_EQ(bytesAt(16, 14, 8), "progress");
    EXPECT_EQ(cell(16, 14).attr, 0x1F);
    ui::openWindow(7, 9, 15, 70, Border::None, 0x13, 0x13);
    ui::printAt(0, 0, 0x13, "x");
    EXPECT_EQ(cell(7, 9).ch, 'x');
}

TEST_F(OutputTest, TextIsCutAtTheInsideAndNeverTouchesTheBorder) {
    ui::openWindow(2, 2, 4, 11, Border::Single, 0x13, 0x13);  // 8 inner columns
    ui::printAt(0, 3, 0x1F, "abcdefghij");
    EXPECT_EQ(bytesAt(3, 2, 10), "\xB3   abcde\xB3");
    ui::printAt(0, -2, 0x1F, "XYZ");  // starts left of the inside: the visible part
    EXPECT_EQ(bytesAt(3, 3, 1), "Z");
    const ui::Screen before = screen();
    ui::printAt(1, 0, 0x1F, "beyond the last inner row");
    ui::printAt(-1, 0, 0x1F, "above");
    EXPECT_EQ(screen(), before);
}

TEST_F(OutputTest, CentredText) {
    struct Case {
        int innerWidth;
        std::string text;
        int column;        // first screen column of the text
        std::string seen;  // what shows
    };
    const Case cases[] = {
        {62, "Korveld", 1 + 27, "Korveld"},    // (62 - 7) / 2 = 27
        {19, "Korveld Processor", 1 + 1, "Korveld Processor"},
        {6, "abcdefghij", 1, "cdefgh"},         // wider than the inside: the middle
        {6, "", 1, "      "},
    };
    for (const Case& c : cases) {
        ui::closeAllWindows();
        const auto w = ui::openWindow(0, 0, 2, c.innerWidth + 1, Border::Single, 0x13, 0x13);
        ui::printCentered(w, 0, 0x79, c.text);
        EXPECT_EQ(bytesAt(1, c.column, static_cast<int>(c.seen.size())), c.seen) << c.text;
    }
}

TEST_F(OutputTest, CursorOutputWrapsAndScrollsAtTheLastRow) {
    ui::openWindow(0, 0, 4, 11, Border::Single, 0x13, 0x1E);  // 3 x 10 inside
    ui::writeText("one\ntwo\nthree\n");
    EXPECT_EQ(ui::cursorRow(), 2);
    EXPECT_EQ(ui::cursorColumn(), 0);
    EXPECT_EQ(bytesAt(1, 1, 10), "two       ");
    EXPECT_EQ(bytesAt(2, 1, 10), "three     ");
    EXPECT_EQ(bytesAt(3, 1, 10), "          ");
    EXPECT_EQ(cell(3, 1).attr, 0x1E);
    ui::printFormatted("%s %d", "four", 4);
    EXPECT_EQ(bytesAt(3, 1, 10), "four 4    ");
    ui::writeText("\r4!");
    EXPECT_EQ(bytesAt(3, 1, 10), "4!ur 4    ");
    ui::writeText("\n0123456789abc");  // fills a row and goes on in the next
    EXPECT_EQ(bytesAt(1, 1, 10), "4!ur 4    ");
    EXPECT_EQ(bytesAt(2, 1, 10), "0123456789");
    EXPECT_EQ(bytesAt(3, 1, 10), "abc       ");
    EXPECT_EQ(cell(0, 0).ch, 0xDA);  // the border never scrolls
    EXPECT_EQ(cell(4, 0).ch, 0xC0);
    ui::setCursor(0, 9);
    ui::writeText("Z");
    EXPECT_EQ(cell(1, 10).ch, 'Z');
    ui::clearWindow();
    EXPECT_EQ(ui::cursorRow(), 0);
    EXPECT_EQ(bytesAt(3, 1, 10), "          ");
}

TEST_F(OutputTest, LongFormattedTextIsWrittenWhole) {
    ui::openWindow(0, 0, 24, 79, Border::None, 0x07, 0x07);
    const std::string longText(1500, 'q');
    ui::printFormatted("%s!", longText.c_str());
    EXPECT_EQ(ui::cursorRow(), 1500 / 80);
    EXPECT_EQ(cell(1500 / 80, 1500 % 80).ch, '!');
}

TEST_F(OutputTest, BorderTextAtAnOffsetStopsBeforeTheCorner) {
    ui::openWindow(6, 8, 21, 71, Border::Double, 0x13, 0x13);
    ui::borderText(ui::BorderSide::Bottom, 2, 0x1B, " F1 Help ");
    EXPECT_EQ(bytesAt(21, 10, 9), " F1 Help ");
    EXPECT_EQ(cell(21, 10).attr, 0x1B);
    EXPECT_EQ(cell(21, 9), (Cell{0xCD, 0x13}));
    ui::borderText(ui::BorderSide::Top, 60, 0x1B, "too long for the rest");
    EXPECT_EQ(bytesAt(6, 68, 4), "too\xBB");
    ui::borderText(ui::BorderSide::Top, 0, 0x1B, "[x");  // never over the left corner
    EXPECT_EQ(bytesAt(6, 8, 2), "\xC9x");
}

TEST_F(OutputTest, HorizontalLinesJoinTheBorder) {
    struct Case {
        Border border;
        LineType line;
        std::uint8_t left, middle, right;
    };
    const Case cases[] = {
        {Border::Double, LineType::Single, 0xC7, 0xC4, 0xB6},  // ╟─╢
        {Border::Double, LineType::Double, 0xCC, 0xCD, 0xB9},  // ╠═╣
        {Border::Single, LineType::Single, 0xC3, 0xC4, 0xB4},  // ├─┤
        {Border::Single, LineType::Double, 0xC6, 0xCD, 0xB5},  // ╞═╡
    };
    for (const Case& c : cases) {
        ui::closeAllWindows();
        ui::openWindow(6, 8, 21, 71, c.border, 0x13, 0x13);
        // Longer than the 62 inner columns: cut and joined.
        ui::horizontalLine(9, 0, 64, c.line, 0x13);
        EXPECT_EQ(cell(16, 8), (Cell{c.left, 0x13}));
        for (int col = 9; col <= 70; ++col) ASSERT_EQ(cell(16, col), (Cell{c.middle, 0x13})) << col;
        EXPECT_EQ(cell(16, 71), (Cell{c.right, 0x13}));
        EXPECT_EQ(cell(16, 72), (Cell{' ', 0x07}));  // nothing past the window
    }
    // A line that does not reach both sides leaves the border alone.
    ui::closeAllWindows();
    ui::openWindow(0, 0, 4, 11, Border::Double, 0x13, 0x13);
    ui::horizontalLine(1, 2, 5, LineType::Single, 0x1F);
    EXPECT_EQ(bytesAt(2, 0, 12), "\xBA  \xC4\xC4\xC4\xC4\xC4   \xBA");
    // Without a border a line is just a line.
    ui::openWindow(10, 0, 12, 9, Border::None, 0x13, 0x13);
    ui::horizontalLine(1, 0, 99, LineType::Double, 0x13);
    EXPECT_EQ(bytesAt(11, 0, 11), std::string(10, '\xCD') + " ");
}

TEST_F(OutputTest, FillBoxIsCutToTheInside) {
    ui::openWindow(2, 2, 6, 9, Border::Single, 0x13, 0x13);  // 3 x 6 inside
    ui::fillBox(1, 4, 80, 80, 0xB0, 0x30);
    EXPECT_EQ(bytesAt(4, 2, 8), "\xB3    \xB0\xB0\xB3");
    EXPECT_EQ(bytesAt(5, 2, 8), "\xB3    \xB0\xB0\xB3");
    EXPECT_EQ(bytesAt(3, 2, 8), "\xB3      \xB3");
    EXPECT_EQ(cell(5, 7).attr, 0x30);
    EXPECT_EQ(cell(6, 7).ch, 0xC4);
}

TEST_F(OutputTest, BytesFromOutsideAreGlyphs) {
    ui::openWindow(0, 0, 24, 79, Border::None, 0x07, 0x07);
    // Every byte value, control characters and ESC among them.
    for (int row = 0; row < 4; ++row) {
        std::string bytes;
        for (int c = 0; c < 64; ++c) bytes.push_back(static_cast<char>(row * 64 + c));
        ui::printAt(row, 0, 0x07, bytes);
        for (int c = 0; c < 64; ++c) ASSERT_EQ(cell(row, c).ch, row * 64 + c);
    }
    // The cursor output gives CR and LF their meaning and nothing else.
    ui::setCursor(10, 0);
    ui::writeText(std::string("\x1B[2J\a\b\t\x7F\x9B" "1m\0z", 13));
    EXPECT_EQ(bytesAt(10, 0, 13), std::string("\x1B[2J\a\b\t\x7F\x9B" "1m\0z", 13));
    EXPECT_EQ(ui::screenText(screen(), ui::Rect{10, 0, 10, 12})[0], "←[2J•◘○⌂¢1m z");
    ui::refreshScreen();
    EXPECT_EQ(backend_->shown(), screen());
}

TEST_F(OutputTest, RefreshIsBoundedButAlwaysBeforeAWait) {
    ui::openWindow(0, 0, 24, 79, Border::None, 0x07, 0x07);
    ui::refreshScreen();
    const int flushes = backend_->flushes();
    for (int i = 0; i < 500; ++i) ui::printFormatted("line %d\n", i);
    // A busy run writes far more often than the screen is refreshed.
    EXPECT_LT(backend_->flushes() - flushes, 500);
    backend_->queueKey(ui::key::kEnter);
    EXPECT_EQ(ui::readKey(), ui::key::kEnter);
    EXPECT_EQ(backend_->shown(), screen());
}

}  // namespace

namespace {

// A change that comes within the bounded refresh's interval of the last
// refresh is kept pending, never dropped: the next drawing or the next
// followResize once the interval has passed draws it (a trailing refresh),
// and drawNow draws it at once. With nothing pending, neither draws.
TEST_F(OutputTest, ARefreshKeptBackByTheBoundIsDrawnLater) {
    const auto window = ui::openWindow(2, 2, 10, 40, Border::Single, 0x1F, 0x1F);
    ui::refreshScreen();
    const int before = backend_->flushes();
    ui::printAt(window, 0, 0, 0x1F, "first");
    EXPECT_EQ(backend_->flushes(), before);  // within the interval
    EXPECT_NE(ui::rowBytes(backend_->shown(), 3, 3, 5), "first");
    std::this_thread::sleep_for(ui::internal::kRefreshInterval + std::chrono::milliseconds(5));
    EXPECT_TRUE(ui::refreshDue());
    ui::followResize();  // where a program that reads no keys yields
    EXPECT_EQ(ui::rowBytes(backend_->shown(), 3, 3, 5), "first");
    const int drawn = backend_->flushes();
    ui::followResize();  // nothing pending: nothing drawn
    EXPECT_EQ(backend_->flushes(), drawn);

    ui::printAt(window, 1, 0, 0x1F, "second");
    EXPECT_FALSE(ui::refreshDue());
    EXPECT_NE(ui::rowBytes(backend_->shown(), 4, 3, 6), "second");
    ui::drawNow();  // before long work
    EXPECT_EQ(ui::rowBytes(backend_->shown(), 4, 3, 6), "second");
    EXPECT_EQ(backend_->flushes(), drawn + 1);
    ui::drawNow();
    EXPECT_EQ(backend_->flushes(), drawn + 1);

    // Inside a hold, drawNow waits for the hold's end: no half drawing.
    {
        const ui::RefreshHold hold;
        ui::printAt(window, 2, 0, 0x1F, "held");
        ui::drawNow();
        EXPECT_NE(ui::rowBytes(backend_->shown(), 5, 3, 4), "held");
    }
    ui::drawNow();
    EXPECT_EQ(ui::rowBytes(backend_->shown(), 5, 3, 4), "held");
}

}  // namespace
