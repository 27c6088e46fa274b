#pragma once
// The host side of the processor's file work.
//
// Locks between runs: only one run at a time works on a TIC directory (see
// directory_lock.h). Beneath that, a run holds each TIC file it takes up
// under an exclusive lock until the TIC file's outcome is settled; another
// run that meets the lock leaves that TIC file alone, so every TIC file is
// handled by one run only. The new-files list is locked while a run writes
// its entries (runs of configurations that share only the list).
//
// Temporary copies, where the file system has no unnamed files: such a copy
// is written as ".%korveld-partial-<pid>-<n>" in the destination directory.
// The leading dot hides it from searches for ordinary files, and the "%"
// keeps every FILE value from naming it. While it exists it is held under an
// exclusive lock, so that a second run can tell a live copy from a leftover
// of a killed run. The placement journal is held the same way.

#include <cstddef>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "processor/copy_result.h"
#include "processor/file_identity.h"

namespace processor {

class Run;

inline constexpr std::string_view kPartialPrefix = ".%korveld-partial-";

// Holds the new-files list under an exclusive lock for its life: two runs
// at once never write entries over each other.
class ListLock {
public:
    explicit ListLock(dos::Handle list) noexcept;
    ~ListLock();
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    dos::Handle list_;
};

// The device and inode of an open file, and of a named one (a link is not
// followed). False when there is none.
bool handleIdentity(dos::Handle handle, FileIdentity& identity) noexcept;
bool pathIdentity(const char* dosPath, FileIdentity& identity) noexcept;
// The identity of the file a path leads to, through a link.
bool followedIdentity(const char* dosPath, FileIdentity& identity) noexcept;
// The version of a named file (a link is not followed).
bool pathVersion(const char* dosPath, FileVersion& version) noexcept;
// The version of a file as its open found it (dos::open's status).
FileVersion versionOf(const dos::EntryStatus& status) noexcept;
// True when a file is the version recorded: the same inode, size and
// modification time (the device number is no part of it: after a reboot a
// file system can come back under another one).
bool sameVersion(const FileVersion& there, const FileVersion& recorded) noexcept;
// Deletes the named file only when it is still the very file recorded
// (a known version, the same inode, size and modification time): Done when
// it was deleted, Kept when it is another file or gone (nothing to delete),
// CannotRemove with the host's reason when the host refused the deletion.
HostResult removeIfSame(const char* dosPath, const FileVersion& version) noexcept;
// Deletes a file: Done, or CannotRemove with the host's reason.
HostResult removeFile(const char* dosPath) noexcept;
// Commits a directory's entries to stable storage: Done, or
// CannotCommitDirectory with the host's reason.
HostResult commitDirectoryEntries(const char* dosDirectory) noexcept;

// The line for tellHostFailure (hostProblemText): what could not be done on
// which DOS path, the host path, the host's reason, and what that leaves.
std::string hostFailureText(const std::string& doing, const std::string& path, int error,
                            const std::string& outcome = {});

// True when both handles are open on one file.
bool sameOpenFile(dos::Handle first, dos::Handle second) noexcept;
// True when a file is the run's open new-files list (whose identity is
// looked at once per run).
bool isTheListFile(Run& run, const FileIdentity& file) noexcept;

// Locks an open temporary file for the life of its handle.
void holdPartial(dos::Handle handle) noexcept;

// True when nobody holds the file open under the lock: a leftover.
bool isLeftover(dos::Handle handle) noexcept;

}  // namespace processor
