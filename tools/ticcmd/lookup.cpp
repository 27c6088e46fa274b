#include "tools/ticcmd/lookup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "dos/path.h"

namespace ticcmd {
namespace {

char lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// True when a directory entry names the program: equal to it, or to it
// without its DOS ending, either one with or without such an ending.
bool namesProgram(std::string_view entry, std::string_view program) noexcept {
    const std::string_view bare = withoutDosEnding(program);
    return equalFolded(entry, program) || equalFolded(entry, bare) ||
           equalFolded(withoutDosEnding(entry), bare);
}

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string path(directory.empty() ? "." : directory);
    if (path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace

bool equalFolded(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string_view withoutDosEnding(std::string_view name) noexcept {
    if (name.size() > 4) {
        const std::string_view ending = name.substr(name.size() - 4);
        if (equalFolded(ending, ".exe") || equalFolded(ending, ".com")) return name.substr(0, name.size() - 4);
    }
    return name;
}

std::string findOnPath(std::string_view program, std::string_view searchPath) {
    if (program.empty() || program.find('/') != std::string_view::npos) return {};
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = searchPath.find(':', at);
        const std::string_view directory =
            searchPath.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        const std::string exact = joinPath(directory, program);
        if (isExecutableFile(exact)) return exact;
        const std::string dirPath(directory.empty() ? "." : directory);
        if (DIR* dir = ::opendir(dirPath.c_str())) {
            std::vector<std::string> found;
            while (const dirent* entry = ::readdir(dir)) {
                if (namesProgram(entry->d_name, program)) found.emplace_back(entry->d_name);
            }
            ::closedir(dir);
            std::sort(found.begin(), found.end());
            for (const std::string& name : found) {
                const std::string path = joinPath(directory, name);
                if (isExecutableFile(path)) return path;
            }
        }
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return {};
}

bool isDosPath(std::string_view argument) noexcept {
    if (argument.find('\\') != std::string_view::npos) return true;
    if (argument.size() >= 2 && argument[1] == ':') {
        const char c = lower(argument[0]);
        return c >= 'a' && c <= 'z';
    }
    return false;
}

std::string hostArgument(std::string_view argument) {
    if (!isDosPath(argument)) return std::string(argument);
    std::string path = dos::hostPath(argument);
    const char last = argument.back();
    if ((last == '\\' || last == '/') && !path.empty() && path.back() != '/') path += '/';
    return path;
}

bool hasWildcards(std::string_view pattern) noexcept {
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool matchesPattern(std::string_view pattern, std::string_view name) noexcept {
    const auto same = [](char p, char n) {
        const bool ps = p == '\\' || p == '/';
        const bool ns = n == '\\' || n == '/';
        return ps || ns ? ps && ns : lower(p) == lower(n);
    };
    // The classic two-pointer match with one remembered star.
    std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace ticcmd
