/*
 * Asks a question in a box with the yes and no words as buttons 0 and 1.
 */
#include "configurator/saving.h"
#include "configurator/texts.h"
#include "ui/pushbutton.h"

namespace configurator {

int askQuestion(std::string_view text) {
    const EditorTexts& texts = editorTexts();
    ui::PushButtonSettings settings;
    settings.border = ui::Border::Single;
    settings.borderAttr = 0x4F;
    settings.insideAttr = 0x4E;
    // On an 80-column screen this is 80 / 2 - 8 = 32.
    settings.textWidth = ui::screenColumns() / 2 - 8;
    settings.icon = true;
    settings.startButton = 0;
    return ui::pushButtonBox(text, {texts.yesWord, texts.noWord}, settings);
}

}  // namespace configurator
