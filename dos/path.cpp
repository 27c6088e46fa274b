#include "dos/path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "dos/ascii.h"
#include "dos/internal/dir_cache.h"
#include "dos/internal/host_path.h"
#include "dos/internal/host_state.h"
#include "dos/internal/kept.h"

namespace dos {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool entryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.empty() ? "." : path.c_str(), &st) == 0;
}

std::string join(const std::string& directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    if (directory.back() == '/') return directory + std::string(name);
    return directory + "/" + std::string(name);
}

}  // namespace

bool isDriveSpec(std::string_view text) noexcept {
    return text.size() >= 2 && text[1] == ':' && toUpper(text[0]) >= 'A' && toUpper(text[0]) <= 'Z';
}

DosPath parseDosPath(std::string_view dosPath) {
    DosPath out;
    std::string_view rest = dosPath;
    if (isDriveSpec(rest)) {
        out.drive = toUpper(rest[0]);
        out.rooted = true;  // "C:NAME" has no current directory of C: to be relative to
        rest.remove_prefix(2);
    } else if (!rest.empty() && isSeparator(rest.front())) {
        out.rooted = true;
    }
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        const std::string_view part = rest.substr(0, end);
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // DOS: the parent, and at the root the root itself.
            if (!out.components.empty() && out.components.back() != "..") out.components.pop_back();
            else if (!out.rooted) out.components.emplace_back(part);
            continue;
        }
        out.components.emplace_back(part);
    }
    return out;
}

std::string driveRoot(char drive) {
    const char letter = toUpper(drive);
    if (letter < 'A' || letter > 'Z') return "/";
    const std::string& root = internal::host().driveRoots[static_cast<std::size_t>(letter - 'A')];
    return root.empty() ? "/" : root;
}

char driveOf(std::string_view dosPath) { return isDriveSpec(dosPath) ? toUpper(dosPath[0]) : 0; }

namespace internal {

Resolved resolve(std::string_view dosPath) {
    Resolved out;
    const DosPath parsed = parseDosPath(dosPath);
    out.drive = parsed.drive;
    std::string base;  // "" is the current directory
    if (parsed.drive != 0) base = driveRoot(parsed.drive);
    else if (parsed.rooted) base = "/";
    const std::vector<std::string>& components = parsed.components;

    // A path in a kept directory names its last component relative to the
    // open directory; that name is matched when the operation is made.
    if (KeptDirectory* kept = keptHolding(parsed.drive, parsed.rooted, components)) {
        out.kept = kept;
        out.directory = kept->host;
        respell(out, components.back());
        return out;
    }

    // Each component is looked up in the directory found so far: its exact
    // spelling, else a case-insensitive match. Once one is missing, nothing
    // below it can exist, and the rest keep their spelling. A leading `..`
    // of a relative path is the current directory's parent.
    std::string current = base;
    bool existing = true;
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string& part = components[i];
        std::string name(part);
        if (existing && part != "..") {
            if (!entryExists(join(current, part))) {
                std::string folded = findFolded(current, part);
                if (folded.empty()) existing = false;
                else name = std::move(folded);
            }
        }
        if (i + 1 == components.size()) {
            out.directory = current;
            out.name = name;
        }
        current = join(current, name);
    }
    if (components.empty()) out.directory = current;
    out.path = current.empty() ? "." : current;
    out.atName = out.path;
    return out;
}

void respell(Resolved& where, std::string_view name) {
    where.name = std::string(name);
    where.path = join(where.directory, where.name);
    where.atName = where.kept ? where.name : where.path;
}

void matchTakenName(Resolved& where) {
    if (where.kept == nullptr) return;
    // The host checks the exact spelling itself (O_EXCL, a link or rename
    // that never replaces); the kept names know whether another spelling
    // may be there, which is then found.
    if (!keptMayHold(*where.kept, where.name)) return;
    struct stat st {};
    if (::fstatat(where.at(), where.atName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return;
    if (const std::optional<std::string> other = keptSpelling(*where.kept, where.name)) respell(where, *other);
}

void matchName(Resolved& where) {
    if (where.kept == nullptr) return;
    struct stat st {};
    if (::fstatat(where.at(), where.atName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return;
    if (const std::optional<std::string> other = keptSpelling(*where.kept, where.name)) respell(where, *other);
}

}  // namespace internal

std::string hostPath(std::string_view dosPath) {
    internal::Resolved where = internal::resolve(dosPath);
    internal::matchName(where);
    return where.path;
}

}  // namespace dos
