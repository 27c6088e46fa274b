// Files named by host paths: the calls of host_files.h.

#include "dos/host_files.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "dos/internal/host_ops.h"
#include "dos/internal/safe_open.h"

namespace dos {

int hostStatus(const char* hostPath, EntryStatus& status, Links links) {
    struct stat st {};
    if (hostPath == nullptr ||
        ::fstatat(AT_FDCWD, hostPath, &st, links == Links::Refuse ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        return -1;
    status = internal::statusOf(st);
    return 0;
}

bool isExecutable(const char* hostPath) {
    struct stat st {};
    // The type is tested because execute permission on a directory means search, which access
    // grants just as readily.
    return hostPath != nullptr && ::stat(hostPath, &st) == 0 && S_ISREG(st.st_mode) && ::access(hostPath, X_OK) == 0;
}

int hostAccess(const char* hostPath, unsigned what) {
    if (hostPath == nullptr) return EINVAL;
    // With `what` 6 this asks for R_OK | W_OK; with 0 no bit is set, and F_OK asks only whether
    // the path exists.
    const int mode =
        ((what & kMayRead) ? R_OK : 0) | ((what & kMayWrite) ? W_OK : 0) | ((what & kMaySearch) ? X_OK : 0);
    return ::access(hostPath, mode == 0 ? F_OK : mode) == 0 ? 0 : (errno != 0 ? errno : EACCES);
}

int removeHost(const char* hostPath) {
    struct stat st {};
    // lstat, so that a link to a directory passes the directory test below and is itself unlinked.
    if (hostPath == nullptr || ::lstat(hostPath, &st) != 0) return -1;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    return ::unlink(hostPath) == 0 ? 0 : -1;
}

int renameNoReplace(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return internal::renameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to);
}

Handle openLog(const char* hostPath, unsigned mode) {
    if (hostPath == nullptr || *hostPath == '\0') {
        errno = ENOENT;
        return kNoHandle;
    }
    // O_NONBLOCK makes the open of a pipe with no reader fail instead of waiting. The umask may
    // clear more of the permission bits.
    const int fd = ::open(hostPath, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          static_cast<mode_t>(mode & 0777));
    if (fd < 0) return kNoHandle;
    // The open descriptor is examined, not the path, so the file tested is the one that will be
    // written.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = kErrorNotOrdinaryFile;
        return kNoHandle;
    }
    return fd;
}

long writeLog(Handle log, std::string_view line) {
    if (log < 0) {
        errno = EBADF;
        return -1;
    }
    // A short write is handed back, not finished here: the rest, sent by a second call, could land
    // after another program's line.
    return static_cast<long>(::write(log, line.data(), line.size()));
}

// openlog may keep the pointer itself, so `name` must stay valid until closeSystemLog.
void openSystemLog(const char* name) { ::openlog(name, LOG_PID, LOG_USER); }

// The precision bounds the read, as a string_view need not end in a null byte; the fixed format
// keeps a % in the line plain text.
void writeSystemLog(std::string_view line, bool warning) {
    ::syslog(warning ? LOG_WARNING : LOG_INFO, "%.*s", static_cast<int>(line.size()), line.data());
}

void closeSystemLog() { ::closelog(); }

std::string absoluteHostPath(std::string_view hostPath) {
    std::error_code failed;
    const auto full = std::filesystem::absolute(std::filesystem::path(hostPath), failed);
    // With the current directory /srv, `a/../b` gives /srv/b even when `a` is a link to elsewhere.
    return failed ? std::string(hostPath) : full.lexically_normal().string();
}

namespace {

constexpr const char* kOthersMayRead =
    "may be read or written by others than its owner (its mode must be 0600 or 0400)";

}  // namespace

int readSecretFile(const char* hostPath, std::size_t most, std::string& text, bool& whole, std::string& why) {
    text.clear();
    whole = true;
    const int fd = ::open(hostPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot be opened: ") + std::strerror(errno);
        return -1;
    }
    struct Closing {
        int fd;
        ~Closing() { ::close(fd); }
    } closing{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::string("cannot be looked at: ") + std::strerror(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "is not an ordinary file";
        return -1;
    }
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        why = kOthersMayRead;
        return -1;
    }
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        why = "belongs to another user";
        return -1;
    }
    // One byte beyond the limit tells a longer file from one that just fits: with `most` 4, a
    // 6-byte file fills 5 bytes, so `whole` turns false, the fifth is wiped and 4 are kept.
    text.resize(most + 1);
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::string("cannot be read: ") + std::strerror(errno);
            wipeSecret(text.data(), text.size());
            text.clear();
            return -1;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    whole = got <= most;
    // Shortening the string below would leave the extra byte in its memory.
    if (!whole) wipeSecret(text.data() + most, got - most);
    text.resize(std::min(got, most));
    return 0;
}

// Looks at the permission bits alone, not at type or owner, so readSecretFile may still refuse a
// file that gets an empty answer here.
std::string secretFileTrouble(const char* hostPath) {
    struct stat st {};
    if (::stat(hostPath, &st) != 0) return std::string("cannot be looked at: ") + std::strerror(errno);
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) return kOthersMayRead;
    return std::string();
}

void wipeSecret(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0) ::explicit_bzero(data, size);
}

}  // namespace dos
