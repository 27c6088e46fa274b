#pragma once
// File placement: copying a received file into the destination directory.
//
// The copy never shows under its real name until it is complete and on
// stable storage: it is written under a temporary name in the destination
// directory (a hidden name holding a character no FILE value may hold, so it
// can never meet a received file's name), committed, given the source's
// modification time, and then renamed to its real name, never replacing a
// file there. The temporary file is held locked while it is written; a run
// that was killed leaves it behind unlocked, and the next run removes it.

#include <cstdint>

namespace processor {

// Result codes of copyReceivedFile.
inline constexpr int kCopied = 0;
inline constexpr int kDuplicate = 1;      // a file of that name is in the destination
inline constexpr int kSameFile = 2;       // source and destination are one file
inline constexpr int kCannotCopy = -1;    // source would not open or read, destination not created
inline constexpr int kShortWrite = 4;     // a write did not take all the bytes (disk full)

// The block size of the copy.
inline constexpr long kCopyBlock = 16384;

// Copies source to destination (DOS paths) as described above. The
// destination is complete or absent afterwards, never partial.
int copyReceivedFile(const char* source, const char* destination) noexcept;

// Places the current TIC file's received file: copies it, lists it, and
// deletes or renames the inbound and TIC files as the configuration says.
// Called only when the received file is in the inbound directory.
void placeReceivedFile() noexcept;

// Removes the temporary files that killed runs left in the destination
// directory (those no running copy holds).
void removeLeftoverCopies() noexcept;

}  // namespace processor
