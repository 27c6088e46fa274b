// The host operations on Linux: renameat2 for the rename that never
// replaces, O_TMPFILE and linkat for unnamed files, syncfs, copy_file_range
// for the kernel's copy, and /proc for open files and the program's own
// file.

#include "dos/internal/host_ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace dos::internal {

int renameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to) noexcept {
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without no-replace renames: a hard link cannot replace
    // either, and the old name goes only once the new one is in place.
    if (::linkat(fromDir, from, toDir, to, 0) != 0) return -1;
    ::unlinkat(fromDir, from, 0);
    return 0;
}

int openUnnamedAt(int dir, const char* path) noexcept {
    return ::openat(dir, path, O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

namespace {

// /proc/self/fd/N or /proc/PID/fd/N, whether it is there or not.
void procFdPath(char (&path)[48], int fd, bool self) {
    if (self)
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    else
        std::snprintf(path, sizeof path, "/proc/%ld/fd/%d", static_cast<long>(::getpid()), fd);
}

}  // namespace

int linkUnnamedAt(int fd, int dir, const char* name) noexcept {
    char self[48];
    procFdPath(self, fd, true);
    if (::linkat(AT_FDCWD, self, dir, name, AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno == EEXIST) return -1;
    // Without /proc: the same link straight from the descriptor.
    return ::linkat(fd, "", dir, name, AT_EMPTY_PATH);
}

int commitFileSystem(int fd) noexcept { return ::syncfs(fd); }

long long copyInKernelOnce(int from, int to, long long count) noexcept {
    return ::copy_file_range(from, nullptr, to, nullptr, static_cast<std::size_t>(count), 0);
}

std::string openFilePath(int fd, bool self) {
    char path[48];
    procFdPath(path, fd, self);
    // Without /proc mounted (or for a descriptor that is not open) there
    // is none.
    return ::access(path, R_OK) == 0 ? std::string(path) : std::string();
}

std::string runningProgram() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace dos::internal
