#pragma once
// An exclusive lock on a directory, held until it is released or the object ends.
//
// Two ticproc runs at once on one TIC directory (a cron job that overlaps the
// mailer's event) would read the same TIC files, and two extractions at once
// into one temporary directory would take each other's FILE_ID.DIZ: one
// file's description would be listed for another. So a run holds the lock of
// its TIC directory for its whole life, and each extraction holds the lock
// of the temporary directory from the removal of an old FILE_ID.DIZ to the
// removal of its own. The lock is the DOS layer's (dos::lock) on the
// directory itself: it goes with the process, so a killed run never leaves
// it behind, and the handle is closed on exec, so archivers do not inherit
// it.
//
// A directory the run holds already (the temporary directory configured as
// the TIC directory) is held once more at once: a run never waits on its
// own lock. The run's locks share one HeldDirectories for that.

#include <cstdint>
#include <string>
#include <vector>

namespace processor {

// How long a second run waits for the first to finish with the TIC
// directory, and an extraction for another run's extraction.
inline constexpr int kTicDirectoryWaitSeconds = 30;
inline constexpr int kTempDirectoryWaitSeconds = 60;

// The lock is held from acquire() until release() or the end of the
// object. The directory is resolved and opened at the first acquire and
// kept open (closed on exec), so a lock taken again and again during a run
// (the temporary directory's, around each extraction) costs the lock alone.
// A directory that could not be opened is looked for again at the next
// acquire; another directory text opens that one in its place.
// The directories that a run's locks hold, by identity.
class HeldDirectories {
public:
    struct Held {
        std::uint64_t device;
        std::uint64_t inode;
    };
    bool holds(const Held& directory) const noexcept;
    void add(const Held& directory);
    void remove(const Held& directory) noexcept;

private:
    std::vector<Held> held_;
};

class DirectoryLock {
public:
    explicit DirectoryLock(HeldDirectories& held) noexcept : held_(held) {}
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    ~DirectoryLock();

    // Takes the lock on `directory` (a DOS directory text, ending in its
    // separator; the current directory when empty), waiting up to
    // `waitSeconds`. 0 when it is held, and also when the directory cannot
    // be opened or locked at all (nothing to guard then); -1 when another
    // process held it for the whole wait.
    int acquire(const std::string& directory, int waitSeconds) noexcept;
    void release() noexcept;

private:
    HeldDirectories& held_;
    std::string directory_;
    int handle_ = -1;
    bool identified_ = false;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    bool locked_ = false;  // a lock of our own (not one the process held already)
};

}  // namespace processor
