/*
 * Finds host directory entries for a DOS name, by asking the host or from names kept in memory.
 * The search along a path calls findEntry for one directory at a time; that tries the exact
 * spelling, then reads the directory through matchingEntries and forEachEntry, and the first path
 * to pass the caller's test wins. Listing answers from names grouped by folded form, without the
 * host. Its groups stay sorted, free of duplicates and never empty, which its find relies on.
 */
#include "dos/lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "dos/ascii.h"

namespace dos {
namespace {

std::string join(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace

bool forEachEntry(int at, const char* path, const std::function<void(std::string_view name, unsigned char kind)>& each) {
    const int handle = ::openat(at, path && *path ? path : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return false;
    DIR* dir = ::fdopendir(handle);
    // On success the stream owns the descriptor and closedir closes it; only on failure must it be
    // closed here.
    if (dir == nullptr) {
        ::close(handle);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        each(name, entry->d_type);
    }
    ::closedir(dir);
    return true;
}

std::vector<std::string> matchingEntries(const std::string& directory, std::string_view wanted, NameRule rule) {
    std::vector<std::string> found;
    forEachEntry(AT_FDCWD, directory.c_str(), [&](std::string_view name, unsigned char) {
        if (rule(name, wanted)) found.emplace_back(name);
    });
    // readdir promises no order, so sorting makes the choice between spellings repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

std::string findEntry(const std::string& directory, std::string_view wanted, const EntryTest& test, NameRule rule) {
    if (wanted.empty()) return {};
    const std::string exact = join(directory, wanted);
    if (test(exact)) return exact;
    if (rule == nullptr) return {};
    for (const std::string& name : matchingEntries(directory, wanted, rule)) {
        std::string path = join(directory, name);
        if (test(path)) return path;
    }
    return {};
}

std::string findAlongPath(std::string_view wanted, std::string_view searchPath, const EntryTest& test,
                          NameRule rule) {
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = searchPath.find(':', at);
        // "/bin::/usr" yields "/bin", "" and "/usr"; an empty search path yields one empty part,
        // so the current directory is still searched.
        const std::string directory(
            searchPath.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        std::string found = findEntry(directory.empty() ? "." : directory, wanted, test, rule);
        if (!found.empty()) return found;
        if (end == std::string_view::npos) return {};
        at = end + 1;
    }
}

void Listing::add(const std::string& name) {
    auto& spellings = names_[foldName(name)];
    // With "Readme" held, "README" goes in front of it, as 'E' sorts before 'e'.
    const auto at = std::lower_bound(spellings.begin(), spellings.end(), name);
    if (at == spellings.end() || *at != name) spellings.insert(at, name);
}

void Listing::remove(const std::string& name) {
    const auto it = names_.find(foldName(name));
    if (it == names_.end()) return;
    auto& spellings = it->second;
    spellings.erase(std::remove(spellings.begin(), spellings.end(), name), spellings.end());
    // An emptied group must go, since find takes front() of whatever group it meets.
    if (spellings.empty()) names_.erase(it);
}

bool Listing::contains(std::string_view name) const {
    const auto it = names_.find(foldName(name));
    if (it == names_.end()) return false;
    for (const std::string& spelling : it->second)
        if (spelling == name) return true;
    return false;
}

const std::string* Listing::find(std::string_view wanted) const {
    const auto it = names_.find(foldName(wanted));
    // The pointer leads into the listing itself, so a later add, remove or clear may invalidate
    // it.
    return it == names_.end() ? nullptr : &it->second.front();
}

}  // namespace dos
