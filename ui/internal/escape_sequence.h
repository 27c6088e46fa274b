#pragma once
// Decoding what a terminal sends after ESC into the kit's DOS key codes.
//
// Pure: the characters come from a reader the caller gives, the time from a
// clock the caller gives, so the decoder is tested and fuzzed without a
// terminal. The terminal backend hands it every ESC that ncurses did not turn
// into a key of its own (a sequence the terminal description does not list).
//
// What is understood, whatever TERM says:
//   - ESC alone (nothing follows within the wait): Esc. ESC ESC: Esc, and the
//     second ESC starts anew.
//   - ESC and a letter, digit, - or =: Alt and that key; ESC CR: Alt-Enter.
//   - CSI sequences, ESC [ parameters final:
//       ~ with 1 or 7 Home, 2 Ins, 3 Del, 4 or 8 End, 5 PgUp, 6 PgDn,
//         11-15 F1-F5, 17-21 F6-F10, 23-24 F11-F12 (xterm, rxvt, screen,
//         tmux, the Linux console, PuTTY);
//       A B C D arrows, H Home, F End, E the pad's middle, Z Shift-Tab;
//       P Q R S F1-F4 with modifiers (xterm's ESC [ 1 ; 2 P);
//       [ A to [ E: F1-F5 of the Linux console;
//       u: a key by its character code (kitty, foot, tmux extended keys);
//       27 ; modifier ; code ~: the same in xterm's modifyOtherKeys form.
//     A second parameter is the xterm modifier: 2 Shift, 3 Alt, 5 Ctrl and
//     their sums; the DOS code of that key with that modifier is returned.
//   - SS3 sequences, ESC O final: A B C D H F E as above, P Q R S F1-F4, M
//     the pad's Enter, and the pad's digits and signs in application mode.
// Anything else (focus reports, pastes' brackets, unknown keys) gives
// key::kNone and is dropped: its bytes never reach a program as typing.

#include <chrono>
#include <functional>

#include "ui/keys.h"

namespace ui::internal {

using EscapeClock = std::function<std::chrono::steady_clock::time_point()>;
// The next character of the input, or -1 when none came within `waitMs`
// milliseconds (0: only what is there already).
using EscapeReader = std::function<int(int waitMs)>;

struct EscapeResult {
    KeyCode key = key::kNone;
    // A character that was read but belongs to what follows the sequence
    // (the second ESC of ESC ESC, a byte that broke a sequence); -1 for none.
    // The caller handles it as the next input.
    int unread = -1;
};

// How long the rest of a sequence may take to arrive once its ESC came.
inline constexpr std::chrono::milliseconds kEscapeWait{50};
// The longest sequence kept; longer ones are read to their end (within the
// wait) and dropped.
inline constexpr int kEscapeLongest = 32;

// Reads what follows an ESC that has just been read and returns its key.
// Never reads more than kEscapeLongest + 1 characters, and never waits past
// `wait` after it started by `clock`.
EscapeResult readEscape(const EscapeReader& read, const EscapeClock& clock,
                        std::chrono::milliseconds wait = kEscapeWait);

// The key for a whole sequence given as the text after its ESC ("[1~", "OH",
// "x", ""): for tables and tests. Characters past a complete sequence make it
// kNone.
KeyCode keyFromEscapeText(std::string_view rest);

}  // namespace ui::internal
