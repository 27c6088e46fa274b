#pragma once
// The description collector: turns description texts (DESC and LDESC values,
// lines of FILE_ID.DIZ) into the lines of the description buffer.
//
// The buffer holds a zero-terminated text of lines of 1 to 45 characters,
// each ending in CR LF; no line is empty or begins with a byte below 33. A
// text is trimmed and wrapped at 45 columns, breaking at blanks so that no
// word that fits on a line is split. The buffer holds 2450 bytes with its
// zero byte; a line that would not fit is dropped, and so is every later
// line of the same description, so the list never shows a line cut short.

#include <cstddef>

namespace processor {

inline constexpr std::size_t kDescriptionWidth = 45;

enum class DescriptionMode { Replace, Append };

struct TicState;

// Adds `text` (zero-terminated, changed in place) to the description buffer
// of a TIC file; Replace empties the description first.
void collectDescription(TicState& tic, char* text, DescriptionMode mode) noexcept;

// The same on any buffer of `size` bytes (the run's buffer is one of them).
// `full` is set when a line did not fit; no line is added after that until a
// Replace starts the description afresh.
void collectDescriptionInto(char* description, std::size_t size, bool& full, char* text,
                            DescriptionMode mode) noexcept;

}  // namespace processor
