// The window stack: open, close, activate, shadows, slide, the growing
// effect, and the rule that every operation on a failed handle does nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "ui/kit.h"
#include "support/kit_fixture.h"

namespace {

using korveld::test::KitTest;
using ui::Border;
using ui::Cell;
using ui::kNoWindow;

class WindowTest : public KitTest {};

TEST_F(WindowTest, OpenDrawsBorderAndClearedInside) {
    const auto w = ui::openWindow(2, 10, 5, 20, Border::Double, 0x13, 0x1F);
    ASSERT_NE(w, kNoWindow);
    EXPECT_EQ(ui::activeWindow(), w);
    EXPECT_EQ(ui::screenText(screen(), ui::Rect{2, 10, 5, 20}),
              (std::vector<std::string>{"╔═════════╗", "║         ║", "║         ║", "╚═════════╝"}));
    EXPECT_EQ(cell(2, 10).attr, 0x13);
    EXPECT_EQ(cell(3, 11), (Cell{' ', 0x1F}));
    EXPECT_EQ(ui::windowRows(w), 2);
    EXPECT_EQ(ui::windowColumns(w), 9);
    const auto s = ui::openWindow(7, 0, 9, 3, Border::Single, 0x70, 0x70);
    EXPECT_EQ(ui::screenText(screen(), ui::Rect{7, 0, 9, 3}),
              (std::vector<std::string>{"┌──┐", "│  │", "└──┘"}));
    EXPECT_NE(s, w);
}

TEST_F(WindowTest, OpensThatCannotFitFail) {
    const ui::Rect bad[] = {
        {-1, 0, 5, 5}, {0, -1, 5, 5}, {0, 0, 25, 5}, {0, 0, 5, 80}, {5, 5, 4, 10}, {5, 10, 8, 9},
        {5, 5, 6, 10},  // two rows cannot hold a border
    };
    for (const ui::Rect& r : bad) {
        EXPECT_EQ(ui::openWindow(r.top, r.left, r.bottom, r.right, Border::Single, 0x07, 0x07), kNoWindow)
            << r.top << "," << r.left << "," << r.bottom << "," << r.right;
        EXPECT_EQ(ui::openWindowCopy(r.top, r.left, r.bottom, r.right, Border::Single, 0x07, 0x07), kNoWindow);
    }
    EXPECT_NE(ui::openWindow(0, 0, 0, 0, Border::None, 0x07, 0x07), kNoWindow);  // one cell, no border
    EXPECT_NE(ui::openWindow(0, 0, 24, 79, Border::Double, 0x07, 0x07), kNoWindow);
}

TEST_F(WindowTest, EveryOperationOnAFailedOrClosedHandleDoesNothing) {
    const auto w = ui::openWindow(3, 3, 10, 30, Border::Single, 0x13, 0x13);
    ui::printAt(0, 0, 0x13, "active text");
    const auto closed = ui::openWindow(12, 3, 14, 30, Border::Single, 0x13, 0x13);
    ui::closeWindow(closed);
    ASSERT_EQ(ui::activeWindow(), w);
    const ui::Screen before = screen();
    using Op = std::function<int(ui::WindowHandle)>;
    const Op ops[] = {
        [](auto h) { return ui::activateWindow(h); },
        [](auto h) { return ui::clearWindow(h); },
        [](auto h) { return ui::printAt(h, 0, 0, 0x4F, "x"); },
        [](auto h) { return ui::printCentered(h, 0, 0x4F, "x"); },
        [](auto h) { return ui::setShadow(h, 0x08); },
        [](auto h) { return ui::shadowOff(h); },
        [](auto h) { return ui::borderText(h, ui::BorderSide::Top, 2, 0x4F, "x"); },
        [](auto h) { return ui::closeWindow(h); },
    };
    for (const auto handle : {kNoWindow, closed, ui::WindowHandle{999}}) {
        for (const Op& op : ops) {
            EXPECT_EQ(op(handle), -1) << handle;
            EXPECT_EQ(screen(), before);
            EXPECT_EQ(ui::activeWindow(), w);
        }
        EXPECT_FALSE(ui::windowOpen(handle));
        EXPECT_EQ(ui::windowRows(handle), 0);
    }
}

TEST_F(WindowTest, WithoutAnActiveWindowTheActiveOperationsDoNothing) {
    const ui::Screen before = screen();
    EXPECT_EQ(ui::activeWindow(), kNoWindow);
    EXPECT_EQ(ui::printAt(0, 0, 0x4F, "x"), -1);
    EXPECT_EQ(ui::writeText("x"), -1);
    EXPECT_EQ(ui::printFormatted("%d", 1), -1);
    EXPECT_EQ(ui::horizontalLine(0, 0, 5, ui::LineType::Single, 0x4F), -1);
    EXPECT_EQ(ui::fillBox(0, 0, 5, 5, 'x', 0x4F), -1);
    EXPECT_EQ(ui::slideWindow(0, 0), -1);
    EXPECT_EQ(ui::setShadow(0x08), -1);
    EXPECT_EQ(ui::closeWindow(), -1);
    EXPECT_EQ(screen(), before);
}

TEST_F(WindowTest, ClosingAnyWindowBringsBackWhatLayUnderIt) {
    restartWith(korveld::test::userScreen());
    const ui::Screen user = screen();
    const auto a = ui::openWindow(2, 2, 12, 40, Border::Double, 0x13, 0x13);
    ui::fillBox(0, 0, 99, 99, 'a', 0x13);
    const auto b = ui::openWindow(6, 20, 16, 60, Border::Single, 0x4F, 0x4F);
    ui::setShadow(0x08);
    ui::printAt(0, 0, 0x4F, "window b");
    const ui::Screen withAandB = screen();
    const auto c = ui::openWindow(10, 30, 20, 70, Border::None, 0x70, 0x70);
    ui::printAt(0, 0, 0x70, "window c");
    const ui::Screen all = screen();

    ui::closeWindow(c);  // the top one
    EXPECT_EQ(screen(), withAandB);
    EXPECT_EQ(ui::activeWindow(), b);
    ui::activateWindow(c);  // gone: nothing
    EXPECT_EQ(screen(), withAandB);

    // A window in the middle: what lay under it and over it stays right.
    const auto c2 = ui::openWindow(10, 30, 20, 70, Border::None, 0x70, 0x70);
    ui::printAt(0, 0, 0x70, "window c");
    EXPECT_EQ(screen(), all);
    ui::closeWindow(b);
    EXPECT_EQ(cell(6, 20), (Cell{'a', 0x13}));       // a's inside under b's corner
    EXPECT_EQ(cell(14, 25), user.at(14, 25));         // the user's screen under b's lower part
    EXPECT_EQ(bytesAt(10, 30, 8), "window c");        // c still on top
    EXPECT_EQ(ui::activeWindow(), c2);

    ui::closeAllWindows();
    EXPECT_EQ(screen(), user);
    EXPECT_EQ(ui::activeWindow(), kNoWindow);
    ui::refreshScreen();
    EXPECT_EQ(backend_->shown(), user);
    (void)a;
}

TEST_F(WindowTest, ActivateBringsAWindowToTheFrontAndDrawsItAgain) {
    const auto lower = ui::openWindow(2, 2, 10, 30, Border::Single, 0x13, 0x13);
    ui::printAt(1, 1, 0x13, "lower");
    const auto upper = ui::openWindow(0, 0, 24, 79, Border::None, 0x0F, 0x0F);
    EXPECT_EQ(cell(3, 4), (Cell{' ', 0x0F}));
    EXPECT_EQ(ui::activateWindow(lower), 0);
    EXPECT_EQ(ui::activeWindow(), lower);
    EXPECT_EQ(bytesAt(4, 4, 5), "lower");
    EXPECT_EQ(cell(2, 2).ch, 0xDA);
    EXPECT_EQ(cell(0, 0), (Cell{' ', 0x0F}));  // the rest is still the upper window
    ui::printAt(2, 1, 0x13, "more");           // output goes to the active window
    EXPECT_EQ(bytesAt(5, 4, 4), "more");
    ui::closeWindow(upper);
    EXPECT_EQ(bytesAt(4, 4, 5), "lower");
}

// The processor brings its main panel to the front for the progress line and
// sends it back at once; a bounded refresh that fell in between showed the
// panel over the activity lines until the next one. Held, the terminal sees
// only the end.
TEST_F(WindowTest, HeldRefreshShowsOnlyWhereTheDrawingEnded) {
    const auto panel = ui::openWindow(5, 5, 15, 40, Border::Double, 0x13, 0x13);
    const auto activity = ui::openWindow(6, 6, 10, 39, Border::None, 0x13, 0x13);
    ui::writeText("TEST0001.TIC");
    ui::refreshScreen();
    {
        const ui::RefreshHold hold;
        // Long past the refresh interval: without the hold, the activation
        // below would reach the terminal.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        ui::activateWindow(panel);
        ui::printAt(6, 2, 0x1F, "[ Processed 1 of 1 ]");
        EXPECT_EQ(ui::rowBytes(backend_->shown(), 12, 8, 20), std::string(20, ' '));
        ui::activateWindow(activity);
    }
    EXPECT_EQ(backend_->shown(), screen());
    EXPECT_EQ(ui::rowBytes(backend_->shown(), 6, 6, 12), "TEST0001.TIC");
    EXPECT_EQ(ui::rowBytes(backend_->shown(), 12, 8, 20), "[ Processed 1 of 1 ]");
}

TEST_F(WindowTest, ExtendedOpenStartsAsACopyOfTheScreen) {
    restartWith(korveld::test::userScreen());
    const ui::Screen user = screen();
    const auto copy = ui::openWindowCopy(0, 0, 24, 79, Border::None, 0x07, 0x07);
    ASSERT_NE(copy, kNoWindow);
    EXPECT_EQ(screen(), user);
    // Covered and shown again, it still holds the copy.
    const auto desk = ui::openWindow(0, 0, 24, 79, Border::None, 0x33, 0x33);
    EXPECT_EQ(cell(5, 5), (Cell{' ', 0x33}));
    ui::activateWindow(copy);
    EXPECT_EQ(screen(), user);
    // With a border, the inside keeps the copy and the border is drawn.
    ui::activateWindow(desk);
    ui::fillBox(0, 0, 24, 79, 0xB0, 0x30);
    const auto framed = ui::openWindowCopy(5, 5, 9, 20, Border::Double, 0x13, 0x13, 5, 16);
    EXPECT_EQ(cell(5, 5), (Cell{0xC9, 0x13}));
    EXPECT_EQ(cell(6, 6), (Cell{0xB0, 0x30}));
    ui::clearWindow(framed);
    EXPECT_EQ(cell(6, 6), (Cell{' ', 0x13}));
}

TEST_F(WindowTest, ShadowDarkensBesideAndBelowAndGoesAway) {
    ui::openWindow(0, 0, 24, 79, Border::None, 0x30, 0x30);
    ui::fillBox(0, 0, 24, 79, 0xB0, 0x30);
    const ui::Screen desk = screen();
    const auto box = ui::openWindow(1, 29, 3, 49, Border::Single, 0x7F, 0x79);
    const ui::Screen plain = screen();
    ui::setShadow(0x08);
    // Two columns right (rows 2 to 4), one row below (columns 31 to 51).
    for (int r = 0; r <= 5; ++r)
        for (int c = 27; c <= 53; ++c) {
            const bool shade = (r >= 2 && r <= 4 && (c == 50 || c == 51)) || (r == 4 && c >= 31 && c <= 51);
            const bool inBox = r >= 1 && r <= 3 && c >= 29 && c <= 49;
            if (inBox) continue;
            EXPECT_EQ(cell(r, c), (Cell{0xB0, static_cast<ui::Attribute>(shade ? 0x08 : 0x30)})) << r << "," << c;
        }
    ui::shadowOff();
    EXPECT_EQ(screen(), plain);
    ui::setShadow(box, 0x08);
    ui::closeWindow(box);
    EXPECT_EQ(screen(), desk);
}

TEST_F(WindowTest, SlideMovesOneRowAStepTopEdgeFirst) {
    backend_->setEffects(true);
    ui::openWindow(0, 0, 24, 79, Border::None, 0x30, 0x30);
    ui::fillBox(0, 0, 24, 79, 0xB0, 0x30);
    const auto box = ui::openWindow(20, 29, 22, 49, Border::Single, 0x7F, 0x79, true);
    ui::printCentered(0, 0x79, "Korveld Processor");
    const std::size_t before = backend_->frames().size();
    ASSERT_EQ(ui::slideWindow(1, 29), 0);
    EXPECT_EQ(ui::windowRect(box), (ui::Rect{1, 29, 3, 49}));
    // Each shown step has the box's top edge one row higher than the last.
    std::vector<int> tops;
    for (std::size_t i = before; i < backend_->frames().size(); ++i) {
        const ui::Screen& f = backend_->frames()[i];
        for (int r = 0; r < 25; ++r)
            if (f.at(r, 29).ch == 0xDA) {
                if (tops.empty() || tops.back() != r) tops.push_back(r);
                break;
            }
    }
    ASSERT_FALSE(tops.empty());
    EXPECT_EQ(tops.front(), 20);
    EXPECT_EQ(tops.back(), 1);
    for (std::size_t i = 1; i < tops.size(); ++i) EXPECT_EQ(tops[i], tops[i - 1] - 1);
    // Where the box was, the desktop shows again.
    EXPECT_EQ(cell(21, 35), (Cell{0xB0, 0x30}));
    EXPECT_EQ(bytesAt(2, 31, 17), "Korveld Processor");
    EXPECT_EQ(ui::slideWindow(23, 29), -1);  // would leave the screen
}

TEST_F(WindowTest, GrowingEffectEndsInTheSameScreenAndShrinksOnClose) {
    ui::openWindow(0, 0, 24, 79, Border::None, 0x30, 0x30);
    const ui::Screen desk = screen();
    const auto plain = ui::openWindow(5, 10, 15, 60, Border::Single, 0x7F, 0x79, false);
    const ui::Screen expected = screen();
    ui::closeWindow(plain);

    backend_->setEffects(true);
    const std::size_t before = backend_->frames().size();
    const auto grown = ui::openWindow(5, 10, 15, 60, Border::Single, 0x7F, 0x79, true);
    EXPECT_EQ(screen(), expected);
    const std::size_t opened = backend_->frames().size();
    EXPECT_GT(opened - before, 2u);  // steps were shown
    // The first step is a small box in the middle.
    const ui::Screen& first = backend_->frames()[before];
    EXPECT_EQ(first.at(5, 10).attr, 0x30);
    EXPECT_EQ(first.at(10, 35).attr, 0x79);
    ui::closeWindow(grown);
    EXPECT_GT(backend_->frames().size() - opened, 2u);
    EXPECT_EQ(screen(), desk);
    ui::refreshScreen();
    EXPECT_EQ(backend_->shown(), desk);
}

TEST_F(WindowTest, HandlesAreNotReusedAtOnce) {
    const auto a = ui::openWindow(0, 0, 2, 2, Border::Single, 0x07, 0x07);
    ui::closeWindow(a);
    const auto b = ui::openWindow(0, 0, 2, 2, Border::Single, 0x07, 0x07);
    EXPECT_NE(a, b);
    EXPECT_EQ(ui::closeWindow(a), -1);
    EXPECT_TRUE(ui::windowOpen(b));
}

TEST_F(WindowTest, SmallerAndResizedTerminalsNeverBreakTheModel) {
    const auto w = ui::openWindow(20, 60, 24, 79, Border::Double, 0x13, 0x13);
    ASSERT_NE(w, kNoWindow);
    ui::printAt(0, 0, 0x13, "far corner");
    backend_->resize(10, 40);  // the terminal shrank below the least model
    ui::refreshScreen();
    EXPECT_EQ(screen().rows(), ui::kLeastRows);  // the model is never smaller than 80 x 24
    EXPECT_EQ(screen().columns(), ui::kLeastColumns);
    EXPECT_EQ(backend_->shown().rows(), 10);
    EXPECT_EQ(backend_->shown().at(9, 39), ui::kitScreen().at(9, 39));
    // The window that reached row 24 was moved up onto the screen, whole.
    EXPECT_EQ(ui::windowRect(w), (ui::Rect{19, 60, 23, 79}));
    EXPECT_EQ(bytesAt(20, 61, 10), "far corner");
}

}  // namespace
