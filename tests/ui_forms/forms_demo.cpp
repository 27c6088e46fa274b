// A small program of the kit's menus, forms, question box and help, for the
// run in a real terminal (forms_terminal_test). It shows a menu; the first
// item edits a two-field form, the second asks a question, the third ends.
// Each result is written on the status row, and at the end on standard
// output.
#include <cstdio>
#include <string>

#include "ui/form.h"
#include "ui/help.h"
#include "ui/kit.h"
#include "ui/menu.h"
#include "ui/pushbutton.h"

namespace {

using namespace ui;

// The form edits these two arrays in place, so what was typed stays from one menu round to the
// next and is still there for the closing line. Each holds one character more than its picture
// allows, for the ending zero: 20 + 1 here, 3 + 1 for the count.
char name[21] = "";
char count[4] = "7";
// Stays -2 until a question is answered; the box gives the button's index, so Yes is 0 and No is
// 1.
int answer = -2;

void status(const std::string& text) {
    // Blank the whole row first, or a shorter text would leave the tail of a longer one behind it.
    printAt(24, 0, 0x1F, std::string(80, ' '));
    printAt(24, 1, 0x1F, text);
}

void editForm() {
    const WindowHandle window = openWindow(5, 10, 12, 69, Border::Single, 0x1F, 0x1F);
    borderText(BorderSide::Top, 2, 0x1C, " Entry form ");
    FormField nameField;
    nameField.tag = 1;
    nameField.row = 1;
    nameField.promptColumn = 2;
    nameField.fieldColumn = 12;
    nameField.prompt = "Name";
    nameField.picture = "!(20)";
    nameField.buffer = name;
    nameField.bufferSize = sizeof name;
    nameField.helpPage = 2;
    nameField.upperCase = true;
    // The copy takes over the columns and the help page; whatever differs must be set again below,
    // upperCase included.
    FormField countField = nameField;
    countField.tag = 2;
    countField.row = 3;
    countField.prompt = "Count";
    countField.picture = "9(3)";
    countField.buffer = count;
    countField.bufferSize = sizeof count;
    countField.upperCase = false;
    Form form;
    form.build({nameField, countField}, {}, [](Form&) -> KeyCode {
        const KeyCode key = readKey();
        // Esc reaches the form as Ctrl-Enter, so leaving with Esc keeps the changes.
        return key == key::kEsc ? key::kCtrlEnter : key;
    });
    form.run(1);
    closeWindow(window);
}

bool helpSource(std::uint16_t number, HelpText& page) {
    if (number == 1) {
        page.title = "Menu help";
        page.body = "Choose an item with Enter or its letter.\nSee also the form help.";
        // The body must be set before this, as the reference is an offset into it: the words start
        // at 50, are 13 long and lead to page 2.
        page.references.push_back({static_cast<std::uint16_t>(page.body.find("the form help")), 13, 2});
        return true;
    }
    if (number == 2) {
        page.title = "Form help";
        page.body = "Type a name and a count. Esc keeps the changes.";
        return true;
    }
    // For other numbers the help window shows missingTitle and missingText.
    return false;
}

}  // namespace

int main() {
    std::string error;
    if (kitStart("FORMS.HLP", nullptr, &error) != 0) {
        std::fprintf(stderr, "forms_demo: %s\n", error.c_str());
        return 1;
    }
    // The demo has no message base: the help window's words are its own.
    HelpSettings help;
    help.onOpen = [] { setShadow(0x07); };
    help.closeWord = "Close";
    help.backWord = "Back";
    help.hintText = " Tab Next  Enter Choose  Esc Close ";
    help.missingText = "There is no help for this subject.";
    help.missingTitle = "Help";
    defineHelp(help, helpSource);
    hideCursor();
    openWindow(0, 0, 24, 79, Border::None, 0x33, 0x33);
    fillBox(0, 0, 23, 79, 176, 0x30);

    std::uint16_t last = 1;
    for (;;) {
        const WindowHandle window = openWindow(14, 20, 20, 59, Border::Double, 0x13, 0x13);
        printCentered(0, 0x1C, "Forms demo");
        MenuDefinition menu;
        menu.items = {
            {1, 2, 0, "Edit the form", 'E', 1, true},
            {2, 3, 0, "Ask a question", 'A', 1, true},
            {3, 4, 0, "Quit", 'Q', 1, true},
        };
        menu.startTag = last;
        // Columns 20 to 59 make 40, less the two borders.
        menu.barWidth = 38;
        menu.textOffset = 10;
        const int chosen = runMenu(menu);
        closeWindow(window);
        if (chosen == 1) {
            editForm();
            status("FORM name=" + std::string(name) + " count=" + count);
        } else if (chosen == 2) {
            answer = pushButtonBox("Keep the changes made in the form?", {"Yes", "No"});
            status("ANSWER=" + std::to_string(answer));
        } else {
            // Any result but 1 or 2 ends the program, not just Quit's 3.
            break;
        }
        // Only 1 or 2 gets here, so the cast loses nothing and the next menu starts on the item
        // just used.
        last = static_cast<std::uint16_t>(chosen);
    }
    endHelp();
    // The user's screen must be back before the printf, or the results would not be left on it.
    kitEnd();
    std::printf("FORMS DEMO DONE name=%s count=%s answer=%d\n", name, count, answer);
    return 0;
}
