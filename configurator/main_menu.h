#pragma once
// The main menu: three items, one per entry form, in a window with a
// heading, a divider and two hints. After a form the menu comes back with
// the bar on the item that opened it; Esc or Ctrl-C (or a failing menu)
// leaves it.
//
//   window   rows 6..21, columns 8..71, double border 0x13, text 0x13,
//            shadow 0x08
//   inner row 0   the heading (message 48) centred in 0x1C
//   inner row 1   a single line across the whole inside, joining the sides
//   rows 3..5     the items: bars 62 wide, texts 14 columns in
//   bottom border hint 80 at offset 2, hint 85 at offset 45, in 0x1B

#include <cstdint>

#include "config/config.h"
#include "ui/kit.h"
#include "ui/menu.h"

namespace configurator {

// Opens the main menu window and draws its shadow, divider, heading and
// hints; it is the active window on return.
ui::WindowHandle openMainMenuWindow() noexcept;

// The menu of the three items, with the bar starting on `lastChoice`.
ui::MenuDefinition mainMenu(std::uint16_t lastChoice);

// Ctrl-C: in ticconf a key like any other, which leaves the main menu for
// the saving step as Esc does, and from a form (its changes kept) leads
// there through the menu at once.
inline constexpr ui::KeyCode kLeaveKey = ui::key::kCtrlC;

// Asks for the main menu to be left as soon as the running form ends (a
// form's key routine saw the leave key).
void leaveAfterForm() noexcept;

// Runs the menu until it is left, each chosen item running its form. The
// bar starts on `lastChoice` (1 at the program's start), which is the item
// chosen last when the menu is left, so that coming back from the save
// question finds the bar where it was. The forms edit `record`.
void runMainMenu(std::uint16_t& lastChoice, config::Record& record);

}  // namespace configurator
