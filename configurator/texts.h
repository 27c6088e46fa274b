#pragma once
// The editor's fixed texts: owned copies of messages from the message base,
// made once at start-up and kept for the whole run (the kit keeps a message
// text only until the next request).

#include <cstdint>
#include <string>
#include <string_view>

namespace configurator {

// A new owned copy of a message's text, for texts that must outlive the
// kit's message buffer.
std::string copyMessage(std::uint16_t number);

// A yes or no word from its message: exactly three characters, the first
// three of the message, padded with blanks when it is shorter.
std::string wordFromMessage(std::string_view message);

struct EditorTexts {
    std::string menuItems[3];   // messages 36, 37, 38
    std::string menuHeading;    // message 48
    std::string hintHelp;       // message 80: main menu and form frame border, offset 2
    std::string hintFormLeave;  // message 82: form frame border, offset 20
    std::string hintMenuLeave;  // message 85: main menu border, offset 45
    std::string yesWord;        // message 83, three characters
    std::string noWord;         // message 84, three characters
    std::string noticeLine;     // message 0x9FFF: the product's notice line
    std::string insertWord;     // message 0xF00F: a form's insert mode
    std::string overtypeWord;   // message 0xF010: its overtype mode
};

// The texts of this run.
EditorTexts& editorTexts();
// Loads them all from the kit's messages.
void loadEditorTexts();

}  // namespace configurator
