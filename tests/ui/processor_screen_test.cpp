// The processor's screen built with the kit, on 25 and 50 rows: the layout
// the processor relies on, the activity output, the progress line on the
// divider, and the screen standing again after a child program.
#include <gtest/gtest.h>

#include <string>

#include "ui/kit.h"
#include "kit_fixture.h"

namespace {

using korveld::test::KitTest;
using ui::Border;
using ui::Cell;
using ui::WindowHandle;

// The processor's windows, built in the order and with the values the
// processor uses (a copy for the test; the processor has its own).
struct ProcessorScreen {
    WindowHandle spawn, desktop, status, title, mainPanel, activity, lower;
};

constexpr const char* kTitle = "Korveld Processor";
constexpr const char* kNotice = "Korveld 1.0 - FidoNet file echo processor";

ProcessorScreen buildProcessorScreen() {
    ProcessorScreen s{};
    const int last = ui::screenRows() - 1, width = ui::screenColumns();
    s.spawn = ui::openWindow(0, 0, last, width - 1, Border::None, 0x0F, 0x0F);
    s.desktop = ui::openWindow(0, 0, last, width - 1, Border::None, 0x00, 0x33);
    ui::fillBox(0, 0, last - 1, 79, 176, 0x30);
    s.status = ui::openWindowCopy(last - 1, 0, last, 79, Border::None, 0x11, 0x11, 2, 80);
    ui::clearWindow(s.status);
    ui::printCentered(1, 0x1B, kNotice);
    const int n = 17, left = (80 - n) / 2 - 2, right = (80 - n) / 2 + n + 1;
    s.title = ui::openWindow(20, left, 22, right, Border::Single, 0x7F, 0x79, true);
    ui::setShadow(0x08);
    ui::printCentered(0, 0x79, kTitle);
    ui::shadowOff();
    ui::slideWindow(1, left);
    ui::setShadow(0x08);
    s.mainPanel = ui::openWindow(6, 8, 21, 71, Border::Double, 0x13, 0x13);
    ui::horizontalLine(9, 0, 64, ui::LineType::Double, 0x13);
    s.activity = ui::openWindow(7, 9, 15, 70, Border::None, 0x13, 0x13);
    s.lower = ui::openWindow(17, 9, 20, 70, Border::None, 0x13, 0x13);
    ui::activateWindow(s.activity);
    return s;
}

// The 25-row screen as it stands after the build.
const char* const kGolden25[] = {
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░┌───────────────────┐░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░│ Korveld Processor │░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░└───────────────────┘░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░╔══════════════════════════════════════════════════════════════╗░░░░░░░░",
    "░░░░░░░░║                                                              ║░░░░░░░░",
    "░░░░░░░░║                                                              ║░░░░░░░░",
    "░░░░░░░░║                                                              ║░░░░░░░░",
    "░░░░░░░░║                                                              ║░░░░░░░░",
    "░░░░░░░░║                                                              ║░░░░░░░░",
    "░░░░░░░░║                                                              ║░░░░░░░░",
    "░░░░░░░░║                                                              ║░░░░░░░░",
    "░░░░░░░░║                                                              ║░░░░░░░░",
    "░░░░░░░░║                                                              ║░░░░░░░░",
    "░░░░░░░░╠══════════════════════════════════════════════════════════════╣░░░░░░░░",
    "░░░░░░░░║                                                              ║░░░░░░░░",
    "░░░░░░░░║                                                              ║░░░░░░░░",
    "░░░░░░░░║                                                              ║░░░░░░░░",
    "░░░░░░░░║                                                              ║░░░░░░░░",
    "░░░░░░░░╚══════════════════════════════════════════════════════════════╝░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "                                                                                ",
    "                   Korveld 1.0 - FidoNet file echo processor                    ",
};

class ProcessorScreenTest : public KitTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        rows_ = GetParam();
        startKit();
    }
};

TEST_P(ProcessorScreenTest, Layout) {
    const ProcessorScreen s = buildProcessorScreen();
    const int last = rows_ - 1;
    EXPECT_EQ(ui::screenRows(), rows_);
    EXPECT_EQ(ui::activeWindow(), s.activity);

    // The shade over the desktop down to the row above the status line.
    for (int r = 0; r <= last - 2; ++r) {
        EXPECT_EQ(cell(r, 0), (Cell{176, 0x30})) << r;
        EXPECT_EQ(cell(r, 79), (Cell{176, 0x30})) << r;
    }
    // The status line: a blank blue row, then the notice centred in bright cyan.
    for (int c = 0; c < 80; ++c) EXPECT_EQ(cell(last - 1, c), (Cell{' ', 0x11})) << c;
    const std::string notice = kNotice;
    const int noticeColumn = (80 - static_cast<int>(notice.size())) / 2;
    EXPECT_EQ(bytesAt(last, noticeColumn, static_cast<int>(notice.size())), notice);
    EXPECT_EQ(cell(last, noticeColumn).attr, 0x1B);
    EXPECT_EQ(cell(last, 0), (Cell{' ', 0x11}));

    // The title box ended at rows 1 to 3, columns 29 to 49, with its shadow.
    EXPECT_EQ(ui::windowRect(s.title), (ui::Rect{1, 29, 3, 49}));
    EXPECT_EQ(cell(1, 29), (Cell{0xDA, 0x7F}));
    EXPECT_EQ(cell(3, 49), (Cell{0xD9, 0x7F}));
    EXPECT_EQ(bytesAt(2, 30, 19), " Korveld Processor ");
    for (int c = 30; c <= 48; ++c) EXPECT_EQ(cell(2, c).attr, 0x79) << c;
    EXPECT_EQ(cell(2, 50), (Cell{176, 0x08}));
    EXPECT_EQ(cell(4, 31), (Cell{176, 0x08}));
    EXPECT_EQ(cell(4, 30), (Cell{176, 0x30}));
    EXPECT_EQ(cell(1, 50), (Cell{176, 0x30}));
    // Where it opened, the desktop shows again.
    EXPECT_EQ(cell(22, 35), (Cell{176, 0x30}));

    // The main panel and its divider on screen row 16, joined to the border.
    EXPECT_EQ(cell(6, 8), (Cell{0xC9, 0x13}));
    EXPECT_EQ(cell(21, 71), (Cell{0xBC, 0x13}));
    EXPECT_EQ(cell(16, 8), (Cell{0xCC, 0x13}));
    EXPECT_EQ(cell(16, 40), (Cell{0xCD, 0x13}));
    EXPECT_EQ(cell(16, 71), (Cell{0xB9, 0x13}));
    EXPECT_EQ(ui::windowRect(s.activity), (ui::Rect{7, 9, 15, 70}));
    EXPECT_EQ(ui::windowRect(s.lower), (ui::Rect{17, 9, 20, 70}));

    if (rows_ == 25) {
        const std::vector<std::string> golden(std::begin(kGolden25), std::end(kGolden25));
        EXPECT_EQ(ui::screenText(screen()), golden);
    } else {
        // On 50 rows the status line moves down; the rest stays in place.
        EXPECT_EQ(cell(23, 0), (Cell{176, 0x30}));
        EXPECT_EQ(cell(24, 0), (Cell{176, 0x30}));
        EXPECT_EQ(cell(47, 0), (Cell{176, 0x30}));
        EXPECT_EQ(cell(48, 0), (Cell{' ', 0x11}));
    }
}

TEST_P(ProcessorScreenTest, ActivityScrollsAndProgressStandsOnTheDivider) {
    const ProcessorScreen s = buildProcessorScreen();
    for (int i = 1; i <= 12; ++i) ui::printFormatted("TEST%04d.TIC  file %d\n", i, i);
    // Nine rows: the output of the last row scrolled the first ones away.
    EXPECT_EQ(bytesAt(7, 9, 13), "TEST0005.TIC ");
    EXPECT_EQ(bytesAt(14, 9, 13), "TEST0012.TIC ");
    EXPECT_EQ(bytesAt(15, 9, 13), std::string(13, ' '));
    EXPECT_EQ(cell(6, 9).ch, 0xCD);  // the border above is untouched
    EXPECT_EQ(cell(16, 9).ch, 0xCD);

    ui::activateWindow(s.mainPanel);
    ui::printAt(9, 5, 0x1F, " 3 of 12 ");
    ui::activateWindow(s.activity);
    EXPECT_EQ(cell(16, 13), (Cell{0xCD, 0x13}));
    EXPECT_EQ(bytesAt(16, 14, 9), " 3 of 12 ");
    EXPECT_EQ(cell(16, 14).attr, 0x1F);
    EXPECT_EQ(cell(16, 23), (Cell{0xCD, 0x13}));
    // The activity window's output was not lost by the main panel's redraw.
    EXPECT_EQ(bytesAt(14, 9, 13), "TEST0012.TIC ");
    EXPECT_EQ(ui::activeWindow(), s.activity);
}

TEST_P(ProcessorScreenTest, StandsAgainAfterAChildProgram) {
    const ProcessorScreen s = buildProcessorScreen();
    ui::writeText("before the archiver\n");
    ui::activateWindow(s.mainPanel);
    ui::printAt(9, 5, 0x1F, " 1 of 2 ");
    ui::activateWindow(s.activity);
    const ui::Screen built = screen();

    ui::activateWindow(s.spawn);
    EXPECT_EQ(cell(10, 40), (Cell{' ', 0x0F}));
    ui::suspendKit();
    EXPECT_TRUE(backend_->suspended());
    EXPECT_TRUE(ui::kitSuspended());
    ui::resumeKit();
    EXPECT_FALSE(backend_->suspended());
    for (const WindowHandle w : {s.desktop, s.title, s.lower, s.status, s.mainPanel, s.activity})
        ui::activateWindow(w);
    ui::flushKeys();
    EXPECT_EQ(screen(), built);
    EXPECT_EQ(ui::activeWindow(), s.activity);
    ui::refreshScreen();
    EXPECT_EQ(backend_->shown(), built);
}

TEST_P(ProcessorScreenTest, ClosingAllGivesTheUsersScreenBack) {
    const ui::Screen user = korveld::test::userScreen(rows_);
    restartWith(user);
    buildProcessorScreen();
    ui::closeAllWindows();
    EXPECT_EQ(screen(), user);
    ui::refreshScreen();
    EXPECT_EQ(backend_->shown(), user);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProcessorScreenTest, ::testing::Values(25, 50));

}  // namespace
