#pragma once
// The results of the placement's steps on the host.
//
// What became of a received file's copy, as the steps of a placement hand
// it on (the copy, its name, the group's settling): what happened, and for
// a failure the host's reason and which of the placement's paths it
// concerns (the received file, or the destination directory), so that the
// one message of the failure is made where it is told, after other calls,
// with no errno to carry over. It holds no text: a result is made on every
// copy, and a failure must not need memory to be told.

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace processor {

enum class CopyOutcome : std::uint8_t {
    Copied,      // a complete copy (from finishCopy: under its real name)
    Duplicate,   // a file of that name is in the destination
    SameFile,    // source and destination are one file
    CannotCopy,  // the received file would not open or read, or the copy would not be written or named
    ShortWrite,  // a write did not take all the bytes (disk full)
    WrongSize,   // /CHECKCRC: not the size the TIC file states
    WrongCrc,    // /CHECKCRC: not the CRC-32 the TIC file states
};

// Which file the host refused, for a failed copy.
enum class CopySide : std::uint8_t {
    None,    // neither: the destination, or a source that changed under the copy
    Source,  // reading the received file
    Copy,    // writing or naming the copy in the destination directory
};

struct CopyResult {
    CopyOutcome outcome = CopyOutcome::Copied;
    CopySide side = CopySide::None;
    int reason = 0;  // the host's errno for the failed call; 0 when it gave none

    bool copied() const noexcept { return outcome == CopyOutcome::Copied; }
};

// What became of a step on the host's files outside a copy (a journal
// written or removed, the list's entries, a deletion, a directory's commit,
// a listing rewritten, the new-files list opened, a directory searched), in
// the copy's shape: what happened, and for a failure which call the host
// refused and its reason. The path is the step's own (its file; its
// directory for CommitDirectory), which the caller holds: the result, too,
// holds no text, and the caller makes the one message where it tells it.
enum class HostOutcome : std::uint8_t {
    Done,          // as asked
    Kept,          // a deletion of a recorded version: the file there is another one, or gone
    CannotCreate,  // the file could not be made
    CannotRead,    // a read, a seek or a file's status failed, or a directory may not be searched
    CannotWrite,   // a write failed, or took fewer bytes (reason 0: the disk filled)
    CannotCommit,  // the file would not go to stable storage
    CannotCommitDirectory,
    CannotRemove,  // the host refused a deletion
    CannotOpen,    // a file that is there would not open
    CannotRename,  // a file would not take its name
};

struct HostResult {
    HostOutcome outcome = HostOutcome::Done;
    int reason = 0;  // the host's errno for the failed call; 0 when it gave none

    bool done() const noexcept { return outcome == HostOutcome::Done; }
    bool failed() const noexcept { return outcome != HostOutcome::Done && outcome != HostOutcome::Kept; }
};

// For a test's message.
inline std::ostream& operator<<(std::ostream& out, CopyOutcome outcome) {
    constexpr const char* kNames[] = {"Copied",     "Duplicate", "SameFile", "CannotCopy",
                                      "ShortWrite", "WrongSize", "WrongCrc"};
    return out << kNames[static_cast<std::size_t>(outcome)];
}

inline std::ostream& operator<<(std::ostream& out, HostOutcome outcome) {
    constexpr const char* kNames[] = {"Done",        "Kept",         "CannotCreate",          "CannotRead",
                                      "CannotWrite", "CannotCommit", "CannotCommitDirectory", "CannotRemove",
                                      "CannotOpen",  "CannotRename"};
    return out << kNames[static_cast<std::size_t>(outcome)];
}

}  // namespace processor
