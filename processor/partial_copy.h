#pragma once
// The temporary files of copies in progress.
//
// A copy is written as ".%korveld-partial-<pid>-<n>" in the destination
// directory. The leading dot hides it from searches for ordinary files, and
// the "%" keeps every FILE value from naming it. While written it is held
// under an exclusive lock, so that a second run at the same time can tell a
// live copy from a leftover.

#include <string>
#include <string_view>

#include "dos/dos.h"

namespace processor {

inline constexpr std::string_view kPartialPrefix = ".%korveld-partial-";

// The name of the next temporary file of this process.
std::string nextPartialName();

// Locks an open temporary file for the life of its handle.
void holdPartial(dos::Handle handle) noexcept;

// True when nobody holds the file open under the lock: a leftover.
bool isLeftover(dos::Handle handle) noexcept;

// True when the path names an ordinary file: not a directory, and not a
// device or pipe whose open or read could wait for ever.
bool isOrdinaryFile(const char* dosPath) noexcept;

}  // namespace processor
