// Replacing a file whole: rename over a name, links followed, attributes
// carried over.
#include "dos/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "dos/internal/dir_cache.h"
#include "dos/internal/host_path.h"

namespace dos {

int replace(const char* from, const char* to) {
    const auto source = internal::resolve(from);
    const auto target = internal::resolve(to);
    struct stat st {};
    if (::lstat(source.path.c_str(), &st) != 0) return -1;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    internal::DirectoryChange leaving(source.directory);
    internal::DirectoryChange arriving(target.directory);
    for (;;) {
        if (::rename(source.path.c_str(), target.path.c_str()) == 0) {
            leaving.succeeded(source.name, false);
            arriving.succeeded(target.name, true);
            return 0;
        }
        if (errno != EINTR) return -1;
    }
}

std::string finalPath(const char* path) {
    const std::string host = internal::resolve(path).path;
    char* real = ::realpath(host.c_str(), nullptr);
    if (real == nullptr) return host;
    std::string out(real);
    std::free(real);
    return out;
}

int takeAttributes(Handle handle, const char* path) {
    struct stat st {};
    if (handle < 0 || ::stat(internal::resolve(path).path.c_str(), &st) != 0) return -1;
    // The owner first (as far as allowed), then the permission bits; set-id
    // bits are never carried over.
    const int owned = ::fchown(handle, st.st_uid, st.st_gid);
    const int moded = ::fchmod(handle, st.st_mode & 0777);
    return owned == 0 && moded == 0 ? 0 : -1;
}

}  // namespace dos
