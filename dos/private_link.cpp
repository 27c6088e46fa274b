// A plain name for an open file: a link in a private temporary directory.

#include "dos/private_link.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dos/dos.h"
#include "dos/internal/host_ops.h"

namespace dos {
namespace {

std::string temporaryBase() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// A process number of up to 10 digits, -1 for anything else.
long long processNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 10) return -1;
    long long value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value > INT32_MAX ? -1 : value;
}

// The private directories of runs that are gone: those of a process that
// no longer exists, and those of older versions (no process in the name)
// more than an hour old. Only ours (same owner), and only their plain
// entries, never following a link.
void removeStale(const std::string& base, const std::string& prefix) {
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr) return;
    const int baseFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.rfind(prefix, 0) != 0) continue;
        struct stat st {};
        if (::fstatat(baseFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const std::string_view rest = name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash != std::string_view::npos && dash > 0) {
            const long long pid = processNumber(rest.substr(0, dash));
            if (pid <= 0) continue;
            if (processLives(pid)) continue;
        } else if (std::time(nullptr) - st.st_mtime < 3600) {
            continue;
        }
        const int fd = ::openat(baseFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (DIR* inner = ::fdopendir(fd)) {
            while (const dirent* item = ::readdir(inner)) {
                if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
                    ::unlinkat(fd, item->d_name, 0);
            }
            ::closedir(inner);
        } else {
            ::close(fd);
        }
        ::unlinkat(baseFd, entry->d_name, AT_REMOVEDIR);
    }
    ::closedir(dir);
}

}  // namespace

PrivateLink::PrivateLink(int handle, const std::string& path, std::string_view owner, std::string_view name) {
    const std::string base = temporaryBase();
    const std::string prefix = std::string(owner) + "-";
    removeStale(base, prefix);
    std::string pattern = base + "/" + prefix + std::to_string(processIdentity()) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    directory_ = pattern;
    const std::string link = directory_ + "/" + std::string(name);
    std::string target = internal::openFilePath(handle, false);
    if (target.empty()) target = path;  // no /proc: the file's own path
    if (::symlink(target.c_str(), link.c_str()) == 0) path_ = link;
}

PrivateLink::~PrivateLink() {
    if (!path_.empty()) ::unlink(path_.c_str());
    if (!directory_.empty()) ::rmdir(directory_.c_str());
}

}  // namespace dos
