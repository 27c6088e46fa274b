/*
 * Shows the main menu and runs the form chosen from it, again and again, until the menu is left or
 * a form asks to leave. The menu window is closed before a form opens and made anew afterwards. A
 * form's request travels through one shared flag, which is set while the form runs and read once
 * it returns.
 */
#include "configurator/main_menu.h"

#include <array>

#include "configurator/forms.h"
#include "configurator/texts.h"
#include "msgbase/message_numbers.h"

namespace configurator {
namespace {

namespace msg = msgbase::msg;

// The items: tag, row, select letter, help page. Their texts are messages
// 36 to 38, in the same order.
struct ItemPlace {
    std::uint16_t tag;
    int row;
    char selectLetter;
    std::uint16_t helpPage;
};
// The tags must match the cases in runMainMenu, and the order must match texts.menuItems, which is
// read by index.
constexpr std::array<ItemPlace, 3> kItems = {{
    {1, 3, 'A', msg::kPathsForm},
    {2, 4, 'B', msg::kOptionsForm},
    {3, 5, 'C', msg::kCommandsForm},
}};

// The window spans columns 8 to 71, which is 64, less one border column on each side.
constexpr int kInsideWidth = 62;  // columns 9..70
constexpr int kTextOffset = 14;

bool& leavingAfterForm() {
    static bool leaving = false;
    return leaving;
}

}  // namespace

ui::WindowHandle openMainMenuWindow() noexcept {
    const EditorTexts& texts = editorTexts();
    const ui::WindowHandle window =
        ui::openWindow(6, 8, 21, 71, ui::Border::Double, 0x13, 0x13);
    // This and the calls below name no window, so they act on the one just opened.
    ui::setShadow(0x08);
    ui::horizontalLine(1, 0, kInsideWidth, ui::LineType::Single, 0x13);
    ui::printCentered(0, 0x1C, texts.menuHeading);
    ui::borderText(ui::BorderSide::Bottom, 2, 0x1B, texts.hintHelp);
    ui::borderText(ui::BorderSide::Bottom, 45, 0x1B, texts.hintMenuLeave);
    return window;
}

ui::MenuDefinition mainMenu(std::uint16_t lastChoice) {
    const EditorTexts& texts = editorTexts();
    ui::MenuDefinition menu;
    for (std::size_t i = 0; i < kItems.size(); ++i) {
        ui::MenuItem item;
        item.tag = kItems[i].tag;
        item.row = kItems[i].row;
        item.column = 0;
        item.text = texts.menuItems[i];
        item.selectLetter = static_cast<std::uint8_t>(kItems[i].selectLetter);
        item.helpPage = kItems[i].helpPage;
        menu.items.push_back(std::move(item));
    }
    menu.attributes = {0x1A, 0x1F, 0x08, 0x4F, 0x4F};
    menu.layout = ui::MenuLayout::Vertical;
    menu.startTag = lastChoice;
    menu.barWidth = kInsideWidth;
    menu.textOffset = kTextOffset;
    menu.leaveKeys = {kLeaveKey};
    return menu;
}

void leaveAfterForm() noexcept { leavingAfterForm() = true; }

void runMainMenu(std::uint16_t& lastChoice, config::Record& record) {
    // Clears a request left from an earlier call; otherwise, after a return from the save
    // question, the first form would end the menu again.
    leavingAfterForm() = false;
    for (;;) {
        const ui::WindowHandle window = openMainMenuWindow();
        const int chosen = ui::runMenu(mainMenu(lastChoice));
        ui::closeWindow(window);
        switch (chosen) {
        case 1: runPathsForm(record); break;
        case 2: runOptionsForm(record); break;
        case 3: runCommandsForm(record); break;
        default: return;  // Esc, or a menu that failed
        }
        // Reached only for 1 to 3, so leaving the menu keeps the old choice. After the commands
        // form it is 3, and the next menu starts on item C, even in a later call.
        lastChoice = static_cast<std::uint16_t>(chosen);
        if (leavingAfterForm()) return;
    }
}

}  // namespace configurator
