// The run's locks and the identities of its files, on the DOS layer's
// locks and statuses.
#include "processor/host_files.h"

#include <cerrno>
#include <new>

#include "dos/path.h"
#include "processor/host_problem.h"
#include "processor/run_state.h"

namespace processor {

// The handle is neither opened nor closed here: it must stay open until the destructor has
// unlocked it.
ListLock::ListLock(dos::Handle list) noexcept : list_(list) {
    if (list_ != dos::kNoHandle) dos::lock(list_, true);
}

ListLock::~ListLock() {
    if (list_ != dos::kNoHandle) dos::unlock(list_);
}

// On false, identity is left as it was, so callers must test the result before they use it.
bool handleIdentity(dos::Handle handle, FileIdentity& identity) noexcept {
    dos::EntryStatus status;
    if (handle == dos::kNoHandle || dos::fileStatus(handle, status) != 0) return false;
    identity = {status.device, status.inode};
    return true;
}

bool pathIdentity(const char* dosPath, FileIdentity& identity) noexcept {
    try {
        dos::EntryStatus entry;
        if (dos::entryStatus(dosPath, entry) != 0) return false;
        identity = {entry.device, entry.inode};
        return true;
    } catch (const std::bad_alloc&) {  // an identity not known: never taken for a file's own
        return false;
    }
}

bool followedIdentity(const char* dosPath, FileIdentity& identity) noexcept {
    try {
        const dos::Handle handle = dos::open(dosPath, dos::Access::Read, dos::Links::Follow);
        // The open handle is asked, not the path a second time, so the identity is that of the
        // file this open reached. A failed open needs no test before this call, as handleIdentity
        // answers false for it.
        const bool known = handleIdentity(handle, identity);
        if (handle != dos::kNoHandle) dos::close(handle);
        return known;
    } catch (const std::bad_alloc&) {  // an identity not known: never taken for a file's own
        return false;
    }
}

FileVersion versionOf(const dos::EntryStatus& status) noexcept {
    FileVersion version;
    version.identity = {status.device, status.inode};
    version.size = status.size;
    version.seconds = static_cast<std::int64_t>(status.modified.tv_sec);
    version.nanoseconds = static_cast<long>(status.modified.tv_nsec);
    return version;
}

bool pathVersion(const char* dosPath, FileVersion& version) noexcept {
    try {
        dos::EntryStatus entry;
        // Only an ordinary file gets a version; for a directory the answer is false, which makes
        // removeIfSame keep it.
        if (dos::entryStatus(dosPath, entry) != 0 || !entry.ordinary) return false;
        version = versionOf(entry);
        return true;
    } catch (const std::bad_alloc&) {  // a version not known: the file is kept, as one that changed
        return false;
    }
}

bool sameVersion(const FileVersion& there, const FileVersion& recorded) noexcept {
    // The device is left out: a file system can come back from a reboot
    // under another device number, its inodes, sizes and times unchanged.
    return there.identity.inode == recorded.identity.inode && there.size == recorded.size &&
           there.seconds == recorded.seconds && there.nanoseconds == recorded.nanoseconds;
}

HostResult removeIfSame(const char* dosPath, const FileVersion& version) noexcept {
    FileVersion there;
    // A record of size -1 is Kept without a look at the disk. A file recorded with 100 bytes and
    // now found with 120 is Kept too, and so is one whose status cannot be read.
    if (!version.known() || !pathVersion(dosPath, there) || !sameVersion(there, version)) return {HostOutcome::Kept};
    return removeFile(dosPath);
}

HostResult removeFile(const char* dosPath) noexcept {
    // Cleared first, so that an errno left by an earlier call is not given as the reason; a
    // failure that sets none is told as EIO.
    errno = 0;
    if (dos::remove(dosPath) == 0) return {};
    return {HostOutcome::CannotRemove, errno != 0 ? errno : EIO};
}

HostResult commitDirectoryEntries(const char* dosDirectory) noexcept {
    errno = 0;
    if (dos::commitDirectory(dosDirectory) == 0) return {};
    return {HostOutcome::CannotCommitDirectory, errno != 0 ? errno : EIO};
}

std::string hostFailureText(const std::string& doing, const std::string& path, int error, const std::string& outcome) {
    return hostProblemText({doing, path, error != 0 ? error : EIO, outcome, ""});
}

bool sameOpenFile(dos::Handle first, dos::Handle second) noexcept {
    FileIdentity a, b;
    // Both identities must be known, so two handles that are not open do not count as one file.
    return handleIdentity(first, a) && handleIdentity(second, b) && a == b;
}

bool isTheListFile(Run& run, const FileIdentity& file) noexcept {
    ListState& list = run.list;
    if (list.handle == dos::kNoHandle) return false;
    if (!list.known) {
        // Set before the look, so a failed one is not tried again. The identity is then all
        // zeroes, which stands for not known, and the last test lets that match no file.
        list.known = true;
        if (!handleIdentity(list.handle, list.identity)) list.identity = FileIdentity{};
    }
    return list.identity != FileIdentity{} && file == list.identity;
}

void holdPartial(dos::Handle handle) noexcept {
    if (handle != dos::kNoHandle) dos::lock(handle, false);
}

bool isLeftover(dos::Handle handle) noexcept {
    if (handle == dos::kNoHandle) return false;
    // holdPartial takes this same lock for a live copy, so a refusal here means a holder. A lock
    // that is got is given back at once: after a true answer the caller holds none.
    if (dos::lock(handle, false) != 0) return false;
    dos::unlock(handle);
    return true;
}

}  // namespace processor
