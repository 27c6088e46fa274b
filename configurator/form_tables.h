#pragma once
// The three entry forms as tables: where each field stands, which buffer it
// edits, its help page and whether typed letters are made upper case.
//
// Rows and columns count in the form work window (row 0 is screen row 4,
// column 0 screen column 1). A field's prompt is message promptBase + i - 1
// and its picture message pictureBase + i - 1, for the field with tag i.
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

struct FieldRow {
    std::uint16_t tag;
    int row;
    int promptColumn;
    int fieldColumn;
    std::size_t offset;  // of the buffer in the form's data
    std::size_t size;    // of the buffer, its NUL included
    std::uint16_t helpPage;
    bool upperCase;      // typed letters made upper case
    LeaveCheck leave;
};

struct FormTable {
    std::uint16_t title;
    std::uint16_t promptBase;
    std::uint16_t pictureBase;
    std::span<const FieldRow> fields;
};

namespace tables {

using config::Record;

// Paths form: four directories and the new-files list; the directories get
// their closing backslash when left.
inline constexpr std::array<FieldRow, 5> kPathsFields = {{
    {1, 1, 1, 35, offsetof(Record, ticDirectory), config::kPathSize, 0x2051, true, LeaveCheck::Directory},
    {2, 2, 1, 35, offsetof(Record, inboundDirectory), config::kPathSize, 0x2052, true, LeaveCheck::Directory},
    {3, 3, 1, 35, offsetof(Record, newFilesList), config::kPathSize, 0x2053, true, LeaveCheck::None},
    {4, 4, 1, 35, offsetof(Record, destinationDirectory), config::kPathSize, 0x2054, true, LeaveCheck::Directory},
    {5, 5, 1, 35, offsetof(Record, tempDirectory), config::kPathSize, 0x2055, true, LeaveCheck::Directory},
}};

// Options form: the four option words, in the order of the flags.
inline constexpr std::array<FieldRow, 4> kOptionsFields = {{
    {1, 1, 1, 45, 0 * kOptionWordSize, kOptionWordSize, 0x3051, true, LeaveCheck::None},
    {2, 2, 1, 45, 1 * kOptionWordSize, kOptionWordSize, 0x3052, true, LeaveCheck::None},
    {3, 3, 1, 45, 2 * kOptionWordSize, kOptionWordSize, 0x3053, true, LeaveCheck::None},
    {4, 4, 1, 45, 3 * kOptionWordSize, kOptionWordSize, 0x3054, true, LeaveCheck::None},
}};

// Archiver commands form: kept as typed (the defaults hold a lower-case e).
inline constexpr std::array<FieldRow, 4> kCommandsFields = {{
    {1, 1, 1, 35, offsetof(Record, zipCommand), config::kCommandSize, 0x4051, false, LeaveCheck::None},
    {2, 2, 1, 35, offsetof(Record, arjCommand), config::kCommandSize, 0x4052, false, LeaveCheck::None},
    {3, 3, 1, 35, offsetof(Record, lhaCommand), config::kCommandSize, 0x4053, false, LeaveCheck::None},
    {4, 4, 1, 35, offsetof(Record, arcCommand), config::kCommandSize, 0x4054, false, LeaveCheck::None},
}};

}  // namespace tables

inline constexpr FormTable kPathsForm{msgbase::msg::kPathsTitle, 0x2001, 0x2031, tables::kPathsFields};
inline constexpr FormTable kOptionsForm{msgbase::msg::kOptionsTitle, 0x3001, 0x3031, tables::kOptionsFields};
inline constexpr FormTable kCommandsForm{msgbase::msg::kCommandsTitle, 0x4001, 0x4031, tables::kCommandsFields};

}  // namespace configurator
