/*
 * Answers case-insensitive lookups from remembered directory listings, each trusted only while the
 * directory's device, inode and modification time match its stamp. A lookup goes through
 * current(), which rescans on a mismatch, and the name found is then checked on the host. A
 * DirectoryChange must be built before the change it reports, so that succeeded() can tell whether
 * the listing was still right and amend it. The cache belongs to the current host.
 */
#include "dos/internal/dir_cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <unordered_map>

#include "dos/internal/host_state.h"
#include "dos/lookup.h"

namespace dos::internal {
namespace {

using Stamp = DirectoryStamp;
using Directory = CachedDirectory;

DirectoryCache& cache() { return host().directories; }

bool stampOf(const std::string& directory, Stamp& stamp) {
    struct stat st {};
    if (::stat(directory.empty() ? "." : directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.modified = st.st_mtim;
    return true;
}

bool scan(const std::string& directory, Directory& dir) {
    dir.names.clear();
    return forEachEntry(AT_FDCWD, directory.c_str(),
                        [&](std::string_view name, unsigned char) { dir.names.add(std::string(name)); });
}

// The cached directory, scanned afresh when its stamp changed.
Directory* current(const std::string& directory) {
    // Taken before the scan: a change made during it then shows as a newer time, and the next use
    // scans again.
    Stamp stamp;
    if (!stampOf(directory, stamp)) {
        cache().erase(directory);
        return nullptr;
    }
    auto& dir = cache()[directory];
    // A directory new to the map has an all-zero stamp, which differs from the real one, so its
    // first use scans.
    if (!(dir.stamp == stamp)) {
        if (!scan(directory, dir)) {
            cache().erase(directory);
            return nullptr;
        }
        dir.stamp = stamp;
    }
    return &dir;
}

bool entryExists(const std::string& directory, const std::string& name) {
    struct stat st {};
    const std::string path = directory.empty() ? name : directory + "/" + name;
    // lstat, so a link whose target is missing still counts as an entry.
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string findFolded(const std::string& directory, std::string_view name) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        Directory* dir = current(directory);
        if (dir == nullptr) return {};
        const std::string* first = dir->names.find(name);
        if (first == nullptr) return {};
        if (entryExists(directory, *first)) return *first;
        // The entry went away behind our back within one stamp: scan again.
        dir->stamp = Stamp{};
    }
    return {};
}

DirectoryChange::DirectoryChange(std::string directory) : directory_(std::move(directory)) {
    const auto it = cache().find(directory_);
    Stamp stamp;
    // Compared now because the change itself moves the modification time, after which another
    // program's change could not be told apart.
    inStep_ = it != cache().end() && stampOf(directory_, stamp) && it->second.stamp == stamp;
}

void DirectoryChange::succeeded(std::string_view name, bool added) {
    const auto it = cache().find(directory_);
    if (it == cache().end()) return;
    Directory& dir = it->second;
    if (!inStep_) {
        dir.stamp = Stamp{};  // someone else changed it too: scan on next use
        return;
    }
    if (added) dir.names.add(std::string(name));
    else dir.names.remove(std::string(name));
    Stamp stamp;
    if (stampOf(directory_, stamp)) dir.stamp = stamp;
    else cache().erase(it);
}

}  // namespace dos::internal
