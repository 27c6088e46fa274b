// Directory search by wildcard over a snapshot of the directory.

#include "dos/find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "dos/internal/host_path.h"

namespace dos {
namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// One part of a name (the name proper, or the extension) against one part of
// a pattern. `*` matches any run of characters, `?` one character, or none
// when only wildcards are left in the pattern part (DOS pads names with
// blanks that `?` matches).
bool matchPart(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(text[t]))) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
    return p == pattern.size();
}

// Splits a name at its last dot into the name proper and the extension.
void splitName(std::string_view name, std::string_view& base, std::string_view& extension) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        base = name;
        extension = {};
    } else {
        base = name.substr(0, dot);
        extension = name.substr(dot + 1);
    }
}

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

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == "*" || pattern == "*.*") return true;
    std::string_view patternBase, patternExtension, nameBase, nameExtension;
    splitName(pattern, patternBase, patternExtension);
    splitName(name, nameBase, nameExtension);
    if (pattern.find('.') == std::string_view::npos) {
        // No extension in the pattern: the name must have none either, unless
        // the pattern ends in `*`, which runs across the dot.
        if (!pattern.empty() && pattern.back() == '*') return matchPart(pattern, name);
        return nameExtension.empty() && matchPart(patternBase, nameBase);
    }
    return matchPart(patternBase, nameBase) && matchPart(patternExtension, nameExtension);
}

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
