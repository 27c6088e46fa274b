// Menus: the bar moves over the available items; a choice returns its tag.
#include "ui/menu.h"

#include <algorithm>
#include <new>

#include "ui/help.h"
#include "ui/internal/caret_scope.h"
#include "ui/kit.h"

namespace ui {
namespace {

// Draws a menu's items in the active window and runs a key loop over them until a tag is chosen or
// the menu is left. runMenu enters chooseItem, which keeps the bar as an index into the items and
// calls drawMenu before each key it reads. drawItems receives a tag instead of that index and
// finds the bar by comparing tags. Drawing and mouse hits share barWidth, so the clickable area
// matches the picture. The menu definition is never changed, and an active window must exist
// before either entry point is called.
std::uint8_t upper(std::uint8_t ch) { return ch >= 'a' && ch <= 'z' ? ch - 32 : ch; }

// Tag 0 is excluded because runMenu returns 0 for a menu that was left without a choice.
bool choosable(const MenuItem& item) { return item.available && item.tag != 0; }

// Without a fixed width the bar covers the offset and the text: offset 2 and "Open" give 6. A
// negative offset counts as 0.
int barWidth(const MenuDefinition& menu, const MenuItem& item) {
    if (menu.barWidth > 0) return menu.barWidth;
    return std::max(0, menu.textOffset) + static_cast<int>(item.text.size());
}

// Where the select letter stands in the item's text, or -1.
int letterPosition(const MenuItem& item) {
    if (item.selectLetter == 0) return -1;
    for (std::size_t i = 0; i < item.text.size(); ++i)
        if (upper(static_cast<std::uint8_t>(item.text[i])) == upper(item.selectLetter))
            return static_cast<int>(i);
    return -1;
}

// The next choosable item from `from` in steps of `step`, wrapping; `from`
// itself when it is the only one.
int stepFrom(const MenuDefinition& menu, int from, int step) {
    const int count = static_cast<int>(menu.items.size());
    // n runs up to count, so the last candidate is `from` itself after a full circle.
    for (int n = 1; n <= count; ++n) {
        // The % of a negative number is negative or zero in C++, hence the added count: with 4
        // items, from 0 by -1 gives (-1 + 4) % 4 = 3.
        const int i = ((from + step * n) % count + count) % count;
        if (choosable(menu.items[i])) return i;
    }
    return from;
}

// The item whose bar covers a window-relative position, or -1.
int itemAt(const MenuDefinition& menu, int row, int column) {
    // The first match wins where bars overlap. Unavailable items are found too, so the caller must
    // still check choosable.
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        if (item.row == row && column >= item.column && column < item.column + barWidth(menu, item))
            return static_cast<int>(i);
    }
    return -1;
}

// The bar is matched by tag, so choosable items that share a tag would all be drawn under it.
void drawItems(const MenuDefinition& menu, std::uint16_t barTag) {
    const MenuAttributes& a = menu.attributes;
    const int offset = std::max(0, menu.textOffset);
    for (const MenuItem& item : menu.items) {
        const bool onBar = barTag != 0 && item.tag == barTag && choosable(item);
        const Attribute attr = !item.available ? a.unavailable : onBar ? a.bar : a.text;
        const int width = barWidth(menu, item);
        std::string bar(static_cast<std::size_t>(width), ' ');
        // Text beyond the bar is cut: width 6 and offset 2 leave room for 4 characters.
        for (std::size_t i = 0; i < item.text.size() && offset + static_cast<int>(i) < width; ++i)
            bar[offset + i] = item.text[i];
        printAt(item.row, item.column, attr, bar);
        if (onBar) markSelection(item.row, item.column, width);
        const int letter = letterPosition(item);
        if (item.available && letter >= 0 && offset + letter < width)
            printAt(item.row, item.column + offset + letter, onBar ? a.barSelectLetter : a.selectLetter,
                    std::string_view(item.text).substr(letter, 1));
    }
}

int chooseItem(const MenuDefinition& menu) {
    if (!kitStarted()) return -1;
    const WindowHandle window = activeWindow();
    if (window == kNoWindow) return -1;
    int current = -1;
    // The first choosable item is the fallback, and a choosable item with startTag replaces it. A
    // startTag naming an unavailable item therefore has no effect.
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        if (!choosable(menu.items[i])) continue;
        if (current < 0) current = static_cast<int>(i);
        if (menu.startTag != 0 && menu.items[i].tag == menu.startTag) {
            current = static_cast<int>(i);
            break;
        }
    }
    if (current < 0) return -1;

    const bool vertical = menu.layout == MenuLayout::Vertical;
    const KeyCode previousKey = vertical ? key::kUp : key::kLeft;
    const KeyCode nextKey = vertical ? key::kDown : key::kRight;
    const KeyCode previousOther = vertical ? key::kLeft : key::kUp;
    const KeyCode nextOther = vertical ? key::kRight : key::kDown;

    HelpContextScope context(menu.items[current].helpPage);
    internal::CaretScope caret(false);
    int result = 0;
    for (;;) {
        // Checked on each pass, since the window may have been closed while a key was awaited or
        // help was shown.
        if (!windowOpen(window)) {
            result = -1;
            break;
        }
        const MenuItem& item = menu.items[current];
        setHelpContext(item.helpPage);
        drawMenu(menu, item.tag);
        const KeyCode key = readKey();
        // Leave keys are tested before the other keys, so one that is also Enter, an arrow or a
        // select letter leaves the menu.
        if (key == key::kEsc ||
            std::find(menu.leaveKeys.begin(), menu.leaveKeys.end(), key) != menu.leaveKeys.end()) {
            result = 0;
            break;
        }
        if (key == key::kEnter) {
            result = item.tag;
            break;
        }
        if (key == previousKey || key == previousOther || key == key::kMouseWheelUp) {
            current = stepFrom(menu, current, -1);
        } else if (key == nextKey || key == nextOther || key == key::kMouseWheelDown) {
            current = stepFrom(menu, current, 1);
        } else if (key == key::kHome || key == key::kPgUp || key == key::kCtrlHome || key == key::kCtrlPgUp) {
            // Starting at the last item, the first step wraps to index 0, so the search finds the
            // first choosable item.
            current = stepFrom(menu, -1 + static_cast<int>(menu.items.size()), 1);
        } else if (key == key::kEnd || key == key::kPgDn || key == key::kCtrlEnd || key == key::kCtrlPgDn) {
            // Likewise, one step back from index 0 wraps to the last item and searches upwards.
            current = stepFrom(menu, 0, -1);
        } else if (key == key::kF1) {
            showHelp(item.helpPage);
        } else if (key == key::kMouseLeftDown || key == key::kMouseLeftDouble) {
            const Rect rect = windowRect(window);
            // Half the difference between outer and inner rows is the border's thickness: 10 outer
            // and 8 inner rows give 1. It turns screen positions into window-relative ones.
            const int inset = (rect.rows() - windowRows(window)) / 2;
            const int hit = itemAt(menu, mouseRow() - rect.top - inset, mouseColumn() - rect.left - inset);
            if (hit >= 0 && choosable(menu.items[hit])) {
                current = hit;
                result = menu.items[hit].tag;
                // The loop draws only at its top, so the chosen item needs this draw to be left
                // under the bar.
                drawMenu(menu, menu.items[hit].tag);
                break;
            }
        } else if (!isMouseEvent(key) && keyChar(key) > ' ') {
            // Blanks and control characters never get here. A select letter that does not occur in
            // the item's text still works, though it is not highlighted.
            const std::uint8_t typed = upper(keyChar(key));
            const auto match = std::find_if(menu.items.begin(), menu.items.end(), [&](const MenuItem& i) {
                return choosable(i) && i.selectLetter != 0 && upper(i.selectLetter) == typed;
            });
            if (match != menu.items.end()) {
                current = static_cast<int>(match - menu.items.begin());
                result = match->tag;
                drawMenu(menu, match->tag);
                break;
            }
        }
    }
    clearSelection();
    return result;
}

}  // namespace

int drawMenu(const MenuDefinition& menu, std::uint16_t barTag) noexcept {
    if (activeWindow() == kNoWindow) return -1;
    try {
        drawItems(menu, barTag);
    } catch (const std::bad_alloc&) {  // the call is noexcept: -1, as for a menu that cannot be drawn
        return -1;
    }
    return 0;
}

// Only bad_alloc becomes -1; another exception would end the program, as the function is noexcept.
int runMenu(const MenuDefinition& menu) noexcept {
    try {
        return chooseItem(menu);
    } catch (const std::bad_alloc&) {  // the call is noexcept: -1, as for a menu that cannot run
        return -1;
    }
}

}  // namespace ui
