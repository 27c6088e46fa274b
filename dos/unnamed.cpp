// Unnamed files and the commit of a whole file system, over the host's own
// operations (host_ops.h).
#include "dos/unnamed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/internal/dir_cache.h"
#include "dos/internal/host_ops.h"
#include "dos/internal/host_path.h"

namespace dos {

Handle createUnnamed(const char* directory) {
    const auto where = internal::resolve(directory && *directory ? directory : ".");
    const int fd = internal::openUnnamedAt(AT_FDCWD, where.path.empty() ? "." : where.path.c_str());
    return fd >= 0 ? fd : kNoHandle;
}

int linkUnnamed(Handle handle, const char* path) {
    if (handle < 0) return -1;
    const auto target = internal::resolve(path);
    internal::DirectoryChange arriving(target.directory);
    const int result = internal::linkUnnamedAt(handle, AT_FDCWD, target.path.c_str());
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

bool isFile(const char* path) {
    struct stat st {};
    return ::lstat(internal::resolve(path).path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace dos
