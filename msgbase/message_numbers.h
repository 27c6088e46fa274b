#pragma once
// The numbers of the programs' texts in the message base. The kit's own
// texts (0xF000 and up) are numbered in ui/message_numbers.h, where the kit
// reads them. The texts themselves are in msgbase/texts/korveld.msgs; a
// number here and a text there belong together.

#include <cstdint>

namespace msgbase::msg {

// Editor texts.
inline constexpr std::uint16_t kSaveQuestion = 35;        // save question on leaving
inline constexpr std::uint16_t kMenuPaths = 36;           // main menu item, tag 1
inline constexpr std::uint16_t kMenuOptions = 37;         // main menu item, tag 2
inline constexpr std::uint16_t kMenuCommands = 38;        // main menu item, tag 3
inline constexpr std::uint16_t kMenuHeading = 48;         // main menu heading
inline constexpr std::uint16_t kHintHelp = 80;            // bottom border, offset 2
inline constexpr std::uint16_t kHintSelect = 81;          // spare hint ("Enter selects")
inline constexpr std::uint16_t kHintFormLeave = 82;       // form frame border, offset 20
inline constexpr std::uint16_t kYesWord = 83;             // first three characters used
inline constexpr std::uint16_t kNoWord = 84;
inline constexpr std::uint16_t kHintMenuLeave = 85;       // main menu border, offset 45
inline constexpr std::uint16_t kCreateDirectory = 86;     // after the path; at most 126 characters
inline constexpr std::uint16_t kNotSaved = 87;            // a save failed; the old file is kept
inline constexpr std::uint16_t kSavedNotCommitted = 88;   // saved, the directory not committed
inline constexpr std::uint16_t kHostDirectory = 89;       // "%s": the host directory asked about
inline constexpr std::uint16_t kNotCreated = 90;          // a directory could not be created
inline constexpr std::uint16_t kNoticeLine = 0x9FFF;      // the product's notice line

// The three forms. Each has a base number B: the menu item's help page is B,
// the form title B - 1, the prompt of field i B + i, its picture B + 0x30 + i
// and its help page B + 0x50 + i (fields count from 1).
//
// Picture notation (the texts B + 0x31..): a sequence of position letters,
// each optionally followed by a repeat count in parentheses:
//   X   any character from 32 up (127 excepted), kept as typed
//   !   the same, with typed letters a..z made upper case
//   9   a digit 0..9
//   A   a letter A..Z or a..z
// "!(128)" is 128 positions that take any character and make typed letters
// upper case; "X(45)" 45 positions as typed; "!!!" equals "!(3)". The number
// of positions is the field's length; a field shown narrower than that on
// the screen scrolls. Pictures in the base: paths "!(128)", options "!(3)",
// commands "X(45)".
inline constexpr std::uint16_t kPathsForm = 0x2000;
inline constexpr std::uint16_t kOptionsForm = 0x3000;
inline constexpr std::uint16_t kCommandsForm = 0x4000;
inline constexpr std::uint16_t kPathsTitle = 0x1FFF;
inline constexpr std::uint16_t kOptionsTitle = 0x2FFF;
inline constexpr std::uint16_t kCommandsTitle = 0x3FFF;
inline constexpr std::uint16_t kPromptOffset = 0x01;      // B + kPromptOffset + i - 1
inline constexpr std::uint16_t kPictureOffset = 0x31;     // B + kPictureOffset + i - 1
inline constexpr std::uint16_t kFieldHelpOffset = 0x51;   // B + kFieldHelpOffset + i - 1

}  // namespace msgbase::msg
