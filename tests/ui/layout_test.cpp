// The model at the terminal's size, a resize laid out again, the notice of a
// terminal too small, the selected item a display without colours shows,
// and what the kit asks of the input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "msgbase/message_base.h"
#include "support/kit_fixture.h"
#include "ui/kit.h"
#include "ui/menu.h"
#include "ui/pushbutton.h"
#include "support/kit_print.h"
#include "ui/test_backend.h"

namespace {

namespace key = ui::key;
using ui::Border;
using ui::Rect;

// The whole display as text, for finding a notice.
std::string shownText(const ui::TestBackend& b) {
    std::string all;
    for (const std::string& row : ui::screenText(b.shown())) all += row + "\n";
    return all;
}

// A test backend that notes, at each key read, what the display showed and
// which item was selected.
class WatchingBackend : public ui::TestBackend {
public:
    using TestBackend::TestBackend;
    ui::KeyCode readKey(int timeoutMs) override {
        seen.push_back(shownText(*this));
        if (log != nullptr) log->push_back(seen.back());
        selections.push_back(selection());
        return TestBackend::readKey(timeoutMs);
    }
    std::vector<std::string> seen;
    std::vector<Rect> selections;
    std::vector<std::string>* log = nullptr;  // what was seen, kept past the backend's end
};

// The kit with the project's message base as its source of texts, as the
// programs plug it in.
class Layout : public ::testing::Test {
protected:
    void SetUp() override { korveld::test::useProjectBase(); }
    WatchingBackend* start(int rows, int columns, const ui::KitOptions& options = {}, std::string* error = nullptr) {
        auto owned = std::make_unique<WatchingBackend>(rows, columns);
        backend_ = owned.get();
        started_ = ui::kitStart("TEST.HLP", options, std::move(owned), error);
        return backend_;
    }
    ui::Kit kit_;  // the test's own: its layout hook and texts end with it
    WatchingBackend* backend_ = nullptr;
    int started_ = -1;
};

TEST_F(Layout, TheModelIsTheTerminalsSizeAndNeverBelow80x24) {
    struct Case {
        int rows, columns, modelRows, modelColumns;
    };
    const Case cases[] = {
        {24, 80, 24, 80}, {25, 80, 25, 80}, {50, 80, 50, 80}, {43, 132, 43, 132}, {20, 60, 24, 80}, {30, 70, 30, 80},
    };
    for (const Case& c : cases) {
        start(c.rows, c.columns);
        ASSERT_EQ(started_, 0);
        EXPECT_EQ(ui::screenRows(), c.modelRows) << c.rows << "x" << c.columns;
        EXPECT_EQ(ui::screenColumns(), c.modelColumns) << c.rows << "x" << c.columns;
        ui::kitEnd();
    }
}

// The 80x24 case: a status line placed at H - 1 is on the last row
// the terminal has, and a resize moves it with its window's border texts.
TEST_F(Layout, AResizeLaysTheScreenOutAgainThroughTheHook) {
    start(24, 80);
    const int last = ui::screenRows() - 1;
    const auto frame = ui::openWindow(0, 0, last - 1, 79, Border::Double, 0x13, 0x1F);
    ui::borderText(ui::BorderSide::Bottom, 2, 0x1B, " F1 help ");
    ui::printAt(0, 0, 0x1F, "first row of the frame");
    ui::horizontalLine(2, 0, 78, ui::LineType::Single, 0x13);
    const auto status = ui::openWindow(last, 0, last, 79, Border::None, 0x11, 0x11);
    ui::printCentered(0, 0x1B, "notice line");
    const auto fixed = ui::openWindow(6, 8, 21, 71, Border::Double, 0x13, 0x13);
    EXPECT_EQ(ui::rowBytes(ui::kitScreen(), 23, 34, 11), "notice line");
    int hookCalls = 0;
    ui::setLayoutHook([&] {
        ++hookCalls;
        const int l = ui::screenRows() - 1, r = ui::screenColumns() - 1;
        ui::placeWindow(frame, 0, 0, l - 1, r);
        ui::horizontalLine(frame, 2, 0, r - 1, ui::LineType::Single, 0x13);
        ui::placeWindow(status, l, 0, l, 79);
    });

    backend_->queueResize(40, 100);
    backend_->queueKey(key::kEnter);
    EXPECT_EQ(ui::readKey(), key::kEnter);
    EXPECT_EQ(hookCalls, 1);
    const ui::Screen& s = ui::kitScreen();
    ASSERT_EQ(s.rows(), 40);
    ASSERT_EQ(s.columns(), 100);
    EXPECT_EQ(ui::rowBytes(s, 39, 34, 11), "notice line");     // the status line moved
    EXPECT_EQ(ui::rowBytes(s, 38, 2, 9), " F1 help ");         // the frame's hints with its border
    EXPECT_EQ(ui::rowBytes(s, 1, 1, 22), "first row of the frame");
    EXPECT_EQ(s.at(3, 0).ch, 0xC7);   // the divider joins both sides at the new width
    EXPECT_EQ(s.at(3, 99).ch, 0xB6);
    EXPECT_EQ(s.at(3, 80).ch, 0xC4);
    EXPECT_EQ(ui::windowRect(fixed), (Rect{6, 8, 21, 71}));  // placed by the top: stays
    EXPECT_EQ(s.at(38, 99), (ui::Cell{0xBC, 0x13}));         // the frame's corner
    EXPECT_EQ(backend_->shown(), s);                         // drawn whole, nothing half

    // Smaller again: nothing of it is left outside or clipped.
    backend_->queueResize(24, 80);
    backend_->queueKey(key::kEnter);
    ui::readKey();
    EXPECT_EQ(ui::rowBytes(ui::kitScreen(), 23, 34, 11), "notice line");
    EXPECT_EQ(ui::kitScreen().at(22, 79), (ui::Cell{0xBC, 0x13}));
    EXPECT_EQ(ui::rowBytes(ui::kitScreen(), 22, 2, 9), " F1 help ");
    ui::closeAllWindows();
    EXPECT_EQ(ui::kitScreen(), ui::Screen(24, 80, ui::Cell{' ', 0x07}));
}

// Below 80x24 a program that asks for it says so, with both sizes, and
// waits: at the start Esc gives up; later Esc shows what fits.
TEST_F(Layout, ATerminalTooSmallIsToldAndWaitedFor) {
    ui::KitOptions options;
    options.waitForRoom = true;
    options.program = "ticconf";
    std::string error;
    auto first = std::make_unique<WatchingBackend>(20, 60);
    first->queueKeys({0x1E61, key::kEsc});
    EXPECT_NE(ui::kitStart("TEST.HLP", options, std::move(first), &error), 0);
    EXPECT_NE(error.find("60 x 20"), std::string::npos) << error;
    EXPECT_NE(error.find("80 x 24"), std::string::npos) << error;
    EXPECT_FALSE(ui::kitStarted());

    // Started again: the notice, then a resize that makes room.
    auto owned = std::make_unique<WatchingBackend>(20, 60);
    backend_ = owned.get();
    owned->queueKeys({0x1E61});
    owned->queueResize(24, 80);
    ASSERT_EQ(ui::kitStart("TEST.HLP", options, std::move(owned), &error), 0) << error;
    ASSERT_FALSE(backend_->seen.empty());
    EXPECT_NE(backend_->seen.front().find("too small: 60 x 20"), std::string::npos) << backend_->seen.front();
    EXPECT_NE(backend_->seen.front().find("ticconf needs"), std::string::npos);
    EXPECT_NE(backend_->seen.front().find("80 x 24"), std::string::npos);
    EXPECT_EQ(ui::screenRows(), 24);

    // Shrunk while it runs: keys wait behind the notice; Esc shows what fits.
    ui::openWindow(0, 0, 23, 79, Border::Double, 0x13, 0x13);
    backend_->queueResize(20, 60);
    backend_->queueKeys({0x1E61, key::kEsc, 0x3062});
    EXPECT_EQ(ui::readKey(), 0x3062);  // 'a' and Esc went to the notice
    const std::string last = backend_->seen.back();
    EXPECT_EQ(last.find("too small"), std::string::npos) << last;
    EXPECT_EQ(backend_->shown().at(0, 0).ch, 0xC9);
    bool noticed = false;
    for (const std::string& seen : backend_->seen) noticed = noticed || seen.find("too small: 60 x 20") != std::string::npos;
    EXPECT_TRUE(noticed);
}

// The notice and the reason kitStart gives are the message base's words: a
// base of other words, with the program's name and without one; plain
// words only where there is no message source at all.
TEST_F(Layout, ATerminalTooSmallIsToldInTheBasesWords) {
    korveld::test::useBaseOfOtherWords();
    // The notice as one line of words, however it was wrapped.
    const auto words = [](const std::string& shown) {
        std::string out;
        for (const char c : shown) {
            const bool blank = c == ' ' || c == '\n';
            if (!blank) out.push_back(c);
            else if (!out.empty() && out.back() != ' ') out.push_back(' ');
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    };
    for (const std::string program : {"ticconf", ""}) {
        const std::string named = program.empty() ? "Dieses Programm" : program;
        const std::string fact = "Das Terminal ist zu klein: 60 x 20. " + named + " braucht mindestens 80 x 24.";
        ui::KitOptions options;
        options.waitForRoom = true;
        options.program = program;
        std::string error;
        std::vector<std::string> seen;
        auto first = std::make_unique<WatchingBackend>(20, 60);
        first->log = &seen;
        first->queueKeys({key::kEsc});
        EXPECT_NE(ui::kitStart("TEST.HLP", options, std::move(first), &error), 0);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(words(seen.front()), fact + " Groesser machen, oder Esc zum Verlassen.");
        EXPECT_EQ(error, fact);
    }
    // Shrunk while it runs: what Esc does then.
    ui::KitOptions options;
    options.waitForRoom = true;
    options.program = "ticconf";
    start(24, 80, options);
    ASSERT_EQ(started_, 0);
    backend_->queueResize(20, 60);
    backend_->queueKeys({key::kEsc, 0x3062});
    EXPECT_EQ(ui::readKey(), 0x3062);
    std::string notice;
    for (const std::string& seen : backend_->seen)
        if (seen.find("zu klein") != std::string::npos) notice = words(seen);
    EXPECT_EQ(notice, "Das Terminal ist zu klein: 60 x 20. ticconf braucht mindestens 80 x 24. "
                      "Groesser machen, oder Esc fuer das, was passt.");
    ui::kitEnd();

    // A kit without a message source still says why it did not start.
    ui::setMessageSource(nullptr);
    std::string error;
    auto bare = std::make_unique<WatchingBackend>(20, 60);
    bare->queueKeys({key::kEsc});
    EXPECT_NE(ui::kitStart("TEST.HLP", options, std::move(bare), &error), 0);
    EXPECT_EQ(error, "the terminal is too small: 60 x 20; at least 80 x 24 is needed");
}

// A program that does not ask (the processor) never waits: it draws what
// fits.
TEST_F(Layout, WithoutWaitingTheScreenIsDrawnCutOff) {
    start(20, 60);
    ASSERT_EQ(started_, 0);
    ui::openWindow(0, 0, 23, 79, Border::Double, 0x13, 0x13);
    ui::refreshScreen();
    EXPECT_EQ(backend_->shown().at(0, 0).ch, 0xC9);
    EXPECT_EQ(shownText(*backend_).find("too small"), std::string::npos);
}

// The item a display without colours must show in reverse: the menu's bar
// and the highlighted button, as they move; none once they are gone.
TEST_F(Layout, TheSelectedItemIsReportedToTheDisplay) {
    start(25, 80);
    ui::openWindow(6, 8, 21, 71, Border::Double, 0x13, 0x13);
    ui::MenuDefinition menu;
    for (std::uint16_t tag = 1; tag <= 3; ++tag) {
        ui::MenuItem item;
        item.tag = tag;
        item.row = 2 + tag;
        item.text = "item " + std::to_string(tag);
        menu.items.push_back(item);
    }
    menu.barWidth = 62;
    backend_->queueKeys({key::kDown, key::kEnd, key::kHome, key::kPgDn, key::kEnter});
    EXPECT_EQ(ui::runMenu(menu), 3);
    const std::vector<Rect> expected = {{10, 9, 10, 70}, {11, 9, 11, 70}, {12, 9, 12, 70}, {10, 9, 10, 70},
                                        {12, 9, 12, 70}};
    EXPECT_EQ(backend_->selections, expected);
    ui::refreshScreen();
    EXPECT_TRUE(backend_->selection().empty());

    backend_->selections.clear();
    ui::PushButtonSettings settings;
    backend_->queueKeys({key::kRight, key::kEnter});
    EXPECT_EQ(ui::pushButtonBox("Save the changes?", {"Yes", "No"}, settings), 1);
    ASSERT_EQ(backend_->selections.size(), 2u);
    EXPECT_EQ(backend_->selections[0].columns(), 5);  // " Yes "
    EXPECT_EQ(backend_->selections[1].columns(), 4);  // " No "
    EXPECT_GT(backend_->selections[1].left, backend_->selections[0].right);
    ui::refreshScreen();
    EXPECT_TRUE(backend_->selection().empty());
}

TEST_F(Layout, TheInputIsAskedOnlyForWhatTheProgramUses) {
    start(25, 80);
    EXPECT_FALSE(backend_->requests().mouse);
    EXPECT_FALSE(backend_->requests().interruptKey);
    ui::kitEnd();
    ui::KitOptions options;
    options.mouse = true;
    options.interruptKey = true;
    start(25, 80, options);
    EXPECT_TRUE(backend_->requests().mouse);
    EXPECT_TRUE(backend_->requests().interruptKey);
}

}  // namespace
