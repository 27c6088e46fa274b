#include "tools/ticcmd/archivers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "dos/child.h"
#include "dos/escape.h"
#include "dos/path.h"
#include "tools/ticcmd/lookup.h"

namespace ticcmd {
namespace {

// The DOS program names and what stands in for each on the host.
struct KnownArchiver {
    std::string_view dosName;  // without .EXE/.COM
    Archiver archiver;
    std::string_view hostProgram;
};
constexpr KnownArchiver kKnown[] = {
    {"PKUNZIP", Archiver::Zip, "unzip"},
    {"ARJ", Archiver::Arj, "arj"},
    {"LHA", Archiver::Lha, "lhasa"},
    {"PKXARC", Archiver::Arc, "arc"},
};

const KnownArchiver& known(Archiver archiver) {
    for (const KnownArchiver& k : kKnown)
        if (k.archiver == archiver) return k;
    return kKnown[0];
}

// Characters that some archiver reads as a wildcard or an escape in a
// member name: a member whose name holds one is never asked for by name.
constexpr std::string_view kPatternCharacters = "*?[]\\";

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectoryPath(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool endsWithSeparator(std::string_view arg) { return !arg.empty() && (arg.back() == '\\' || arg.back() == '/'); }

bool hasDrive(std::string_view arg) {
    return arg.size() >= 2 && arg[1] == ':' && std::isalpha(static_cast<unsigned char>(arg[0]));
}

// A switch of the DOS program: "-x", or "/x" that names no path.
bool isOption(std::string_view arg) {
    if (arg.empty()) return true;
    if (arg.front() == '-') return true;
    if (arg.front() == '/' && arg.find_first_of("/\\", 1) == std::string_view::npos)
        return !pathExists(std::string(arg));
    return false;
}

std::string absolute(const std::string& path) {
    std::error_code ec;
    const auto full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

std::string_view baseName(std::string_view name) {
    const std::size_t at = name.find_last_of("/\\");
    return at == std::string_view::npos ? name : name.substr(at + 1);
}

// Calls `take` for each line of `text`, without its line end.
template <typename Take>
void eachLine(std::string_view text, Take take) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!take(line)) return;
        at = end + 1;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A size column; one that cannot be read counts as too big to extract.
std::uint64_t sizeOf(std::string_view token) {
    if (token.empty() || token.size() > 19) return UINT64_MAX;
    std::uint64_t value = 0;
    for (const char c : token) {
        if (!isDigit(c)) return UINT64_MAX;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// The blank-separated words of a line.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

// Where lhasa's time stamp ("Dec 22 03:13" or "Dec 22  2026") begins in a
// line, or npos; the name follows it after one blank.
std::size_t lhasaStamp(std::string_view line) {
    static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    for (std::size_t at = 0; at + 13 <= line.size(); ++at) {
        bool month = false;
        for (std::size_t m = 0; m < kMonths.size() && !month; m += 3) month = line.compare(at, 3, kMonths.substr(m, 3)) == 0;
        if (!month || line[at + 3] != ' ' || !(line[at + 4] == ' ' || isDigit(line[at + 4])) || !isDigit(line[at + 5]) ||
            line[at + 6] != ' ' || line[at + 12] != ' ')
            continue;
        const std::string_view clock = line.substr(at + 7, 5);
        const bool year = clock[0] == ' ' && isDigit(clock[1]) && isDigit(clock[2]) && isDigit(clock[3]) && isDigit(clock[4]);
        const bool time = isDigit(clock[0]) && isDigit(clock[1]) && clock[2] == ':' && isDigit(clock[3]) && isDigit(clock[4]);
        if (year || time) return at;
    }
    return std::string_view::npos;
}

// A link to the archive under a plain name ending in .arj, in a private
// directory "ticcmd-PID-XXXXXX": for arj, which adds its ending to a name
// without one and reads wildcards in archive names, when the archive's own
// name would not do. Removed when ticcmd is done with it; a directory left
// by a ticcmd that was killed is removed by a later one.
class PrivateLink {
public:
    PrivateLink(int archiveFd, const std::string& archive) {
        const std::string base = temporaryBase();
        removeStale(base);
        std::string pattern = base + "/ticcmd-" + std::to_string(::getpid()) + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        directory_ = pattern;
        const std::string link = directory_ + "/archive.arj";
        std::string target = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(archiveFd);
        if (::access(target.c_str(), R_OK) != 0) target = archive;  // no /proc: the archive's own path
        if (::symlink(target.c_str(), link.c_str()) == 0) path_ = link;
    }
    ~PrivateLink() {
        if (!path_.empty()) ::unlink(path_.c_str());
        if (!directory_.empty()) ::rmdir(directory_.c_str());
    }
    PrivateLink(const PrivateLink&) = delete;
    PrivateLink& operator=(const PrivateLink&) = delete;
    const std::string& path() const { return path_; }

    static std::string temporaryBase() {
        const char* tmp = std::getenv("TMPDIR");
        return tmp && *tmp ? tmp : "/tmp";
    }

    // Private directories of ticcmd runs that are gone: those of a process
    // that no longer exists, and those of older ticcmd versions (no process
    // in the name) more than an hour old. Only ours (same owner), and only
    // their plain entries, never following a link.
    static void removeStale(const std::string& base) {
        DIR* dir = ::opendir(base.c_str());
        if (dir == nullptr) return;
        const int baseFd = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name.rfind("ticcmd-", 0) != 0) continue;
            struct stat st {};
            if (::fstatat(baseFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
                st.st_uid != ::geteuid())
                continue;
            const std::string_view rest = name.substr(7);
            const std::size_t dash = rest.find('-');
            if (dash != std::string_view::npos && dash > 0) {
                const std::uint64_t pid = sizeOf(rest.substr(0, dash));
                if (pid == UINT64_MAX || pid > INT32_MAX) continue;
                if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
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

private:
    std::string directory_;
    std::string path_;
};

// The received archive, opened without following a link and without
// waiting (a FIFO in its place cannot hang us), and only an ordinary file.
// Open across the archiver's start, which reads it through /proc/self/fd.
class OpenArchive {
public:
    explicit OpenArchive(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            error_ = EINVAL;
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OpenArchive() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;
    int fd() const { return fd_; }
    int error() const { return error_; }
    // The path an archiver opens it by: the open file itself, or, where
    // /proc is not mounted, `fallback` (the archive's own path).
    std::string procPath(const std::string& fallback) const {
        std::string path = "/proc/self/fd/" + std::to_string(fd_);
        return ::access(path.c_str(), R_OK) == 0 ? path : fallback;
    }

private:
    int fd_ = -1;
    int error_ = 0;
};

// One member to extract: its name in the archive, the name it is written
// under by the archiver, and the name it is to have.
struct Chosen {
    std::string name;
    std::string written;
    std::string target;
    std::uint64_t size = 0;
};

// True for a member name that may be handed to an archiver: not empty, no
// directory entry, no switch, no pattern character, no control byte.
bool isPlainMember(std::string_view name) {
    const std::string_view base = baseName(name);
    if (base.empty() || base == "." || base == ".." || name.front() == '-') return false;
    if (name.find_first_of(kPatternCharacters) != std::string_view::npos) return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
    return true;
}

// Removes what stands under `name` in the directory before an archiver
// writes there, unless it is a directory: a link planted under the name is
// removed, never written through.
void clearName(const std::string& directory, const std::string& name) {
    const std::string path = directory + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
}

// After the archiver: the member is given its spelling and checked to be
// there whole (an ordinary file of the size its archive gives).
bool landWhole(const std::string& directory, const Chosen& member) {
    const std::string target = directory + "/" + member.target;
    if (member.written != member.target) {
        const std::string from = directory + "/" + member.written;
        // Never replaces a file of that name, should one appear meanwhile.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) return false;
    }
    struct stat st {};
    return ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<std::uint64_t>(st.st_size) == member.size;
}

}  // namespace

Archiver knownArchiver(std::string_view program) noexcept {
    if (program.find_first_of("/\\:") != std::string_view::npos) return Archiver::None;
    const std::string_view bare = withoutDosEnding(program);
    for (const KnownArchiver& k : kKnown)
        if (equalFolded(bare, k.dosName)) return k.archiver;
    return Archiver::None;
}

int readRequest(Archiver archiver, const std::vector<std::string>& args, ExtractRequest& request,
                std::string& error) {
    bool haveCommand = archiver != Archiver::Arj && archiver != Archiver::Lha;
    for (const std::string& arg : args) {
        if (isOption(arg)) continue;
        if (!haveCommand) {
            if (arg.size() != 1 || (arg != "e" && arg != "E" && arg != "x" && arg != "X")) {
                error = "only the commands e and x (extract) are known, not \"" + arg + "\"";
                return kExitBadRequest;
            }
            haveCommand = true;
            continue;
        }
        if (request.archive.empty()) {
            request.archive = absolute(dos::hostPath(arg));
            continue;
        }
        const std::string host = dos::hostPath(arg);
        if (endsWithSeparator(arg) || hasDrive(arg) || isDirectoryPath(host)) {
            if (!request.directory.empty()) {
                error = "more than one directory to extract into";
                return kExitBadRequest;
            }
            request.directory = absolute(host);
            continue;
        }
        request.members.push_back(arg);
    }
    if (request.archive.empty()) {
        error = "no archive named";
        return kExitBadRequest;
    }
    if (request.directory.empty()) request.directory = absolute(".");
    if (!isRegularFile(request.archive)) {
        error = request.archive + ": no such archive";
        return kExitNoArchive;
    }
    if (!isDirectoryPath(request.directory)) {
        error = request.directory + ": no such directory";
        return kExitBadRequest;
    }
    return 0;
}

std::vector<ArchiveEntry> listedEntriesLhasa(std::string_view listing) {
    // Between the two rules of dashes; the name follows the time stamp,
    // whatever the columns before it hold; the size is the column before
    // the ratio, the last before the stamp.
    std::vector<ArchiveEntry> entries;
    int rules = 0;
    eachLine(listing, [&](std::string_view line) {
        if (line.rfind("----------", 0) == 0) return ++rules < 2;
        if (rules != 1) return true;
        const std::size_t stamp = lhasaStamp(line);
        if (stamp == std::string_view::npos) return true;
        const std::vector<std::string_view> columns = wordsOf(line.substr(0, stamp));
        ArchiveEntry entry;
        entry.name = std::string(line.substr(stamp + 13));
        entry.size = columns.size() >= 2 ? sizeOf(columns[columns.size() - 2]) : UINT64_MAX;
        entries.push_back(std::move(entry));
        return true;
    });
    return entries;
}

std::vector<ArchiveEntry> listedEntriesArj(std::string_view listing) {
    // The verbose listing puts each path alone on a line ("001) NAME"); the
    // next line holds the original size, right-aligned to column 22, after
    // the revision and the host system (whose name may hold a blank).
    std::vector<ArchiveEntry> entries;
    bool sizeNext = false;
    eachLine(listing, [&](std::string_view line) {
        if (sizeNext) {
            sizeNext = false;
            const std::vector<std::string_view> words = wordsOf(line.substr(0, std::min<std::size_t>(line.size(), 23)));
            entries.back().size = words.empty() ? UINT64_MAX : sizeOf(words.back());
            return true;
        }
        std::size_t digits = 0;
        while (digits < line.size() && isDigit(line[digits])) ++digits;
        if (digits >= 3 && line.size() > digits + 2 && line[digits] == ')' && line[digits + 1] == ' ') {
            entries.push_back(ArchiveEntry{std::string(line.substr(digits + 2)), UINT64_MAX});
            sizeNext = true;
        }
        return true;
    });
    return entries;
}

std::vector<ArchiveEntry> listedEntriesArc(std::string_view listing) {
    // Below the rule of equals signs, one entry a line, the name first (ARC
    // names are DOS names, without blanks), then the length; the totals rule
    // ends the list.
    std::vector<ArchiveEntry> entries;
    bool inList = false;
    eachLine(listing, [&](std::string_view line) {
        if (line.rfind("============", 0) == 0) {
            inList = true;
            return true;
        }
        if (!inList) return true;
        // A line with no words (blanks or tabs alone) ends the list as an
        // empty one does.
        const std::vector<std::string_view> words = wordsOf(line);
        if (words.empty() || line.front() == ' ') return false;
        entries.push_back(ArchiveEntry{std::string(words[0]), words.size() >= 2 ? sizeOf(words[1]) : UINT64_MAX});
        return true;
    });
    return entries;
}

int runArchiver(Archiver archiver, const ExtractRequest& request, std::string_view searchPath) {
    const KnownArchiver& k = known(archiver);
    const std::string name(k.hostProgram);
    const std::string program = findHostProgram(name, searchPath);
    if (program.empty()) {
        std::fprintf(stderr, "ticcmd: %s is not installed (looked along PATH)\n", name.c_str());
        return dos::kExitNotFound;
    }
    const OpenArchive archive(request.archive);
    if (archive.fd() < 0) {
        std::fprintf(stderr, "ticcmd: %s: %s\n", dos::escapeControls(request.archive).c_str(),
                     archive.error() == EINVAL ? "not an ordinary file" : std::strerror(archive.error()));
        return kExitNoArchive;
    }

    // The archive's members, before anything is extracted.
    std::vector<ArchiveEntry> entries;
    std::string archivePath = archive.procPath(request.archive);
    std::unique_ptr<PrivateLink> link;
    if (archiver == Archiver::Arj) {
        // arj adds ".arj" to a name without an ending and reads wildcards in
        // archive names: it gets the archive's own path when that is plain,
        // else a link of a plain name.
        const std::string_view base = baseName(request.archive);
        if (base.find('.') == std::string_view::npos ||
            request.archive.find_first_of(kPatternCharacters) != std::string::npos) {
            link = std::make_unique<PrivateLink>(archive.fd(), request.archive);
            if (link->path().empty()) {
                std::fprintf(stderr, "ticcmd: no private directory for %s\n",
                             dos::escapeControls(request.archive).c_str());
                return kExitNoArchive;
            }
            archivePath = link->path();
        } else {
            archivePath = request.archive;
        }
    }
    dos::ChildSetup listing;
    std::string listed;
    listing.output = dos::kChildCollect;
    listing.collected = &listed;
    listing.errors = dos::kChildInherit;
    listing.plainLocale = true;
    listing.passEndingSignals = true;
    if (archiver == Archiver::Zip) {
        if (!readZipDirectory(archive.fd(), entries)) {
            std::fprintf(stderr, "ticcmd: %s: not a ZIP archive (no central directory)\n",
                         dos::escapeControls(request.archive).c_str());
            return kExitNoArchive;
        }
    } else if ((archiver == Archiver::Arc && readArcDirectory(archive.fd(), entries)) ||
               (archiver == Archiver::Arj && readArjDirectory(archive.fd(), entries))) {
        // Read from the archive's own headers: no listing run.
    } else {
        // LHA (whose archiver shows and matches names in a case of its own),
        // and what the headers above could not tell: the archiver lists.
        entries.clear();
        const std::vector<std::string> listArgs = archiver == Archiver::Arj
                                                      ? std::vector<std::string>{name, "v", archivePath, "-y"}
                                                      : std::vector<std::string>{name, "l", archivePath};
        const int code = dos::shellStatus(dos::runChild(program, listArgs, listing));
        if (code != 0) {
            std::fprintf(stderr, "ticcmd: %s cannot list %s\n", name.c_str(),
                         dos::escapeControls(request.archive).c_str());
            return code;
        }
        entries = archiver == Archiver::Arj   ? listedEntriesArj(listed)
                  : archiver == Archiver::Lha ? listedEntriesLhasa(listed)
                                              : listedEntriesArc(listed);
    }

    // The members asked for, under the spelling asked for.
    std::vector<Chosen> chosen;
    for (const ArchiveEntry& entry : entries) {
        if (!isPlainMember(entry.name)) continue;
        const std::string* matched = nullptr;
        for (const std::string& member : request.members) {
            if (matchesPattern(member, entry.name)) {
                matched = &member;
                break;
            }
        }
        if (!request.members.empty() && matched == nullptr) continue;
        Chosen one;
        one.name = entry.name;
        one.written = std::string(baseName(entry.name));
        one.target = matched && !hasWildcards(*matched) ? std::string(baseName(*matched)) : one.written;
        one.size = entry.size;
        if (one.size > kMemberSizeLimit) {
            std::fprintf(stderr,
                         "ticcmd: %s in %s is %s bytes, more than the %llu a member may have: nothing extracted\n",
                         dos::escapeControls(entry.name).c_str(), dos::escapeControls(request.archive).c_str(),
                         one.size == UINT64_MAX ? "an unknown number of" : std::to_string(one.size).c_str(),
                         static_cast<unsigned long long>(kMemberSizeLimit));
            return kExitTooLarge;
        }
        chosen.push_back(std::move(one));
    }
    if (chosen.empty()) {
        std::fprintf(stderr, "ticcmd: no member of %s matches\n", dos::escapeControls(request.archive).c_str());
        return kExitNoMember;
    }

    std::vector<std::string> args;
    dos::ChildSetup how;
    how.output = dos::kChildInherit;
    how.errors = dos::kChildInherit;
    how.passEndingSignals = true;
    how.fileSizeLimit = static_cast<long>(kMemberSizeLimit);
    switch (archiver) {
        case Archiver::Zip: args = {name, "-o", "-j", "-q", archivePath}; break;
        case Archiver::Arj: args = {name, "e", "-y", archivePath, request.directory + "/"}; break;
        case Archiver::Lha: args = {name, "efiw=" + request.directory, archivePath}; break;
        default:
            args = {name, "xo", archivePath};  // arc extracts where it runs
            how.directory = request.directory;
            break;
    }
    for (const Chosen& member : chosen) {
        args.push_back(member.name);
        clearName(request.directory, member.written);
        if (member.target != member.written) clearName(request.directory, member.target);
    }
    if (archiver == Archiver::Zip) args.insert(args.end(), {"-d", request.directory});

    // unzip and arc write one member under the spelling asked for, check
    // what they write and fail when it does not come out whole: ticcmd
    // becomes the archiver. Otherwise it waits, then lands and checks.
    // The one member must also be the only one of its name in any case or
    // directory, so that the archiver cannot write another in its place.
    std::size_t sameName = 0;
    for (const ArchiveEntry& entry : entries)
        if (!chosen.empty() && equalFolded(baseName(entry.name), chosen.front().target)) ++sameName;
    const bool nothingAfter = chosen.size() == 1 && sameName == 1 && chosen.front().written == chosen.front().target &&
                              (archiver == Archiver::Zip || archiver == Archiver::Arc);
    if (nothingAfter && dos::execInPlace(program, args, how) == EPERM) {
        // A shell's job keeps its terminal: run it as a child of its own session.
    }
    const int code = dos::shellStatus(dos::runChild(program, args, how));
    if (code != 0) return code;
    for (const Chosen& member : chosen) {
        if (!landWhole(request.directory, member)) {
            std::fprintf(stderr, "ticcmd: %s did not come out whole from %s\n",
                         dos::escapeControls(member.name).c_str(), dos::escapeControls(request.archive).c_str());
            return kExitNotWhole;
        }
    }
    return 0;
}

}  // namespace ticcmd
