#pragma once
// The test that a FILE value from a TIC file is a plain file name.
//
// A TIC file comes from outside. Its FILE value becomes part of paths in the
// inbound and destination directories and of the archiver's command line, so
// it is taken only when it names one file in the directory it is appended
// to: no path separator or drive (`\`, `/`, `:`), not `.` or `..`, no control
// bytes or blanks, and none of the characters that a command line treats
// specially (redirection, pipes, variables, wildcards, argument separators).
// Anything else is treated as a file that is not there.

#include <string>
#include <string_view>

namespace processor {

bool isPlainFileName(std::string_view name) noexcept;

// Why a FILE value is not a plain file name, in words for the sysop
// ("it holds '$', which a shell expands"); empty when it is one.
std::string refusedNameReason(std::string_view name);

// True when a name found in a directory can be appended to the directory's
// DOS path and still name that entry: a host name may hold a backslash or a
// colon, which a DOS path would read as a separator or a drive, and so lead
// out of the directory.
bool isAddressableEntryName(std::string_view name) noexcept;

}  // namespace processor
