#pragma once
// Menus: a list of items in the active window, one of them under the
// selection bar, chosen with Enter, a select letter or the mouse.
//
// A menu is plain data (MenuDefinition) run by runMenu. Items stand at
// window-relative positions; each is drawn as a bar `barWidth` columns wide
// (0: as wide as its text) with its text `textOffset` columns into the bar.
// The bar shows the item under it; the other items show their text in the
// text attribute, their select letter (its first occurrence in the text,
// either case) in the select-letter attribute.
//
// Keys while a menu runs:
//   Enter                the item under the bar: its tag comes back
//   Up / Down            the bar to the previous / next available item,
//                        wrapping at both ends (Left / Right in a
//                        horizontal menu; both pairs work in either)
//   Home / End           the first / last available item (PgUp / PgDn
//                        and their Ctrl forms alike)
//   a select letter      (either case) chooses its item at once
//   Esc                  leaves the menu: 0 comes back (so do the
//                        menu's own leave keys)
//   F1                   the help page of the item under the bar (help.h);
//                        the menu keeps the help context on that page as
//                        the bar moves, so the kit's help key shows it too
//   mouse                a left press or double click on an item chooses
//                        it; the wheel moves the bar
// Other keys are ignored. Unavailable items are drawn in their own
// attribute, skipped by the bar and cannot be chosen.
//
// The menu draws over whatever the window holds at the items' places and
// leaves its last picture there when it returns (the caller usually closes
// the window).

#include <cstdint>
#include <string>
#include <vector>

#include "ui/keys.h"
#include "ui/screen.h"

namespace ui {

struct MenuItem {
    std::uint16_t tag = 0;         // what runMenu returns for it; not 0
    int row = 0;                   // window-relative position of the bar
    int column = 0;
    std::string text;              // CP437 bytes
    std::uint8_t selectLetter = 0; // 0: none; compared without regard to case
    std::uint16_t helpPage = 0;    // 0: no help page
    bool available = true;
};

struct MenuAttributes {
    Attribute text = 0x1A;             // an item's text and the rest of its bar
    Attribute selectLetter = 0x1F;     // the select letter of an item not under the bar
    Attribute unavailable = 0x08;      // an item that cannot be chosen
    Attribute bar = 0x4F;              // the item under the selection bar
    Attribute barSelectLetter = 0x4F;  // the select letter within the bar
};

enum class MenuLayout : std::uint8_t { Vertical, Horizontal };

struct MenuDefinition {
    std::vector<MenuItem> items;
    MenuAttributes attributes;
    MenuLayout layout = MenuLayout::Vertical;
    std::uint16_t startTag = 0;  // the item under the bar at the start; 0 or
                                 // unknown: the first available item
    int barWidth = 0;            // columns of each item's bar; 0: its text's length
    int textOffset = 0;          // where the text starts within the bar
    std::vector<KeyCode> leaveKeys;  // keys that leave the menu as Esc does
};

// Runs a menu in the active window. Returns the chosen item's tag, 0 when
// the user left it with Esc, -1 when the kit fails: not started, no active
// window, or no available item with a tag other than 0.
int runMenu(const MenuDefinition& menu) noexcept;

// Draws the menu in the active window with the bar on `barTag` (0: none),
// without reading keys. runMenu draws through it; a program can use it to
// show a menu that is not running. -1 without an active window.
int drawMenu(const MenuDefinition& menu, std::uint16_t barTag) noexcept;

}  // namespace ui
