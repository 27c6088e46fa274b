// Key codes: the PC codes of typed bytes, the terminal's keys decoded, and
// reading, pushing and flushing.
#include <gtest/gtest.h>

#include <curses.h>

#include <chrono>
#include <vector>

#include "ui/internal/escape_sequence.h"
#include "ui/internal/terminal_keys.h"
#include "ui/kit.h"
#include "support/kit_fixture.h"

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

TEST(TerminalKeys, Characters) {
    using ui::internal::keyFromCharacter;
    EXPECT_EQ(keyFromCharacter(U'\r'), key::kEnter);
    EXPECT_EQ(keyFromCharacter(U'\n'), key::kCtrlEnter);
    EXPECT_EQ(keyFromCharacter(0x7F), key::kBackspace);
    EXPECT_EQ(keyFromCharacter(U'\t'), key::kTab);
    EXPECT_EQ(keyFromCharacter(U'y'), 0x1579);
    EXPECT_EQ(keyFromCharacter(0x03), key::kCtrlC);
    EXPECT_EQ(keyFromCharacter(U'\u00E9'), 0x0082);  // é is CP437 0x82
    EXPECT_EQ(keyFromCharacter(U'\u2603'), key::kNone);
}

// What follows ESC, whatever TERM says: every common variant of a key gives
// that key (Home and End as tmux, screen, PuTTY, rxvt, xterm and the Linux
// console send them among them).
TEST(EscapeSequences, CommonVariantsOfEachKey) {
    struct Case {
        const char* rest;
        ui::KeyCode code;
    };
    const Case cases[] = {
        {"", key::kEsc},           {"x", 0x2D00},             {"X", 0x2D00},            {"1", key::kAlt1},
        {"\r", key::kAltEnter},    {"O", 0x1800},             {"!", key::kNone},
        // Home and End
        {"[1~", key::kHome},       {"[7~", key::kHome},       {"[H", key::kHome},       {"OH", key::kHome},
        {"[4~", key::kEnd},        {"[8~", key::kEnd},        {"[F", key::kEnd},        {"OF", key::kEnd},
        {"[1;5H", key::kCtrlHome}, {"[1;5F", key::kCtrlEnd},  {"[7^", key::kNone},
        // the rest of the editing pad and the arrows
        {"[2~", key::kIns},        {"[3~", key::kDel},        {"[5~", key::kPgUp},      {"[6~", key::kPgDn},
        {"[3;5~", key::kCtrlDel},  {"[5;5~", key::kCtrlPgUp}, {"[A", key::kUp},         {"OB", key::kDown},
        {"[C", key::kRight},       {"OD", key::kLeft},        {"[1;5D", key::kCtrlLeft}, {"[1;3A", key::kAltUp},
        {"[1;2A", key::kUp},       {"O5C", key::kCtrlRight},  {"[E", key::kCenter},     {"[Z", key::kShiftTab},
        // function keys: xterm, VT220, the Linux console, and modifiers
        {"OP", key::kF1},          {"OS", 0x3E00},            {"[11~", key::kF1},       {"[15~", key::kF5},
        {"[17~", key::kF6},        {"[21~", key::kF10},       {"[23~", key::kF11},      {"[24~", key::kF12},
        {"[[A", key::kF1},         {"[[E", key::kF5},         {"[1;2P", key::kShiftF1}, {"[15;5~", 0x6200},
        {"[24;3~", key::kAltF12},  {"[22~", key::kNone},
        // extended keys (kitty, foot, tmux) and xterm's modifyOtherKeys
        {"[13;5u", key::kCtrlEnter}, {"[27;5;13~", key::kCtrlEnter}, {"[13;2u", key::kEnter},
        {"[27;2;13~", key::kEnter},  {"[9;2u", key::kShiftTab},      {"[27;2;9~", key::kShiftTab},
        {"[9;5u", key::kCtrlTab},    {"[27;5;9~", key::kCtrlTab},    {"[27u", key::kEsc},
        {"[13u", key::kEnter},       {"[9u", key::kTab},             {"[127u", key::kBackspace},
        {"[99;5u", key::kCtrlC},     {"[120;3u", 0x2D00},            {"[97;2u", 0x1E41},
        // the number pad in application mode
        {"OM", key::kEnter},         {"Op", 0x0B30},                 {"Ok", 0x0D2B},
        // what is no key is dropped
        {"[I", key::kNone},          {"[O", key::kNone},             {"[200~", key::kNone},
        {"[<0;3;4M", key::kNone},    {"[?1;2c", key::kNone},         {"[99;99z", key::kNone},
        {"[1;5Hx", key::kNone},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::internal::keyFromEscapeText(c.rest), c.code) << c.rest;
}

// The decoder on a clock of the test's own: a sequence's bytes may arrive
// apart within the wait; what is cut short is dropped; a byte that breaks a
// sequence, and a second ESC, are read again as what they are.
TEST(EscapeSequences, TimeAndBrokenSequences) {
    using namespace std::chrono_literals;
    using ui::internal::readEscape;
    struct Arrival {
        int ch;
        std::chrono::milliseconds at;  // after the ESC
    };
    struct Case {
        std::vector<Arrival> input;
        ui::KeyCode code;
        int unread;
    };
    const Case cases[] = {
        {{{'[', 10ms}, {'1', 20ms}, {'~', 45ms}}, key::kHome, -1},   // slow, but within the wait
        {{{'[', 10ms}, {'1', 20ms}, {'~', 80ms}}, key::kNone, -1},   // cut short: dropped
        {{{'O', 70ms}}, key::kEsc, -1},                               // a lone Esc
        {{{'O', 10ms}}, 0x1800, -1},                                  // Alt-O
        {{{0x1B, 0ms}, {'[', 0ms}}, key::kEsc, 0x1B},                 // Esc, then the next ESC anew
        {{{'[', 0ms}, {'1', 0ms}, {0x1B, 0ms}}, key::kNone, 0x1B},    // broken by an ESC
        {{{0xE9, 0ms}}, key::kEsc, 0xE9},                             // Esc, then é
    };
    for (const Case& c : cases) {
        auto now = std::chrono::steady_clock::time_point{};
        std::size_t at = 0;
        const auto read = [&](int waitMs) -> int {
            if (at < c.input.size()) {
                const auto when = std::chrono::steady_clock::time_point{} + c.input[at].at;
                if (when <= now + std::chrono::milliseconds(waitMs)) {
                    now = std::max(now, when);
                    return c.input[at++].ch;
                }
            }
            now += std::chrono::milliseconds(waitMs);
            return -1;
        };
        const ui::internal::EscapeResult r = readEscape(read, [&] { return now; });
        EXPECT_EQ(r.key, c.code) << "case with " << c.input.size() << " bytes, first " << c.input[0].ch;
        EXPECT_EQ(r.unread, c.unread);
        EXPECT_LE(now - std::chrono::steady_clock::time_point{}, ui::internal::kEscapeWait + 1ms);
    }
}

// However long a sequence goes on, the decoder takes a bounded number of
// characters for it and never waits past its limit.
TEST(EscapeSequences, EndlessInputIsBounded) {
    int taken = 0;
    const auto read = [&](int) { return ++taken == 1 ? '[' : '1'; };
    const auto r = ui::internal::readEscape(read, [] { return std::chrono::steady_clock::time_point{}; });
    EXPECT_EQ(r.key, key::kNone);
    EXPECT_LE(taken, 300);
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
