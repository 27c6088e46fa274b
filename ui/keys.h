#pragma once
// Key codes as the kit delivers them: 16 bits, the PC keyboard's scan code in
// the high byte and the character in the low byte. Keys without a character
// (function keys, arrows) have 0 in the low byte; mouse events have 0xD4 in
// the high byte.
//
// The values are those a PC BIOS gave with a US keyboard layout; the editor's
// key routines compare with them, so they matter exactly.

#include <cstdint>

namespace ui {

using KeyCode = std::uint16_t;

namespace key {

inline constexpr KeyCode kNone = 0x0000;

inline constexpr KeyCode kEsc = 0x011B;
inline constexpr KeyCode kEnter = 0x1C0D;
inline constexpr KeyCode kCtrlEnter = 0x1C0A;
inline constexpr KeyCode kTab = 0x0F09;
inline constexpr KeyCode kShiftTab = 0x0F00;
inline constexpr KeyCode kSpace = 0x3920;
inline constexpr KeyCode kBackspace = 0x0E08;

inline constexpr KeyCode kF1 = 0x3B00;
inline constexpr KeyCode kF2 = 0x3C00;
inline constexpr KeyCode kF3 = 0x3D00;
inline constexpr KeyCode kF4 = 0x3E00;
inline constexpr KeyCode kF5 = 0x3F00;
inline constexpr KeyCode kF6 = 0x4000;
inline constexpr KeyCode kF7 = 0x4100;
inline constexpr KeyCode kF8 = 0x4200;
inline constexpr KeyCode kF9 = 0x4300;
inline constexpr KeyCode kF10 = 0x4400;
inline constexpr KeyCode kF11 = 0x8500;
inline constexpr KeyCode kF12 = 0x8600;

inline constexpr KeyCode kHome = 0x4700;
inline constexpr KeyCode kUp = 0x4800;
inline constexpr KeyCode kPgUp = 0x4900;
inline constexpr KeyCode kLeft = 0x4B00;
inline constexpr KeyCode kRight = 0x4D00;
inline constexpr KeyCode kEnd = 0x4F00;
inline constexpr KeyCode kDown = 0x5000;
inline constexpr KeyCode kPgDn = 0x5100;
inline constexpr KeyCode kIns = 0x5200;
inline constexpr KeyCode kDel = 0x5300;

inline constexpr KeyCode kCenter = 0x4C00;  // the middle of the number pad (5)

// Shift-F1 to Shift-F12, Ctrl-F1 to Ctrl-F12, Alt-F1 to Alt-F12.
inline constexpr KeyCode kShiftF1 = 0x5400;
inline constexpr KeyCode kShiftF10 = 0x5D00;
inline constexpr KeyCode kCtrlF1 = 0x5E00;
inline constexpr KeyCode kCtrlF10 = 0x6700;
inline constexpr KeyCode kAltF1 = 0x6800;
inline constexpr KeyCode kAltF10 = 0x7100;
inline constexpr KeyCode kShiftF11 = 0x8700;
inline constexpr KeyCode kShiftF12 = 0x8800;
inline constexpr KeyCode kCtrlF11 = 0x8900;
inline constexpr KeyCode kCtrlF12 = 0x8A00;
inline constexpr KeyCode kAltF11 = 0x8B00;
inline constexpr KeyCode kAltF12 = 0x8C00;

inline constexpr KeyCode kCtrlLeft = 0x7300;
inline constexpr KeyCode kCtrlRight = 0x7400;
inline constexpr KeyCode kCtrlEnd = 0x7500;
inline constexpr KeyCode kCtrlPgDn = 0x7600;
inline constexpr KeyCode kCtrlHome = 0x7700;
inline constexpr KeyCode kCtrlPgUp = 0x8400;
inline constexpr KeyCode kCtrlUp = 0x8D00;
inline constexpr KeyCode kCtrlCenter = 0x8F00;
inline constexpr KeyCode kCtrlDown = 0x9100;
inline constexpr KeyCode kCtrlIns = 0x9200;
inline constexpr KeyCode kCtrlDel = 0x9300;
inline constexpr KeyCode kCtrlTab = 0x9400;
inline constexpr KeyCode kCtrlBackspace = 0x0E7F;

inline constexpr KeyCode kAltHome = 0x9700;
inline constexpr KeyCode kAltUp = 0x9800;
inline constexpr KeyCode kAltPgUp = 0x9900;
inline constexpr KeyCode kAltLeft = 0x9B00;
inline constexpr KeyCode kAltRight = 0x9D00;
inline constexpr KeyCode kAltEnd = 0x9F00;
inline constexpr KeyCode kAltDown = 0xA000;
inline constexpr KeyCode kAltPgDn = 0xA100;
inline constexpr KeyCode kAltIns = 0xA200;
inline constexpr KeyCode kAltDel = 0xA300;
inline constexpr KeyCode kAltTab = 0xA500;
inline constexpr KeyCode kAltEnter = 0x1C00;
inline constexpr KeyCode kAltBackspace = 0x0E00;
inline constexpr KeyCode kAltEsc = 0x0100;
inline constexpr KeyCode kAlt1 = 0x7800;  // Alt-1 to Alt-9 follow: 0x7900 ...
inline constexpr KeyCode kAlt0 = 0x8100;
inline constexpr KeyCode kAltMinus = 0x8200;
inline constexpr KeyCode kAltEquals = 0x8300;

// Control characters with a key of their own (Ctrl and a letter is the
// letter's scan code with characters 1 to 26: Ctrl-C 0x2E03).
inline constexpr KeyCode kCtrlC = 0x2E03;
inline constexpr KeyCode kCtrlAt = 0x0300;
inline constexpr KeyCode kCtrlBackslash = 0x2B1C;
inline constexpr KeyCode kCtrlRightBracket = 0x1B1D;
inline constexpr KeyCode kCtrlCaret = 0x071E;
inline constexpr KeyCode kCtrlUnderscore = 0x0C1F;

// Mouse events. The kit reports where the event happened through
// mouseRow() / mouseColumn() (kit.h), in screen positions.
//   0xD42b  button pressed      b: 1 left, 2 right, 4 middle
//   0xD43b  button released
//   0xD44b  button double-clicked
//   0xD450  mouse moved (with a button held)
//   0xD451  wheel up
//   0xD452  wheel down
//   0xD453  triple click of the left button
inline constexpr KeyCode kMouseBase = 0xD400;
inline constexpr KeyCode kMouseLeftDown = 0xD421;
inline constexpr KeyCode kMouseRightDown = 0xD422;
inline constexpr KeyCode kMouseMiddleDown = 0xD424;
inline constexpr KeyCode kMouseLeftUp = 0xD431;
inline constexpr KeyCode kMouseRightUp = 0xD432;
inline constexpr KeyCode kMouseMiddleUp = 0xD434;
inline constexpr KeyCode kMouseLeftDouble = 0xD441;
inline constexpr KeyCode kMouseRightDouble = 0xD442;
inline constexpr KeyCode kMouseMiddleDouble = 0xD444;
inline constexpr KeyCode kMouseMoved = 0xD450;
inline constexpr KeyCode kMouseWheelUp = 0xD451;
inline constexpr KeyCode kMouseWheelDown = 0xD452;
inline constexpr KeyCode kMouseLeftTriple = 0xD453;

}  // namespace key

constexpr bool isMouseEvent(KeyCode code) { return (code >> 8) == 0xD4; }
constexpr std::uint8_t keyChar(KeyCode code) { return static_cast<std::uint8_t>(code & 0xFF); }

// The code that a PC keyboard gives for a typed byte: its scan code (US
// layout) with the character; 'y' is 0x1579, 'n' 0x316E, 'A' 0x1E41. Control
// characters 1 to 26 come as Ctrl and a letter (Ctrl-A 0x1E01). Bytes without
// a key of their own (128 to 255) come with scan code 0, as the BIOS gave
// characters typed by Alt and the number pad.
KeyCode keyForChar(std::uint8_t ch);
// Alt and a letter or digit: the scan code with character 0 (Alt-X 0x2D00);
// kNone for other bytes.
KeyCode altKeyFor(std::uint8_t ch);

}  // namespace ui
