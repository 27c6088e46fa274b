#include "dos/internal/dir_cache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace dos::internal {
namespace {

struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};

    bool operator==(const Stamp& other) const {
        return device == other.device && inode == other.inode &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

struct Directory {
    Stamp stamp;
    // folded name -> the real names that fold to it, in byte order (almost
    // always one; DOS could not hold two, the host can).
    std::unordered_map<std::string, std::vector<std::string>> names;
};

std::unordered_map<std::string, Directory>& cache() {
    static std::unordered_map<std::string, Directory> directories;
    return directories;
}

bool stampOf(const std::string& directory, Stamp& stamp) {
    struct stat st {};
    if (::stat(directory.empty() ? "." : directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.modified = st.st_mtim;
    return true;
}

void addName(Directory& dir, const std::string& name) {
    auto& spellings = dir.names[foldName(name)];
    const auto at = std::lower_bound(spellings.begin(), spellings.end(), name);
    if (at == spellings.end() || *at != name) spellings.insert(at, name);
}

void removeName(Directory& dir, const std::string& name) {
    const auto it = dir.names.find(foldName(name));
    if (it == dir.names.end()) return;
    auto& spellings = it->second;
    spellings.erase(std::remove(spellings.begin(), spellings.end(), name), spellings.end());
    if (spellings.empty()) dir.names.erase(it);
}

bool scan(const std::string& directory, Directory& dir) {
    DIR* handle = ::opendir(directory.empty() ? "." : directory.c_str());
    if (handle == nullptr) return false;
    dir.names.clear();
    while (const dirent* entry = ::readdir(handle)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        addName(dir, name);
    }
    ::closedir(handle);
    return true;
}

// The cached directory, scanned afresh when its stamp changed.
Directory* current(const std::string& directory) {
    Stamp stamp;
    if (!stampOf(directory, stamp)) {
        cache().erase(directory);
        return nullptr;
    }
    auto& dir = cache()[directory];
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
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string foldName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

std::string findFolded(const std::string& directory, std::string_view name) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        Directory* dir = current(directory);
        if (dir == nullptr) return {};
        const auto it = dir->names.find(foldName(name));
        if (it == dir->names.end()) return {};
        const std::string& first = it->second.front();
        if (entryExists(directory, first)) return first;
        // The entry went away behind our back within one stamp: scan again.
        dir->stamp = Stamp{};
    }
    return {};
}

DirectoryChange::DirectoryChange(std::string directory) : directory_(std::move(directory)) {
    const auto it = cache().find(directory_);
    Stamp stamp;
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
    if (added) addName(dir, std::string(name));
    else removeName(dir, std::string(name));
    Stamp stamp;
    if (stampOf(directory_, stamp)) dir.stamp = stamp;
    else cache().erase(it);
}

void forgetAll() { cache().clear(); }

}  // namespace dos::internal
