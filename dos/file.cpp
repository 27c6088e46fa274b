// Files in binary mode over host descriptors.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dos/critical.h"
#include "dos/directory.h"
#include "dos/dos.h"
#include "dos/internal/dir_cache.h"
#include "dos/internal/host_ops.h"
#include "dos/internal/host_path.h"
#include "dos/internal/host_state.h"
#include "dos/internal/kept.h"
#include "dos/internal/safe_open.h"
#include "dos/path.h"

namespace dos {
namespace {

// The drive of each open handle, for the critical-error box.
std::vector<char>& handleDrives() { return internal::host().handleDrives; }

void rememberDrive(Handle handle, char drive) {
    if (handle < 0) return;
    auto& drives = handleDrives();
    if (static_cast<std::size_t>(handle) >= drives.size()) drives.resize(static_cast<std::size_t>(handle) + 1, 0);
    drives[static_cast<std::size_t>(handle)] = drive;
}

char driveOfHandle(Handle handle) {
    const auto& drives = handleDrives();
    if (handle >= 0 && static_cast<std::size_t>(handle) < drives.size() && drives[static_cast<std::size_t>(handle)])
        return drives[static_cast<std::size_t>(handle)];
    return 'C';
}

char currentDrive(char drive) { return drive ? drive : 'C'; }

// The host errors that DOS raised as critical errors; false for ordinary ones.
bool criticalCodeFor(int error, bool writing, CriticalCode& code) {
    switch (error) {
        case EROFS: code = CriticalCode::WriteProtected; return true;
        case EIO: code = writing ? CriticalCode::WriteFault : CriticalCode::ReadFault; return true;
#ifdef ENOMEDIUM
        case ENOMEDIUM:
#endif
        case ENXIO: code = CriticalCode::NotReady; return true;
        default: return false;
    }
}

enum class Outcome { Retry, Ignore, Fail };

// Hands a failed call to the critical-error handler when DOS would have.
Outcome afterFailure(char drive, bool writing, DiskArea area) {
    const int error = errno;
    CriticalError info;
    if (!criticalCodeFor(error, writing, info.code)) return Outcome::Fail;
    info.drive = currentDrive(drive);
    info.writing = writing;
    info.area = area;
    const CriticalAction action = raiseCriticalError(info);
    errno = error;
    switch (action) {
        case CriticalAction::Retry: return Outcome::Retry;
        case CriticalAction::Ignore: return Outcome::Ignore;
        default: return Outcome::Fail;
    }
}

// Clears O_NONBLOCK on an ordinary file's handle; false when it is not one
// or the flag was not set (the failure then stands).
bool waitForReads(Handle handle) {
    const int error = errno;
    struct stat st {};
    const int status = ::fcntl(handle, F_GETFL);
    if (status >= 0 && (status & O_NONBLOCK) != 0 && ::fstat(handle, &st) == 0 && S_ISREG(st.st_mode) &&
        ::fcntl(handle, F_SETFL, status & ~O_NONBLOCK) == 0)
        return true;
    errno = error;
    return false;
}

// Runs `op(directory, name)` on the entry a resolved path names: its exact
// spelling first; in a kept directory, when that is not there, the
// listing's spelling that differs only in case. A listed name found gone
// leaves the listing; one found there joins it.
template <class Op>
int onEntry(internal::Resolved& where, Op op) {
    int result = op(where.at(), where.atName.c_str());
    if (where.kept == nullptr) return result;
    if (result >= 0) {
        internal::keptAdded(*where.kept, where.name);
        return result;
    }
    // Not there in that spelling: the listing's spelling, and when the
    // listing held a name that is gone, the listing read again, once.
    for (int reading = 0; result < 0 && errno == ENOENT && reading < 2; ++reading) {
        const std::optional<std::string> other = internal::keptSpelling(*where.kept, where.name);
        if (!other) break;
        if (*other != where.name) {
            internal::respell(where, *other);
            result = op(where.at(), where.atName.c_str());
            if (result >= 0 || errno != ENOENT) break;
        }
        internal::keptStale(*where.kept);
        errno = ENOENT;
    }
    return result;
}

// Opens an existing file by the open rule (safe_open.h), handing host
// errors that DOS raised as critical errors to the handler.
Handle openExisting(internal::Resolved where, int flags, Links links, EntryStatus* opened = nullptr,
                    bool locked = false) {
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    for (;;) {
        struct stat st {};
        const int fd = onEntry(where, [&](int at, const char* name) {
            return internal::openOrdinaryAt(at, name, flags, links, &st, locked);
        });
        // What the check found, also when only the lock was refused.
        if (opened != nullptr && (fd >= 0 || errno == kErrorLocked)) *opened = internal::statusOf(st);
        if (fd >= 0) {
            rememberDrive(fd, where.drive);
            return fd;
        }
        if (errno == EINTR) continue;
        if (afterFailure(where.drive, writing, DiskArea::Directory) != Outcome::Retry) return kNoHandle;
    }
}

// The open of a create call (O_CREAT with O_EXCL or O_TRUNC).
Handle openCreating(const internal::Resolved& where, int flags, bool writing) {
    for (;;) {
        const int fd = ::openat(where.at(), where.atName.c_str(), flags | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
                ::close(fd);
                errno = EISDIR;
                return kNoHandle;
            }
            rememberDrive(fd, where.drive);
            return fd;
        }
        if (errno == EINTR) continue;
        if (afterFailure(where.drive, writing, DiskArea::Directory) != Outcome::Retry) return kNoHandle;
    }
}

int accessFlags(Access access) {
    return access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR;
}

Handle createHost(const char* path, int extra) {
    auto where = internal::resolve(path);
    // A file of the name in another case is the same file (and taken).
    if (extra & O_EXCL) internal::matchTakenName(where);
    else internal::matchName(where);
    internal::EntryChange change(where);
    struct stat st {};
    const bool existed =
        (extra & O_EXCL) == 0 && ::fstatat(where.at(), where.atName.c_str(), &st, 0) == 0;
    const Handle fd = openCreating(where, O_RDWR | O_CREAT | extra, true);
    if (fd >= 0 && !existed) change.succeeded(where.name, true);
    return fd;
}

}  // namespace

namespace internal {

EntryStatus statusOf(const struct stat& st) {
    EntryStatus status;
    status.ordinary = S_ISREG(st.st_mode);
    status.directory = S_ISDIR(st.st_mode);
    status.link = S_ISLNK(st.st_mode);
    status.device = static_cast<std::uint64_t>(st.st_dev);
    status.inode = static_cast<std::uint64_t>(st.st_ino);
    status.size = static_cast<long long>(st.st_size);
    status.modified = st.st_mtim;
    return status;
}

int openOrdinaryAt(int directory, const char* name, int accessFlags, Links links, struct stat* opened,
                   bool locked) noexcept {
    int flags = accessFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == Links::Refuse) flags |= O_NOFOLLOW;
    // A file read is left with its access time: writing it would make the
    // file's inode dirty once more for every TIC and received file of a
    // run (and their blocks of the inode table written again by the next
    // commit). Only the file's owner may ask that (or root): once the host
    // refuses it, the process asks no more (a run's files have one owner)
    // and their times are written.
    bool& accessTimesKept = internal::host().accessTimesKept;
    const bool keepAccessTime = accessTimesKept || (accessFlags & O_ACCMODE) != O_RDONLY;
    int fd = ::openat(directory, name, keepAccessTime ? flags : flags | O_NOATIME);
    if (fd < 0 && errno == EPERM && !keepAccessTime) {
        accessTimesKept = true;
        fd = ::openat(directory, name, flags);
    }
    if (fd < 0) {
        const int error = errno;
        // A pipe without a reader refuses a non-blocking open for writing
        // (ENXIO), a socket any open, a link under O_NOFOLLOW gives ELOOP:
        // say what the name is rather than pass on a reason (a drive not
        // ready) that would send the user to the hardware.
        struct stat st {};
        if ((error == ENXIO || error == EOPNOTSUPP || error == ELOOP) &&
            ::fstatat(directory, name, &st, links == Links::Refuse ? AT_SYMLINK_NOFOLLOW : 0) == 0 &&
            !S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : kErrorNotOrdinaryFile;
        } else {
            errno = error;
        }
        return -1;
    }
    const auto fail = [fd](int error) {
        ::close(fd);
        errno = error;
        return -1;
    };
    // The lock never waits (whoever holds it may hold it for long), and it
    // is taken before the check, so that the one look at the file also
    // tells whether it was deleted while another held it.
    const bool refused = locked && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    const int lockError = errno;
    struct stat st {};
    if (opened == nullptr) opened = &st;
    if (::fstat(fd, opened) != 0) return fail(errno);
    if (!S_ISREG(opened->st_mode)) return fail(S_ISDIR(opened->st_mode) ? EISDIR : kErrorNotOrdinaryFile);
    if (refused) return fail(lockError == EWOULDBLOCK ? kErrorLocked : lockError);
    if (locked && opened->st_nlink == 0) return fail(ENOENT);
    // An ordinary file: Linux ignores O_NONBLOCK for its reads (a read that
    // meets it anyway clears it, read()), so a file opened for reading
    // keeps it and costs no further call. One opened for writing has it
    // cleared: a write must never come back short for want of waiting.
    if ((accessFlags & O_ACCMODE) != O_RDONLY) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return fail(errno);
    }
    return fd;
}

}  // namespace internal

Handle open(const char* path, Access access, Links links) {
    return openExisting(internal::resolve(path), accessFlags(access), links);
}

Handle open(const char* path, Access access, Links links, EntryStatus& opened) {
    return openExisting(internal::resolve(path), accessFlags(access), links, &opened);
}

Handle openLocked(const char* path, Access access, Links links, EntryStatus& opened) {
    return openExisting(internal::resolve(path), accessFlags(access), links, &opened, true);
}

Handle openHost(const char* hostPath, Access access, Links links) {
    internal::Resolved where;
    where.path = hostPath ? hostPath : "";
    where.atName = where.path;
    return openExisting(where, accessFlags(access), links);
}

const char* errorText(int error) {
    if (error == kErrorNotOrdinaryFile) return "not an ordinary file";
    return std::strerror(error);
}

Handle create(const char* path) { return createHost(path, O_TRUNC); }

Handle createNew(const char* path) { return createHost(path, O_EXCL); }

long read(Handle handle, void* buffer, std::size_t count) {
    if (handle < 0) return -1;
    for (;;) {
        const ssize_t got = ::read(handle, buffer, count);
        if (got >= 0) return static_cast<long>(got);
        if (errno == EINTR) continue;
        // An ordinary file opened for reading keeps the open's O_NONBLOCK
        // (open()); a file system that heeds it has it cleared here, and
        // the read waits as a read of a file does.
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitForReads(handle)) continue;
        switch (afterFailure(driveOfHandle(handle), false, DiskArea::Data)) {
            case Outcome::Retry: continue;
            case Outcome::Ignore: return 0;
            case Outcome::Fail: return -1;
        }
    }
}

long readAt(Handle handle, long long offset, void* buffer, std::size_t count) {
    if (handle < 0 || offset < 0) return -1;
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(handle, bytes + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got > 0) {
            done += static_cast<std::size_t>(got);
            continue;
        }
        if (got == 0) break;
        if (errno == EINTR) continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitForReads(handle)) continue;
        return -1;
    }
    return static_cast<long>(done);
}

long write(Handle handle, const void* buffer, std::size_t count) {
    if (handle < 0) return -1;
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(handle, bytes + done, count - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        // A full disk (or a file size limit) is a short write, as on DOS.
        if (put == 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT) break;
        switch (afterFailure(driveOfHandle(handle), true, DiskArea::Data)) {
            case Outcome::Retry: continue;
            case Outcome::Ignore: return static_cast<long>(count);
            case Outcome::Fail: return done > 0 ? static_cast<long>(done) : -1;
        }
    }
    return static_cast<long>(done);
}

void writesFailAtSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

long long seek(Handle handle, long long offset, Seek from) {
    if (handle < 0) return -1;
    const int whence = from == Seek::Set ? SEEK_SET : from == Seek::Current ? SEEK_CUR : SEEK_END;
    const off_t at = ::lseek(handle, static_cast<off_t>(offset), whence);
    return at < 0 ? -1 : static_cast<long long>(at);
}

long long length(Handle handle) {
    struct stat st {};
    if (handle < 0 || ::fstat(handle, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

int commit(Handle handle) {
    if (handle < 0) return -1;
    for (;;) {
        if (::fsync(handle) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == EROFS) return 0;  // nothing to commit on this kind of file
        if (afterFailure(driveOfHandle(handle), true, DiskArea::Data) != Outcome::Retry) return -1;
    }
}

int lock(Handle handle, bool wait) {
    if (handle < 0) return -1;
    for (;;) {
        if (::flock(handle, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) errno = kErrorLocked;
        return -1;
    }
}

int unlock(Handle handle) { return handle >= 0 && ::flock(handle, LOCK_UN) == 0 ? 0 : -1; }

Handle openDirectory(const char* path) {
    const std::string host = path == nullptr || *path == '\0' ? std::string(".") : hostPath(path);
    return ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int directoryAccess(const char* path, bool listing) {
    const std::string host = path == nullptr || *path == '\0' ? std::string(".") : hostPath(path);
    const int handle = ::open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return errno != 0 ? errno : ENOENT;
    ::close(handle);
    if (::faccessat(AT_FDCWD, host.c_str(), X_OK | (listing ? R_OK : 0), AT_EACCESS) != 0)
        return errno != 0 ? errno : EACCES;
    return 0;
}

bool isTerminal(Handle handle) { return handle >= 0 && ::isatty(handle) == 1; }

int close(Handle handle) {
    if (handle < 0) return -1;
    return ::close(handle) == 0 ? 0 : -1;
}

int fileStatus(Handle handle, EntryStatus& status) {
    struct stat st {};
    if (handle < 0 || ::fstat(handle, &st) != 0) return -1;
    status = internal::statusOf(st);
    return 0;
}

int getFileTime(Handle handle, timespec& when) {
    struct stat st {};
    if (handle < 0 || ::fstat(handle, &st) != 0) return -1;
    when = st.st_mtim;
    return 0;
}

int setFileTime(Handle handle, const timespec& when) {
    if (handle < 0) return -1;
    const timespec times[2] = {{0, UTIME_OMIT}, when};
    return ::futimens(handle, times) == 0 ? 0 : -1;
}

int remove(const char* path) {
    auto where = internal::resolve(path);
    internal::EntryChange change(where);
    for (;;) {
        if (onEntry(where, [](int at, const char* name) { return ::unlinkat(at, name, 0); }) == 0) {
            change.succeeded(where.name, false);
            return 0;
        }
        if (afterFailure(where.drive, true, DiskArea::Directory) != Outcome::Retry) return -1;
    }
}

int rename(const char* from, const char* to) {
    auto source = internal::resolve(from);
    auto target = internal::resolve(to);
    struct stat st {};
    if (onEntry(source, [&](int at, const char* name) { return ::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW); }) != 0 ||
        S_ISDIR(st.st_mode))
        return -1;
    internal::matchTakenName(target);  // a name taken in another case is taken
    internal::EntryChange leaving(source);
    internal::EntryChange arriving(target);
    for (;;) {
        const int result =
            internal::renameNoReplaceAt(source.at(), source.atName.c_str(), target.at(), target.atName.c_str());
        if (result == 0) {
            leaving.succeeded(source.name, false);
            arriving.succeeded(target.name, true);
            return 0;
        }
        if (errno == EEXIST) return -1;
        if (afterFailure(source.drive, true, DiskArea::Directory) != Outcome::Retry) return -1;
    }
}

namespace internal {

int statEntry(const char* path, struct stat& st, int flags) {
    auto where = resolve(path);
    return onEntry(where, [&](int at, const char* name) { return ::fstatat(at, name, &st, flags); });
}

}  // namespace internal

bool exists(const char* path) {
    struct stat st {};
    return internal::statEntry(path, st, 0) == 0;
}

bool mayExist(const char* path) {
    auto where = internal::resolve(path);
    if (where.kept != nullptr && !where.kept->shared) return internal::keptMayHold(*where.kept, where.name);
    return exists(path);
}

int entryStatus(const char* path, EntryStatus& status) {
    struct stat st {};
    if (internal::statEntry(path, st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    status = internal::statusOf(st);
    return 0;
}

bool isDirectory(const char* path) {
    struct stat st {};
    return internal::statEntry(path, st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool sameFile(const char* first, const char* second) {
    struct stat a {}, b {};
    return internal::statEntry(first, a, 0) == 0 && internal::statEntry(second, b, 0) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int makeDirectory(const char* path) {
    auto where = internal::resolve(path);
    internal::matchName(where);
    internal::EntryChange change(where);
    for (;;) {
        if (::mkdirat(where.at(), where.atName.c_str(), 0777) == 0) {
            change.succeeded(where.name, true);
            return 0;
        }
        if (errno == EEXIST || errno == ENOENT || errno == ENOTDIR) return -1;
        if (afterFailure(where.drive, true, DiskArea::Directory) != Outcome::Retry) return -1;
    }
}

int commitDirectory(const char* path) {
    if (const internal::KeptDirectory* kept = internal::keptAt(path ? path : ""))
        return ::fsync(kept->handle) == 0 || errno == EINVAL ? 0 : -1;
    const int fd = ::open(hostPath(path ? path : "").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int result = ::fsync(fd);
    ::close(fd);
    return result == 0 || errno == EINVAL ? 0 : -1;
}

}  // namespace dos
