// Directory search by wildcard over a snapshot of the directory.

#include "dos/find.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>

#include "dos/internal/host_path.h"
#include "dos/internal/kept.h"
#include "dos/lookup.h"

namespace dos {
namespace {

// True when the search attributes take the entry. The kind comes from the
// directory itself where it can; a link (or a file system that does not
// say) is looked at through the link.
bool wanted(int directory, std::string_view name, unsigned char kind, unsigned attributes) {
    if (name.front() == '.' && !(attributes & kAttrHidden)) return false;
    if (kind != DT_REG && kind != DT_DIR) {
        struct stat st {};
        if (::fstatat(directory, std::string(name).c_str(), &st, 0) != 0) return false;  // a dangling link is no file
        kind = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (kind == DT_DIR) return (attributes & kAttrDirectory) != 0;
    return kind == DT_REG;  // devices, pipes and sockets are no files to DOS
}

// Fills in the entry of the snapshot at data.next with its own attributes
// and size as they are now; a name removed since keeps its place in the
// search with no attributes and size 0. 0 when there was one more.
int advance(FindData& data) {
    if (data.next >= data.snapshot.size()) {
        data.handle.reset();
        data.name.clear();
        data.attributes = 0;
        data.size = 0;
        return -1;
    }
    data.name = data.snapshot[data.next++];
    data.attributes = 0;
    data.size = 0;
    struct stat st {};
    if (data.handle && ::fstatat(*data.handle, data.name.c_str(), &st, 0) == 0) {
        data.attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
        if (data.name.front() == '.') data.attributes |= kAttrHidden;
        if (!(st.st_mode & 0222)) data.attributes |= kAttrReadOnly;
        if (!S_ISDIR(st.st_mode)) data.size = static_cast<long long>(st.st_size);
    }
    return 0;
}


// Takes the snapshot of a search: the matching names in byte order, and the
// directory held open. -1 when the directory cannot be read.
int takeSnapshot(const char* pattern, unsigned attributes, std::vector<std::string>& names,
                 std::shared_ptr<const int>& held, std::string& directory) {
    const auto where = internal::resolve(pattern);
    directory = where.directory;
    // The last component is the pattern; it was matched as a name during
    // resolution, so take it as the caller wrote it.
    std::string_view text = pattern;
    const auto cut = text.find_last_of("\\/:");
    const std::string_view wildcard = cut == std::string_view::npos ? text : text.substr(cut + 1);
    if (wildcard.empty()) return -1;

    // The directory stays open for the search: its entries are looked at
    // relative to it (in a kept directory, the one kept).
    const int handle = ::openat(where.at(), where.kept ? "." : where.directory.empty() ? "." : where.directory.c_str(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return -1;
    held = std::shared_ptr<const int>(new int(handle), [](const int* fd) {
        ::close(*fd);
        delete fd;
    });
    if (!forEachEntry(handle, ".", [&](std::string_view name, unsigned char kind) {
            if (wildcardMatch(wildcard, name) && wanted(handle, name, kind, attributes)) names.emplace_back(name);
        }))
        return -1;
    std::sort(names.begin(), names.end());
    return 0;
}

}  // namespace

int findFirst(const char* pattern, unsigned attributes, FindData& data) {
    data = FindData{};
    if (takeSnapshot(pattern, attributes, data.snapshot, data.handle, data.directory) != 0) return -1;
    return advance(data);
}

int findNext(FindData& data) { return advance(data); }

int findNames(const char* pattern, unsigned attributes, std::vector<std::string>& names) {
    names.clear();
    std::shared_ptr<const int> held;
    std::string directory;
    return takeSnapshot(pattern, attributes, names, held, directory);
}

}  // namespace dos
