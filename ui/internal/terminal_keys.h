#pragma once
// Turning what the terminal reports into the kit's DOS key codes. Pure
// functions over ncurses's values, so they are tested without a terminal.
//
// Which terminal delivers what:
//   - Enter sends CR (with nl translation off): Enter 0x1C0D. Ctrl-J sends
//     LF, which is Ctrl-Enter 0x1C0A, on every terminal. Ctrl-Enter itself
//     reaches us only where the terminal tells it apart from Enter: as LF
//     (some terminals' default), or as an extended-key sequence "ESC [ 13 ;
//     5 u" (kitty, foot, wezterm, tmux with extended-keys) or "ESC [ 27 ; 5 ;
//     13 ~" (xterm's modifyOtherKeys). A plain xterm sends CR for both.
//   - Tab is 0x09; Shift-Tab arrives as ncurses's back-tab key.
//   - Backspace arrives as DEL (0x7F), BS (0x08) or ncurses's backspace key:
//     all are Backspace 0x0E08.
//   - Function keys F1 to F12 as the terminal's key names; Shift-F1 to
//     Shift-F12 as F13 to F24 and Ctrl-F1 to Ctrl-F12 as F25 to F36 (xterm's
//     numbering).
//   - Ctrl and the arrows, Home, End, PgUp and PgDn by their extended names
//     (kLFT5 and the like); Alt and a letter as ESC then the letter.

#include <cstdint>
#include <string_view>

#include "ui/keys.h"

// What follows an ESC that ncurses leaves alone is decoded by
// escape_sequence.h.

namespace ui::internal {

// A character that wget_wch returned (OK): Unicode, mapped to CP437.
KeyCode keyFromCharacter(char32_t ch);
// A key code that wget_wch returned (KEY_CODE_YES), with its keyname() for
// the extended keys. key::kNone for keys the kit does not know.
KeyCode keyFromFunctionKey(int code, std::string_view name);
// A mouse event from its ncurses button state (mmask_t); key::kNone for
// none.
KeyCode keyFromMouse(unsigned long buttonState);

}  // namespace ui::internal
