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
#include "dos/internal/kept.h"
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

bool isFile(const char* path) {
    struct stat st {};
    return internal::statEntry(path, st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

}  // namespace dos
