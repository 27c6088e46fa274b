/*
 * Translates what curses delivers (characters, function key codes with their names, and mouse
 * state masks) into the kit's KeyCode values. The three public functions are independent: each
 * handles one kind of input and keeps no state between calls. Input with no matching code becomes
 * key::kNone instead of an error. Function keys are tried first by numeric code, then as F1 to F36
 * by arithmetic, and last by name in a table.
 */
#include "ui/internal/terminal_keys.h"

#include <curses.h>

#include "ui/cp437.h"

namespace ui::internal {
namespace {

struct NamedKey {
    std::string_view name;
    KeyCode code;
};

// Extended key names that ncurses reports for modified cursor keys: a
// digit 5 is Ctrl, 3 is Alt, 2 is Shift (the DOS code of the plain key).
constexpr NamedKey kNamedKeys[] = {
    {"kLFT5", key::kCtrlLeft}, {"kRIT5", key::kCtrlRight}, {"kHOM5", key::kCtrlHome},
    {"kEND5", key::kCtrlEnd},  {"kPRV5", key::kCtrlPgUp},  {"kNXT5", key::kCtrlPgDn},
    {"kUP5", key::kCtrlUp},    {"kDN5", key::kCtrlDown},   {"kDC5", key::kCtrlDel},
    {"kIC5", key::kCtrlIns},   {"kLFT3", key::kAltLeft},   {"kRIT3", key::kAltRight},
    {"kUP3", key::kAltUp},     {"kDN3", key::kAltDown},    {"kHOM3", key::kAltHome},
    {"kEND3", key::kAltEnd},   {"kPRV3", key::kAltPgUp},   {"kNXT3", key::kAltPgDn},
    {"kDC3", key::kAltDel},    {"kUP", key::kUp},          {"kDN", key::kDown},
    {"kUP2", key::kUp},        {"kDN2", key::kDown},
};

// The first of each group of ten function keys, and of F11 and F12, for
// plain, Shift and Ctrl (xterm numbers Shift-F1 as F13, Ctrl-F1 as F25).
struct FunctionGroup {
    KeyCode first;
    KeyCode eleventh;
};
// The order is fixed by the group index of functionCode: plain, Shift, Ctrl.
constexpr FunctionGroup kFunctionGroups[3] = {
    {key::kF1, key::kF11}, {key::kShiftF1, key::kShiftF11}, {key::kCtrlF1, key::kCtrlF11}};

// n 1..12; group 0 plain, 1 Shift, 2 Ctrl.
constexpr KeyCode functionCode(int n, int group) {
    // Neighbouring function keys differ by 1 in the high byte, hence the shift by 8. F11 and F12
    // count from their own base because they don't continue the run from F10. For n = 3 the result
    // is first + 0x200, for n = 12 it is eleventh + 0x100.
    const FunctionGroup& g = kFunctionGroups[group];
    if (n <= 10) return static_cast<KeyCode>(g.first + ((n - 1) << 8));
    return static_cast<KeyCode>(g.eleventh + ((n - 11) << 8));
}

}  // namespace

KeyCode keyFromCharacter(char32_t ch) {
    // Terminals differ in which of the two bytes the Backspace key sends, so both count as
    // Backspace. This test must come before the ASCII one, which would otherwise take both as
    // plain characters.
    if (ch == 0x7F || ch == 0x08) return key::kBackspace;
    if (ch < 0x80) return keyForChar(static_cast<std::uint8_t>(ch));
    const std::uint8_t byte = unicodeToCp437(ch);
    // A zero byte means that the character has no place in code page 437, so the key is dropped. A
    // real NUL doesn't get here, as it already left through the ASCII branch.
    return byte == 0 ? key::kNone : keyForChar(byte);
}

KeyCode keyFromFunctionKey(int code, std::string_view name) {
    // Shifted cursor and editing keys give the same code as the plain key, so the Shift is lost
    // here; only the back tab keeps it.
    switch (code) {
        case KEY_UP: case KEY_SR: return key::kUp;
        case KEY_DOWN: case KEY_SF: return key::kDown;
        case KEY_LEFT: case KEY_SLEFT: return key::kLeft;
        case KEY_RIGHT: case KEY_SRIGHT: return key::kRight;
        case KEY_HOME: case KEY_A1: case KEY_SHOME: return key::kHome;
        case KEY_END: case KEY_C1: case KEY_SEND: return key::kEnd;
        case KEY_PPAGE: case KEY_A3: case KEY_SPREVIOUS: return key::kPgUp;
        case KEY_NPAGE: case KEY_C3: case KEY_SNEXT: return key::kPgDn;
        case KEY_B2: return key::kCenter;
        case KEY_IC: case KEY_SIC: return key::kIns;
        case KEY_DC: case KEY_SDC: return key::kDel;
        case KEY_BTAB: return key::kShiftTab;
        case KEY_BACKSPACE: return key::kBackspace;
        case KEY_ENTER: return key::kEnter;
        default: break;
    }
    // Twelve keys to a group: F13 gives n = 1 in group 1 (Shift-F1), F23 gives n = 11 in group 1,
    // and F36 gives n = 12 in group 2 (Ctrl-F12).
    if (code >= KEY_F(1) && code <= KEY_F(36)) {
        const int n = code - KEY_F(0);
        return functionCode((n - 1) % 12 + 1, (n - 1) / 12);
    }
    // ncurses hands out the codes of extended keys at run time, so they can't be case labels and
    // only the name identifies them.
    for (const NamedKey& k : kNamedKeys)
        if (k.name == name) return k.code;
    return key::kNone;
}

// One mask can carry several bits but gives one key, so the order of the tests is the priority:
// presses, releases, multiple clicks, single clicks, wheel, and movement last.
KeyCode keyFromMouse(unsigned long state) {
    const auto has = [state](mmask_t bits) { return (state & bits) != 0; };
    // ncurses numbers the buttons left, middle, right; the codes have bit 0
    // left, bit 1 right, bit 2 middle.
    if (has(BUTTON1_PRESSED)) return key::kMouseLeftDown;
    if (has(BUTTON3_PRESSED)) return key::kMouseRightDown;
    if (has(BUTTON2_PRESSED)) return key::kMouseMiddleDown;
    if (has(BUTTON1_RELEASED)) return key::kMouseLeftUp;
    if (has(BUTTON3_RELEASED)) return key::kMouseRightUp;
    if (has(BUTTON2_RELEASED)) return key::kMouseMiddleUp;
    if (has(BUTTON1_DOUBLE_CLICKED)) return key::kMouseLeftDouble;
    if (has(BUTTON3_DOUBLE_CLICKED)) return key::kMouseRightDouble;
    if (has(BUTTON2_DOUBLE_CLICKED)) return key::kMouseMiddleDouble;
    if (has(BUTTON1_TRIPLE_CLICKED)) return key::kMouseLeftTriple;
    // When curses joins a quick press and release into one click, no separate press arrives, so
    // the click is reported as button down. No button up follows it.
    if (has(BUTTON1_CLICKED)) return key::kMouseLeftDown;
    if (has(BUTTON3_CLICKED)) return key::kMouseRightDown;
    if (has(BUTTON2_CLICKED)) return key::kMouseMiddleDown;
    if (has(BUTTON4_PRESSED)) return key::kMouseWheelUp;
#ifdef BUTTON5_PRESSED
    if (has(BUTTON5_PRESSED)) return key::kMouseWheelDown;
#endif
    // Tested last, so a move that comes with a button bit is reported as the button event.
    if (has(REPORT_MOUSE_POSITION)) return key::kMouseMoved;
    return key::kNone;
}

}  // namespace ui::internal
