#pragma once
// The three entry forms as tables: where each field stands, which buffer it
// edits and whether typed letters are made upper case.
//
// Rows and columns count in the form work window (row 0 is screen row 4,
// column 0 screen column 1). The field with tag i has its prompt, picture
// and help page in the runs of texts that start at promptBase, pictureBase
// and helpBase: message promptBase + i - 1 and so on.
// Buffers are given as offset and size within the form's data: the
// configuration record for the paths and commands forms, the option words
// for the options form.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "config/config.h"
#include "configurator/option_keys.h"
#include "msgbase/message_numbers.h"

namespace configurator {

enum class LeaveCheck : std::uint8_t { None, Directory };

// What becomes of typed letters. A path that begins with '/' is a host
// path, whose letters mean what they say (/srv/bbs/in is not /SRV/BBS/IN):
// typed into one, they stay as typed; DOS paths are upper case.
enum class TypedLetters : std::uint8_t { AsTyped, Upper, UpperInDosPaths };

struct FieldRow {
    std::uint16_t tag;
    int row;
    int promptColumn;
    int fieldColumn;
    std::size_t offset;  // of the buffer in the form's data
    std::size_t size;    // of the buffer, its NUL included
    TypedLetters letters;
    LeaveCheck leave;
};

struct FormTable {
    std::uint16_t title;
    std::uint16_t promptBase;
    std::uint16_t pictureBase;
    std::uint16_t helpBase;
    std::span<const FieldRow> fields;
};

namespace tables {

using config::Record;
using enum TypedLetters;

// Paths form: four directories and the new-files list; the directories get
// their closing backslash when left.
inline constexpr std::array<FieldRow, 5> kPathsFields = {{
    {1, 1, 1, 35, offsetof(Record, ticDirectory), config::kPathSize, UpperInDosPaths, LeaveCheck::Directory},
    {2, 2, 1, 35, offsetof(Record, inboundDirectory), config::kPathSize, UpperInDosPaths, LeaveCheck::Directory},
    {3, 3, 1, 35, offsetof(Record, newFilesList), config::kPathSize, UpperInDosPaths, LeaveCheck::None},
    {4, 4, 1, 35, offsetof(Record, destinationDirectory), config::kPathSize, UpperInDosPaths, LeaveCheck::Directory},
    {5, 5, 1, 35, offsetof(Record, tempDirectory), config::kPathSize, UpperInDosPaths, LeaveCheck::Directory},
}};

// Options form: the four option words, in the order of the flags.
inline constexpr std::array<FieldRow, 4> kOptionsFields = {{
    {1, 1, 1, 45, 0 * kOptionWordSize, kOptionWordSize, Upper, LeaveCheck::None},
    {2, 2, 1, 45, 1 * kOptionWordSize, kOptionWordSize, Upper, LeaveCheck::None},
    {3, 3, 1, 45, 2 * kOptionWordSize, kOptionWordSize, Upper, LeaveCheck::None},
    {4, 4, 1, 45, 3 * kOptionWordSize, kOptionWordSize, Upper, LeaveCheck::None},
}};

// Archiver commands form: kept as typed (the defaults hold a lower-case e).
inline constexpr std::array<FieldRow, 4> kCommandsFields = {{
    {1, 1, 1, 35, offsetof(Record, zipCommand), config::kCommandSize, AsTyped, LeaveCheck::None},
    {2, 2, 1, 35, offsetof(Record, arjCommand), config::kCommandSize, AsTyped, LeaveCheck::None},
    {3, 3, 1, 35, offsetof(Record, lhaCommand), config::kCommandSize, AsTyped, LeaveCheck::None},
    {4, 4, 1, 35, offsetof(Record, arcCommand), config::kCommandSize, AsTyped, LeaveCheck::None},
}};

}  // namespace tables

inline constexpr FormTable kPathsForm{msgbase::msg::kPathsTitle, msgbase::msg::kPathsPrompts,
                                      msgbase::msg::kPathsPictures, msgbase::msg::kPathsFieldHelp,
                                      tables::kPathsFields};
inline constexpr FormTable kOptionsForm{msgbase::msg::kOptionsTitle, msgbase::msg::kOptionsPrompts,
                                        msgbase::msg::kOptionsPictures, msgbase::msg::kOptionsFieldHelp,
                                        tables::kOptionsFields};
inline constexpr FormTable kCommandsForm{msgbase::msg::kCommandsTitle, msgbase::msg::kCommandsPrompts,
                                         msgbase::msg::kCommandsPictures, msgbase::msg::kCommandsFieldHelp,
                                         tables::kCommandsFields};

// Every field has its prompt, picture and help page in the base.
static_assert(tables::kPathsFields.size() == msgbase::msg::kPathsPromptsCount &&
              tables::kPathsFields.size() == msgbase::msg::kPathsPicturesCount &&
              tables::kPathsFields.size() == msgbase::msg::kPathsFieldHelpCount);
static_assert(tables::kOptionsFields.size() == msgbase::msg::kOptionsPromptsCount &&
              tables::kOptionsFields.size() == msgbase::msg::kOptionsPicturesCount &&
              tables::kOptionsFields.size() == msgbase::msg::kOptionsFieldHelpCount);
static_assert(tables::kCommandsFields.size() == msgbase::msg::kCommandsPromptsCount &&
              tables::kCommandsFields.size() == msgbase::msg::kCommandsPicturesCount &&
              tables::kCommandsFields.size() == msgbase::msg::kCommandsFieldHelpCount);

}  // namespace configurator
