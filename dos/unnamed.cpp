// Unnamed files and the commit of a whole file system, over the host's own
// operations (host_ops.h).
#include "dos/unnamed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/internal/dir_cache.h"
#include "dos/internal/host_ops.h"
#include "dos/internal/host_path.h"
#include "dos/internal/kept.h"
#include "dos/internal/safe_open.h"
#include "dos/path.h"

namespace dos {

Handle createUnnamed(const char* directory) {
    const char* text = directory && *directory ? directory : ".";
    if (const internal::KeptDirectory* kept = internal::keptAt(text)) {
        const int fd = internal::openUnnamedAt(kept->handle, ".");
        return fd >= 0 ? fd : kNoHandle;
    }
    const std::string host = hostPath(text);
    const int fd = internal::openUnnamedAt(AT_FDCWD, host.empty() ? "." : host.c_str());
    return fd >= 0 ? fd : kNoHandle;
}

int linkUnnamed(Handle handle, const char* path) {
    if (handle < 0) return -1;
    auto target = internal::resolve(path);
    internal::matchTakenName(target);  // a name taken in another case is taken
    internal::EntryChange arriving(target);
    const int result = internal::linkUnnamedAt(handle, target.at(), target.atName.c_str());
    if (result == 0) {
        arriving.succeeded(target.name, true);
        return 0;
    }
    return errno == EEXIST ? 1 : -1;
}

int commitDisk(Handle handle) {
    if (handle < 0) return -1;
    return internal::commitFileSystem(handle) == 0 ? 0 : -1;
}

namespace {

// Takes the name `host` away only while it still leads to the file `file`
// (a file put in its place meanwhile stays).
void unlinkWhileStill(const std::string& host, const struct stat& file) {
    struct stat there {};
    if (::lstat(host.c_str(), &there) == 0 && there.st_dev == file.st_dev && there.st_ino == file.st_ino)
        ::unlink(host.c_str());
}

// Removes the file under `host` when it is an ordinary file (not a link;
// opened by the open rule, so nothing blocks) whose text `leftBehind` takes
// for a record left by a run that is gone.
void removeLeftBehind(const std::string& host, bool (*leftBehind)(std::string_view)) {
    struct stat read {};
    const int fd = internal::openOrdinaryAt(AT_FDCWD, host.c_str(), O_RDONLY, Links::Refuse, &read);
    if (fd < 0) return;
    char text[1024];
    ssize_t length = -1;
    if (read.st_size < static_cast<off_t>(sizeof text)) length = ::pread(fd, text, sizeof text, 0);
    ::close(fd);
    if (length >= 0 && leftBehind(std::string_view(text, static_cast<std::size_t>(length))))
        unlinkWhileStill(host, read);
}

}  // namespace

bool RecordFile::create(const char* path, const char* text, std::size_t size,
                        bool (*leftBehind)(std::string_view record)) {
    remove();
    const std::string_view name = path ? path : "";
    if (name.empty()) return false;
    host_ = name.find_first_of("\\/:") == std::string_view::npos ? std::string(name) : hostPath(std::string(name).c_str());
    if (host_.empty()) return false;
    if (host_.front() != '/') {
        // Made absolute now: the removal finds the directory of the call.
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) == nullptr) return false;
        std::string full = cwd;
        if (full.back() != '/') full += '/';
        if (host_.size() > 2 && host_.compare(0, 2, "./") == 0) host_.erase(0, 2);
        host_ = full + host_;
    }
    // The record is whole before it has its name: it is written as an
    // unnamed file in its directory (where the file system has none, under
    // a temporary name beside it) and then linked under its name, which
    // never replaces a file. A record under the name is never empty or cut
    // short, so one that is was left by a run that lost its power.
    const std::string directory = host_.substr(0, host_.rfind('/') + 1);
    std::string temporary;
    handle_ = internal::openUnnamedAt(AT_FDCWD, directory.c_str());
    if (handle_ < 0) {
        temporary = directory + ".%korveld-record-" + std::to_string(::getpid());
        ::unlink(temporary.c_str());  // a dead run's of this number
        handle_ = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    }
    if (handle_ < 0) {
        handle_ = kNoHandle;
        return false;
    }
    ::fchmod(handle_, 0600);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(handle_, text + done, size - done);
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    // A rename that never replaces for the temporary name: a file system
    // without unnamed files may have no hard links either.
    const auto giveName = [&] {
        return temporary.empty()
                   ? internal::linkUnnamedAt(handle_, AT_FDCWD, host_.c_str())
                   : internal::renameNoReplaceAt(AT_FDCWD, temporary.c_str(), AT_FDCWD, host_.c_str());
    };
    int named = done == size ? giveName() : -1;
    int reason = errno;
    if (done == size && named != 0 && reason == EEXIST && leftBehind != nullptr) {
        removeLeftBehind(host_, leftBehind);
        named = giveName();
        reason = errno;
    }
    if (!temporary.empty() && named != 0) ::unlink(temporary.c_str());
    // The name taken by another file: the record is kept without a name,
    // so the work can still go on.
    if (done != size || (named != 0 && reason != EEXIST)) {
        ::close(handle_);
        handle_ = kNoHandle;
        return false;
    }
    named_ = named == 0;
    return true;
}

void RecordFile::remove() noexcept {
    if (handle_ == kNoHandle) return;
    struct stat ours {};
    if (named_ && ::fstat(handle_, &ours) == 0) unlinkWhileStill(host_, ours);
    ::close(handle_);
    handle_ = kNoHandle;
    named_ = false;
}

bool isFile(const char* path) {
    struct stat st {};
    return internal::statEntry(path, st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

}  // namespace dos
