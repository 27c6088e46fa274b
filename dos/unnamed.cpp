// Unnamed files (O_TMPFILE and linkat) and the commit of a whole file system.
#include "dos/unnamed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/internal/dir_cache.h"
#include "dos/internal/host_path.h"

namespace dos {

Handle createUnnamed(const char* directory) {
    const auto where = internal::resolve(directory && *directory ? directory : ".");
    const int fd = ::open(where.path.empty() ? "." : where.path.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    return fd >= 0 ? fd : kNoHandle;
}

int linkUnnamed(Handle handle, const char* path) {
    if (handle < 0) return -1;
    const auto target = internal::resolve(path);
    internal::DirectoryChange arriving(target.directory);
    const std::string self = "/proc/self/fd/" + std::to_string(handle);
    int result = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.path.c_str(), AT_SYMLINK_FOLLOW);
    if (result != 0 && errno != EEXIST) {
        // Without /proc: the same link straight from the descriptor.
        result = ::linkat(handle, "", AT_FDCWD, target.path.c_str(), AT_EMPTY_PATH);
    }
    if (result == 0) {
        arriving.succeeded(target.name, true);
        return 0;
    }
    return errno == EEXIST ? 1 : -1;
}

int commitDisk(Handle handle) {
    if (handle < 0) return -1;
    return ::syncfs(handle) == 0 ? 0 : -1;
}

bool isFile(const char* path) {
    struct stat st {};
    return ::lstat(internal::resolve(path).path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace dos
