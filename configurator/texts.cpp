/*
 * Keeps the editor's fixed texts in one static object, which loadEditorTexts fills from the kit's
 * messages. Until that call each text is an empty string, so it has to come before the menu, a
 * form or a question box is shown.
 */
#include "configurator/texts.h"

#include "msgbase/message_numbers.h"
#include "ui/kit.h"
#include "ui/message_numbers.h"

namespace configurator {

namespace msg = msgbase::msg;

std::string copyMessage(std::uint16_t number) { return std::string(ui::messageText(number)); }

std::string wordFromMessage(std::string_view message) {
    std::string word(message.substr(0, 3));
    // Pads a short word: "No" becomes "No" and one blank, while substr has already cut a longer
    // one to three.
    word.resize(3, ' ');
    return word;
}

EditorTexts& editorTexts() {
    static EditorTexts texts;
    return texts;
}

void loadEditorTexts() {
    EditorTexts& t = editorTexts();
    t.menuItems[0] = copyMessage(msg::kMenuPaths);
    t.menuItems[1] = copyMessage(msg::kMenuOptions);
    t.menuItems[2] = copyMessage(msg::kMenuCommands);
    t.menuHeading = copyMessage(msg::kMenuHeading);
    t.hintHelp = copyMessage(msg::kHintHelp);
    t.hintFormLeave = copyMessage(msg::kHintFormLeave);
    t.hintMenuLeave = copyMessage(msg::kHintMenuLeave);
    t.yesWord = wordFromMessage(ui::messageText(msg::kYesWord));
    t.noWord = wordFromMessage(ui::messageText(msg::kNoWord));
    t.noticeLine = copyMessage(msg::kNoticeLine);
    t.insertWord = copyMessage(ui::msg::kKitInsert);
    t.overtypeWord = copyMessage(ui::msg::kKitOverwrite);
}

}  // namespace configurator
