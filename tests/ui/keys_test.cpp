// Key codes: the PC codes of typed bytes, the terminal's keys decoded, and
// reading, pushing and flushing.
#include <gtest/gtest.h>

#include <curses.h>

#include "ui/internal/terminal_keys.h"
#include "ui/kit.h"
#include "kit_fixture.h"

namespace {

using korveld::test::KitTest;
namespace key = ui::key;

TEST(Keys, CodesOfTypedBytes) {
    struct Case {
        std::uint8_t ch;
        ui::KeyCode code;
    };
    const Case cases[] = {
        {'y', 0x1579}, {'n', 0x316E}, {'Y', 0x1559}, {'N', 0x314E}, {' ', key::kSpace}, {'\r', key::kEnter},
        {'\n', key::kCtrlEnter}, {'\t', key::kTab}, {0x1B, key::kEsc}, {0x08, key::kBackspace},
        {'A', 0x1E41}, {'a', 0x1E61}, {0x01, 0x1E01}, {'1', 0x0231}, {'!', 0x0221}, {'0', 0x0B30},
        {'\\', 0x2B5C}, {'~', 0x297E}, {'/', 0x352F}, {0x82, 0x0082},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::keyForChar(c.ch), c.code) << int(c.ch);
    EXPECT_EQ(ui::altKeyFor('x'), 0x2D00);
    EXPECT_EQ(ui::altKeyFor('1'), 0x7800);
    EXPECT_EQ(ui::altKeyFor('!'), key::kNone);
    EXPECT_TRUE(ui::isMouseEvent(key::kMouseLeftDown));
    EXPECT_FALSE(ui::isMouseEvent(0x00D4));
}

TEST(TerminalKeys, FunctionKeys) {
    struct Case {
        int curses;
        const char* name;
        ui::KeyCode code;
    };
    const Case cases[] = {
        {KEY_F(1), "", key::kF1},     {KEY_F(10), "", key::kF10},      {KEY_F(12), "", key::kF12},
        {KEY_F(13), "", 0x5400},      {KEY_F(25), "", 0x5E00},         {KEY_F(24), "", 0x8800},
        {KEY_UP, "", key::kUp},       {KEY_DOWN, "", key::kDown},      {KEY_LEFT, "", key::kLeft},
        {KEY_RIGHT, "", key::kRight}, {KEY_PPAGE, "", key::kPgUp},     {KEY_NPAGE, "", key::kPgDn},
        {KEY_HOME, "", key::kHome},   {KEY_END, "", key::kEnd},        {KEY_IC, "", key::kIns},
        {KEY_DC, "", key::kDel},      {KEY_BTAB, "", key::kShiftTab},  {KEY_BACKSPACE, "", key::kBackspace},
        {KEY_ENTER, "", key::kEnter}, {600, "kLFT5", key::kCtrlLeft},  {601, "kNXT5", key::kCtrlPgDn},
        {602, "kXYZ9", key::kNone},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::internal::keyFromFunctionKey(c.curses, c.name), c.code) << c.curses;
}

TEST(TerminalKeys, CharactersAndSequences) {
    using ui::internal::keyFromCharacter;
    using ui::internal::keyFromEscapeSequence;
    EXPECT_EQ(keyFromCharacter(U'\r'), key::kEnter);
    EXPECT_EQ(keyFromCharacter(U'\n'), key::kCtrlEnter);
    EXPECT_EQ(keyFromCharacter(0x7F), key::kBackspace);
    EXPECT_EQ(keyFromCharacter(U'\t'), key::kTab);
    EXPECT_EQ(keyFromCharacter(U'y'), 0x1579);
    EXPECT_EQ(keyFromCharacter(U'\u00E9'), 0x0082);  // é is CP437 0x82
    EXPECT_EQ(keyFromCharacter(U'\u2603'), key::kNone);
    EXPECT_EQ(keyFromEscapeSequence(""), key::kEsc);
    EXPECT_EQ(keyFromEscapeSequence("x"), 0x2D00);
    EXPECT_EQ(keyFromEscapeSequence("[13;5u"), key::kCtrlEnter);
    EXPECT_EQ(keyFromEscapeSequence("[27;5;13~"), key::kCtrlEnter);
    EXPECT_EQ(keyFromEscapeSequence("[9;2u"), key::kShiftTab);
    EXPECT_EQ(keyFromEscapeSequence("[99;99z"), key::kNone);
}

TEST(TerminalKeys, Mouse) {
    EXPECT_EQ(ui::internal::keyFromMouse(BUTTON1_PRESSED), key::kMouseLeftDown);
    EXPECT_EQ(ui::internal::keyFromMouse(BUTTON3_PRESSED), key::kMouseRightDown);
    EXPECT_EQ(ui::internal::keyFromMouse(BUTTON2_RELEASED), key::kMouseMiddleUp);
    EXPECT_EQ(ui::internal::keyFromMouse(BUTTON1_DOUBLE_CLICKED), key::kMouseLeftDouble);
    EXPECT_EQ(ui::internal::keyFromMouse(BUTTON4_PRESSED), key::kMouseWheelUp);
    EXPECT_EQ(ui::internal::keyFromMouse(0), key::kNone);
}

class KeyTest : public KitTest {};

TEST_F(KeyTest, PushedKeysComeFirstAndFlushEmptiesEverything) {
    backend_->queueKeys({key::kF1, key::kDown});
    ui::pushKey(0x1579);
    ui::pushKey(0x316E);
    EXPECT_EQ(ui::readKey(), 0x316E);  // the last pushed first
    EXPECT_EQ(ui::readKey(), 0x1579);
    EXPECT_EQ(ui::readKey(), key::kF1);
    ui::pushKey(key::kTab);
    ui::flushKeys();
    EXPECT_EQ(backend_->keysLeft(), 0);
    EXPECT_EQ(ui::pollKey(), key::kNone);
    EXPECT_EQ(ui::readKey(), key::kEsc);  // the script ran out
}

TEST_F(KeyTest, TheHelpKeyRunsHelpAndNeverComesBack) {
    int shown = 0;
    ui::setHelpKey(key::kF1, [&] {
        ++shown;
        EXPECT_EQ(ui::readKey(), key::kF1);  // inside help, F1 is an ordinary key
    });
    backend_->queueKeys({key::kF1, key::kF1, key::kEnter});
    EXPECT_EQ(ui::readKey(), key::kEnter);
    EXPECT_EQ(shown, 1);
    ui::setHelpKey(key::kF1, nullptr);
    backend_->queueKeys({key::kF1});
    EXPECT_EQ(ui::readKey(), key::kF1);
}

TEST_F(KeyTest, MouseEventsCarryTheirPosition) {
    backend_->queueMouse(key::kMouseLeftDown, 12, 40);
    EXPECT_EQ(ui::readKey(), key::kMouseLeftDown);
    EXPECT_EQ(ui::mouseRow(), 12);
    EXPECT_EQ(ui::mouseColumn(), 40);
}

}  // namespace
