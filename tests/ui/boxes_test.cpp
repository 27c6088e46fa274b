// The error box, message texts, dates, cursor state and the kit's start
// and end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/critical.h"
#include "msgbase/message_base.h"
#include "support/kit_fixture.h"
#include "ui/help.h"
#include "ui/kit.h"
#include "ui/message_numbers.h"

namespace {

using korveld::test::KitTest;
using ui::Cell;

class BoxesTest : public KitTest {};

TEST_F(BoxesTest, ErrorBoxShowsItsTextUntilAKey) {
    ui::openWindow(0, 0, 24, 79, ui::Border::None, 0x33, 0x33);
    const ui::Screen before = screen();
    backend_->setEffects(true);  // keep each shown screen
    backend_->queueKey(ui::key::kEnter);
    ui::errorBox("Unable to open (C:\\FILES\\NEW\x1B[2J.LST)");
    EXPECT_EQ(backend_->keysLeft(), 0);
    EXPECT_EQ(screen(), before);
    // Find the box in what was shown while it waited.
    bool found = false;
    for (const ui::Screen& f : backend_->frames()) {
        for (int r = 0; r < 25 && !found; ++r) {
            const std::string row = ui::rowBytes(f, r);
            const auto at = row.find("Unable to open (C:\\FILES\\NEW\x1B[2J.LST)");
            if (at == std::string::npos) continue;
            found = true;
            EXPECT_EQ(f.at(r, static_cast<int>(at)).attr, 0x4F);
            EXPECT_NEAR(static_cast<double>(at), (80 - 37) / 2.0, 1.0);  // centred
            EXPECT_EQ(r, 12);
        }
    }
    EXPECT_TRUE(found);
}

// A text wider than the box breaks at a blank, not within a word: the
// processor's "Unable to open" with its host path and reason showed
// "No such fil" and "e or directory".
TEST_F(BoxesTest, ErrorBoxBreaksALongTextAtBlanks) {
    backend_->setEffects(true);
    backend_->queueKey(ui::key::kEnter);
    ui::errorBox("Unable to open (\\NODIR\\NEWFILES.TXT): /NODIR/NEWFILES.TXT: No such file or directory");
    std::vector<std::string> rows;
    for (const ui::Screen& f : backend_->frames())
        for (int r = 0; r < 25; ++r) rows.push_back(ui::rowBytes(f, r));
    const auto shown = [&](const std::string& text) {
        for (const std::string& row : rows)
            if (row.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(shown(" Unable to open (\\NODIR\\NEWFILES.TXT): /NODIR/NEWFILES.TXT: No such "));
    EXPECT_TRUE(shown(" file or directory "));
    EXPECT_FALSE(shown(" fil "));
}

TEST_F(BoxesTest, HeadlessErrorBoxPrintsControlBytesEscapedOnStandardError) {
    backend_->setInteractive(false);
    testing::internal::CaptureStderr();
    ui::errorBox("Unable to open (NEW\x1B[2J\x07.LST)");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "Unable to open (NEW\\x1B[2J\\x07.LST)\n");
    EXPECT_EQ(printed.find('\x1B'), std::string::npos);
}

TEST_F(BoxesTest, MessagesComeFromTheSource) {
    // The project's base: a program text, a kit text, and the base's
    // substitute text for a number it lacks.
    EXPECT_EQ(ui::messageText(ui::msg::kMonthNames + 11), "December");
    EXPECT_EQ(ui::messageText(ui::msg::kKitErrorTitle), "Error");
    EXPECT_EQ(ui::messageText(36), "A  Paths and Files");
    EXPECT_EQ(ui::messageText(34), msgbase::kNoBaseText);
    // Another source in its place: every text is its own, none of the base's.
    ui::setMessageSource([](std::uint16_t n) -> std::string {
        if (n == 99) return std::string(300, 'x');
        return "text " + std::to_string(n);
    });
    EXPECT_EQ(ui::messageText(ui::msg::kMonthNames + 11), "text 62235");
    EXPECT_EQ(ui::messageText(99).size(), 254u);
    EXPECT_EQ(ui::wholeMessage(99).size(), 300u);
    // No source: no texts.
    ui::setMessageSource(nullptr);
    EXPECT_EQ(ui::messageText(ui::msg::kKitErrorTitle), "");
    EXPECT_EQ(ui::messageBaseName(), "TEST.HLP");
}

TEST_F(BoxesTest, Dates) {
    struct Case {
        dos::Date date;
        ui::DateStyle style;
        char separator;
        std::string text;
    };
    const Case cases[] = {
        {{2026, 12, 22, 2}, ui::DateStyle::Numeric, '-', "12-22-26"},
        {{1995, 1, 5, 4}, ui::DateStyle::Numeric, '/', "01/05/95"},
        {{2005, 10, 31, 1}, ui::DateStyle::Numeric, '/', "10/31/05"},
        {{2026, 12, 22, 2}, ui::DateStyle::Long, '-', "December 22, 2026"},
        {{2026, 3, 1, 0}, ui::DateStyle::Long, '-', "March 1, 2026"},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::dateText(c.date, c.style, c.separator), c.text);
    const dos::Date now = dos::today();
    EXPECT_EQ(ui::dateText(ui::DateStyle::Numeric, '/'), ui::dateText(now, ui::DateStyle::Numeric, '/'));
}

TEST_F(BoxesTest, CaretFollowsTheActiveWindowsCursorWhenShown) {
    ui::openWindow(5, 5, 10, 30, ui::Border::Single, 0x13, 0x13);
    ui::saveCursor();
    ui::showCursor();
    ui::setCursor(1, 2);
    ui::refreshScreen();
    EXPECT_TRUE(backend_->caretVisible());
    EXPECT_EQ(backend_->caretRow(), 7);
    EXPECT_EQ(backend_->caretColumn(), 8);
    ui::hideCursor();
    ui::refreshScreen();
    EXPECT_FALSE(backend_->caretVisible());
    ui::showCursor();
    ui::restoreCursor();  // saved while hidden
    ui::refreshScreen();
    EXPECT_FALSE(backend_->caretVisible());
}

TEST_F(BoxesTest, StartAndEnd) {
    EXPECT_TRUE(ui::kitStarted());
    EXPECT_TRUE(ui::kitInteractive());
    EXPECT_EQ(ui::kitStart("OTHER.HLP"), 0);  // a second start keeps the first
    EXPECT_EQ(ui::messageBaseName(), "TEST.HLP");
    ui::openWindow(0, 0, 5, 5, ui::Border::Single, 0x13, 0x13);
    ui::kitEnd();
    EXPECT_FALSE(ui::kitStarted());
    EXPECT_EQ(ui::screenRows(), 25);
    EXPECT_EQ(ui::openWindow(0, 0, 5, 5, ui::Border::Single, 0x13, 0x13), ui::kNoWindow);
    EXPECT_EQ(ui::readKey(), ui::key::kEsc);  // nothing to wait for
    ui::kitEnd();                             // twice is harmless
}

TEST(HeadlessKit, RunsTheSameStepsWithoutDrawing) {
    const ui::Kit kit;
    ASSERT_EQ(ui::kitStart("KORVELD.HLP", ui::makeHeadlessBackend()), 0);
    EXPECT_FALSE(ui::kitInteractive());
    EXPECT_EQ(ui::screenRows(), 25);
    EXPECT_EQ(ui::screenColumns(), 80);
    const auto w = ui::openWindow(6, 8, 21, 71, ui::Border::Double, 0x13, 0x13);
    EXPECT_NE(w, ui::kNoWindow);
    ui::printAt(0, 0, 0x13, "kept in the model");
    EXPECT_EQ(ui::rowBytes(ui::kitScreen(), 7, 9, 17), "kept in the model");
    EXPECT_EQ(ui::readKey(), ui::key::kEsc);
    EXPECT_EQ(ui::pollKey(), ui::key::kNone);
    ui::flushKeys();
    ui::suspendKit();
    ui::resumeKit();
}

}  // namespace

namespace {

dos::CriticalAction ignoring(const dos::CriticalError&) { return dos::CriticalAction::Ignore; }

// Everything a kit holds ends with it: its display, windows, texts, help
// and critical-error handlers; the kit made before it is in use again as
// it was left.
TEST(KitOwner, WhatAKitHoldsEndsWithIt) {
    const dos::CriticalHandler before = dos::setCriticalErrorHandler(ignoring);
    const ui::Kit outer;
    ui::setMessageSource([](std::uint16_t n) { return "outer " + std::to_string(n); });
    {
        const ui::Kit inner;
        EXPECT_EQ(ui::wholeMessage(7), "");  // a kit starts with no texts
        ASSERT_EQ(ui::kitStart("INNER.HLP", std::make_unique<ui::TestBackend>(25, 80)), 0);
        ui::setMessageSource([](std::uint16_t n) { return "inner " + std::to_string(n); });
        ui::pushCriticalHandler();
        EXPECT_NE(dos::criticalErrorHandler(), ignoring);
        ui::HelpSettings settings;
        ASSERT_EQ(ui::defineHelp(settings, [](std::uint16_t, ui::HelpText&) { return false; }), 0);
        ui::setHelpContext(5);
        EXPECT_NE(ui::openWindow(2, 2, 10, 40, ui::Border::Single, 0x1F, 0x1F), ui::kNoWindow);
        EXPECT_EQ(ui::messageText(7), "inner 7");
    }
    EXPECT_EQ(dos::criticalErrorHandler(), ignoring);
    EXPECT_FALSE(ui::kitStarted());
    EXPECT_FALSE(ui::helpDefined());
    EXPECT_EQ(ui::helpContext(), 0);
    EXPECT_EQ(ui::messageText(7), "outer 7");
    EXPECT_EQ(ui::messageBaseName(), "");
    dos::setCriticalErrorHandler(before);
}

}  // namespace
