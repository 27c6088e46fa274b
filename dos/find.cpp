// Directory search by wildcard, reading the directory as the search goes.

#include "dos/find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Fills in the entry's own attributes and size as they are now; a name
// removed since its reading comes with no attributes and size 0.
void look(FindData& data) {
    data.attributes = 0;
    data.size = 0;
    struct stat st {};
    if (::fstatat(data.search->directory(), data.name.c_str(), &st, 0) == 0) {
        data.attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
        if (data.name.front() == '.') data.attributes |= kAttrHidden;
        if (!(st.st_mode & 0222)) data.attributes |= kAttrReadOnly;
        if (!S_ISDIR(st.st_mode)) data.size = static_cast<long long>(st.st_size);
    }
}

int advance(FindData& data) {
    if (data.search && data.search->next(data.name)) {
        look(data);
        return 0;
    }
    data.search.reset();
    data.name.clear();
    data.attributes = 0;
    data.size = 0;
    return -1;
}

}  // namespace

struct NameSearch::State {
    DIR* stream = nullptr;  // reads the directory in batches (getdents64)
    std::string wildcard;
    unsigned attributes = 0;

    ~State() {
        if (stream) ::closedir(stream);
    }
};

NameSearch::NameSearch() = default;
NameSearch::~NameSearch() = default;
NameSearch::NameSearch(NameSearch&&) noexcept = default;
NameSearch& NameSearch::operator=(NameSearch&&) noexcept = default;

int NameSearch::start(const char* pattern, unsigned attributes) {
    state_.reset();
    const auto where = internal::resolve(pattern);
    // The last component is the pattern; it was matched as a name during
    // resolution, so take it as the caller wrote it.
    std::string_view text = pattern;
    const auto cut = text.find_last_of("\\/:");
    const std::string_view wildcard = cut == std::string_view::npos ? text : text.substr(cut + 1);
    if (wildcard.empty()) return -1;
    // A directory of its own, open for the search: its entries are looked at
    // relative to it (in a kept directory, the one kept), and its reading
    // position is the search's alone.
    const int handle = ::openat(where.at(), where.kept ? "." : where.directory.empty() ? "." : where.directory.c_str(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return -1;
    DIR* stream = ::fdopendir(handle);
    if (stream == nullptr) {
        ::close(handle);
        return -1;
    }
    state_ = std::make_unique<State>();
    state_->stream = stream;
    state_->wildcard = std::string(wildcard);
    state_->attributes = attributes;
    return 0;
}

bool NameSearch::next(std::string& name) {
    std::uint64_t inode = 0;
    return next(name, inode);
}

bool NameSearch::next(std::string& name, std::uint64_t& inode) {
    if (!state_) return false;
    const int handle = ::dirfd(state_->stream);
    while (const dirent* entry = ::readdir(state_->stream)) {
        const std::string_view found = entry->d_name;
        if (found == "." || found == "..") continue;
        if (!wildcardMatch(state_->wildcard, found) || !wanted(handle, found, entry->d_type, state_->attributes))
            continue;
        name.assign(found);
        inode = entry->d_ino;
        return true;
    }
    state_.reset();
    return false;
}

int NameSearch::directory() const noexcept { return state_ ? ::dirfd(state_->stream) : -1; }

int DiskOrderSearch::start(const char* pattern, unsigned attributes) {
    names_.clear();
    given_ = 0;
    passed_ = false;
    pattern_ = pattern;
    attributes_ = attributes;
    // The first pass reads the directory opened here.
    ended_ = search_.start(pattern, attributes) != 0;
    return ended_ ? -1 : 0;
}

bool DiskOrderSearch::nextWindow() {
    names_.clear();
    given_ = 0;
    if (ended_) return false;
    if (passed_ && search_.start(pattern_.c_str(), attributes_) != 0) {
        ended_ = true;
        return false;
    }
    // A heap of the window's entries with the highest on top: an entry
    // below the top takes its place.
    const auto below = [](std::uint64_t inode, const std::string& name, const Entry& entry) {
        return inode != entry.first ? inode < entry.first : name < entry.second;
    };
    const auto above = [](std::uint64_t inode, const std::string& name, const Entry& entry) {
        return inode != entry.first ? inode > entry.first : name > entry.second;
    };
    std::uint64_t inode = 0;
    for (std::string found; search_.next(found, inode);) {
        if (passed_ && !above(inode, found, last_)) continue;
        if (names_.size() < window_) {
            names_.emplace_back(inode, std::move(found));
            std::push_heap(names_.begin(), names_.end());
        } else if (below(inode, found, names_.front())) {
            std::pop_heap(names_.begin(), names_.end());
            names_.back() = Entry{inode, std::move(found)};
            std::push_heap(names_.begin(), names_.end());
        }
    }
    std::sort_heap(names_.begin(), names_.end());
    passed_ = true;
    if (names_.empty()) {
        ended_ = true;
        return false;
    }
    last_ = names_.back();
    return true;
}

bool DiskOrderSearch::next(std::string& name) {
    if (given_ == names_.size() && !nextWindow()) return false;
    name = std::move(names_[given_++].second);
    return true;
}

int findFirst(const char* pattern, unsigned attributes, FindData& data) {
    data = FindData{};
    data.search = std::make_shared<NameSearch>();
    if (data.search->start(pattern, attributes) != 0) {
        data.search.reset();
        return -1;
    }
    return advance(data);
}

int findNext(FindData& data) { return advance(data); }

int findNames(const char* pattern, unsigned attributes, std::vector<std::string>& names) {
    names.clear();
    NameSearch search;
    if (search.start(pattern, attributes) != 0) return -1;
    for (std::string name; search.next(name);) names.push_back(name);
    std::sort(names.begin(), names.end());
    return 0;
}

}  // namespace dos
