// Directory search by wildcard over a snapshot of the directory.

#include "dos/find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "dos/internal/host_path.h"

namespace dos {
namespace {

bool wanted(const std::string& directory, const dirent* entry, unsigned attributes, FindData& data) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") return false;
    const bool hidden = name.front() == '.';
    if (hidden && !(attributes & kAttrHidden)) return false;
    struct stat st {};
    const std::string path = directory.empty() ? std::string(name) : directory + "/" + std::string(name);
    if (::stat(path.c_str(), &st) != 0) return false;  // a dangling link is no file
    if (S_ISDIR(st.st_mode)) {
        if (!(attributes & kAttrDirectory)) return false;
        data.attributes = kAttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
        data.attributes = kAttrArchive;
    } else {
        return false;  // devices, pipes and sockets are no files to DOS
    }
    if (hidden) data.attributes |= kAttrHidden;
    if (!(st.st_mode & 0222)) data.attributes |= kAttrReadOnly;
    data.size = static_cast<long long>(st.st_size);
    return true;
}

// Fills in the entry of the snapshot at data.next, skipping names that went
// away; 0 when one was found.
int advance(FindData& data, unsigned attributes) {
    while (data.next < data.snapshot.size()) {
        data.name = data.snapshot[data.next++];
        const std::string path = data.directory.empty() ? data.name : data.directory + "/" + data.name;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            data.size = static_cast<long long>(st.st_size);
            data.attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
        }
        (void)attributes;
        return 0;
    }
    data.name.clear();
    return -1;
}

}  // namespace

int findFirst(const char* pattern, unsigned attributes, FindData& data) {
    const auto where = internal::resolve(pattern);
    data = FindData{};
    data.directory = where.directory;
    // The last component is the pattern; it was matched as a name during
    // resolution, so take it as the caller wrote it.
    std::string_view text = pattern;
    const auto cut = text.find_last_of("\\/:");
    const std::string_view wildcard = cut == std::string_view::npos ? text : text.substr(cut + 1);
    if (wildcard.empty()) return -1;

    DIR* dir = ::opendir(where.directory.empty() ? "." : where.directory.c_str());
    if (dir == nullptr) return -1;
    FindData probe;
    while (const dirent* entry = ::readdir(dir)) {
        if (!wildcardMatch(wildcard, entry->d_name)) continue;
        if (wanted(where.directory, entry, attributes, probe)) data.snapshot.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(data.snapshot.begin(), data.snapshot.end());
    return advance(data, attributes);
}

int findNext(FindData& data) { return advance(data, 0); }

}  // namespace dos
