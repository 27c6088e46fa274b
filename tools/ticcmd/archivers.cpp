#include "tools/ticcmd/archivers.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "dos/path.h"
#include "tools/ticcmd/child.h"
#include "tools/ticcmd/lookup.h"

namespace ticcmd {
namespace {

// The DOS program names and what stands in for each on the host. The host
// archive link gets the kind's usual ending, so that no archiver goes looking
// for a name with an ending added.
struct KnownArchiver {
    std::string_view dosName;  // without .EXE/.COM
    Archiver archiver;
    std::string_view hostProgram;
    std::string_view linkName;
};
constexpr KnownArchiver kKnown[] = {
    {"PKUNZIP", Archiver::Zip, "unzip", "archive.zip"},
    {"ARJ", Archiver::Arj, "arj", "archive.arj"},
    {"LHA", Archiver::Lha, "lhasa", "archive.lzh"},
    {"PKXARC", Archiver::Arc, "arc", "archive.arc"},
};

const KnownArchiver& known(Archiver archiver) {
    for (const KnownArchiver& k : kKnown)
        if (k.archiver == archiver) return k;
    return kKnown[0];
}

// Exit codes of ticcmd's own refusals (the zip ones unzip itself uses).
constexpr int kExitBadRequest = 2;
constexpr int kExitNoArchive = 9;
constexpr int kExitNoMember = 11;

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

// A private directory with one link to the archive under a plain name: the
// archive's own name (outside input) never reaches an archiver, which might
// read wildcards or a missing ending into it.
class ArchiveLink {
public:
    ArchiveLink(const std::string& archive, std::string_view linkName) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ticcmd-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        directory_ = pattern;
        const std::string link = directory_ + "/" + std::string(linkName);
        if (::symlink(archive.c_str(), link.c_str()) == 0) path_ = link;
    }
    ~ArchiveLink() {
        if (!path_.empty()) ::unlink(path_.c_str());
        if (!directory_.empty()) ::rmdir(directory_.c_str());
    }
    ArchiveLink(const ArchiveLink&) = delete;
    ArchiveLink& operator=(const ArchiveLink&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string directory_;
    std::string path_;
};

// After extraction: a member asked for as FILE_ID.DIZ that came out as
// file_id.diz is given the spelling that was asked for.
void landAs(const std::string& directory, std::string_view wanted) {
    if (wanted.empty() || hasWildcards(wanted)) return;
    const std::string target = directory + "/" + std::string(wanted);
    if (pathExists(target)) return;
    std::error_code ec;
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
        const std::string name = entry.path().filename().string();
        if (equalFolded(name, wanted) && entry.is_regular_file(ec)) found.push_back(name);
    }
    if (found.empty()) return;
    std::sort(found.begin(), found.end());
    const std::string from = directory + "/" + found.front();
    // Never replaces a file of that name, should one appear meanwhile.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno == EEXIST) return;
    if (::link(from.c_str(), target.c_str()) == 0) ::unlink(from.c_str());
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(at, end - at));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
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

std::vector<std::string> listedNamesLhasa(std::string_view listing) {
    // Between the two rules of dashes; the name follows the time stamp
    // ("Dec 22 03:13" or "Dec 22  2026"), whatever the columns before it hold.
    static const std::regex stamp(
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 0-9][0-9] ( [0-9]{4}|[0-9]{2}:[0-9]{2}) (.+)$");
    std::vector<std::string> names;
    int rules = 0;
    for (const std::string& line : splitLines(listing)) {
        if (line.rfind("----------", 0) == 0) {
            if (++rules == 2) break;
            continue;
        }
        std::smatch match;
        if (rules == 1 && std::regex_search(line, match, stamp)) names.push_back(match[3].str());
    }
    return names;
}

std::vector<std::string> listedNamesArj(std::string_view listing) {
    // The verbose listing puts each path alone on a line: "001) NAME".
    static const std::regex entry("^[0-9]{3,}\\) (.+)$");
    std::vector<std::string> names;
    for (const std::string& line : splitLines(listing)) {
        std::smatch match;
        if (std::regex_match(line, match, entry)) names.push_back(match[1].str());
    }
    return names;
}

std::vector<std::string> listedNamesArc(std::string_view listing) {
    // Below the rule of equals signs, one entry a line, the name first (ARC
    // names are DOS names, without blanks); the totals rule ends the list.
    std::vector<std::string> names;
    bool inList = false;
    for (const std::string& line : splitLines(listing)) {
        if (line.rfind("============", 0) == 0) {
            inList = true;
            continue;
        }
        if (!inList) continue;
        if (line.empty() || line.front() == ' ') break;
        names.push_back(line.substr(0, line.find_first_of(" \t")));
    }
    return names;
}

int runArchiver(Archiver archiver, const ExtractRequest& request, std::string_view searchPath) {
    const KnownArchiver& k = known(archiver);
    const std::string program = findOnPath(k.hostProgram, searchPath);
    if (program.empty()) {
        std::fprintf(stderr, "ticcmd: %s is not installed (it does the work of %s)\n",
                     std::string(k.hostProgram).c_str(), std::string(k.dosName).c_str());
        return kExitNotFound;
    }
    ArchiveLink link(request.archive, k.linkName);
    if (link.path().empty()) {
        std::fprintf(stderr, "ticcmd: cannot make a work directory for %s\n", request.archive.c_str());
        return kExitNotRunnable;
    }
    const std::string name(k.hostProgram);

    int code = 0;
    if (archiver == Archiver::Zip) {
        // unzip matches members without regard to case itself (-C).
        std::vector<std::string> args = {name, "-C", "-j", "-o", "-q", link.path()};
        for (std::string member : request.members) {
            std::replace(member.begin(), member.end(), '\\', '/');  // a backslash escapes in unzip's patterns
            args.push_back(member);
        }
        args.insert(args.end(), {"-d", request.directory});
        code = runChild(program, args);
    } else {
        // The others match case-sensitively (lhasa shows upper-case DOS names
        // in lower case and matches what it shows): list the archive, pick
        // the members here, and ask for them by their listed names.
        std::string listing;
        const std::vector<std::string> listArgs =
            archiver == Archiver::Arj ? std::vector<std::string>{name, "v", link.path(), "-y"}
                                      : std::vector<std::string>{name, "l", link.path()};
        ChildRun quietList;
        quietList.output = &listing;
        quietList.plainLocale = true;
        code = runChild(program, listArgs, quietList);
        if (code != 0) {
            std::fprintf(stderr, "ticcmd: %s cannot list %s\n", name.c_str(), request.archive.c_str());
            return code;
        }
        const std::vector<std::string> listed = archiver == Archiver::Arj   ? listedNamesArj(listing)
                                                : archiver == Archiver::Lha ? listedNamesLhasa(listing)
                                                                            : listedNamesArc(listing);
        std::vector<std::string> chosen;
        for (const std::string& entry : listed) {
            if (entry.empty() || entry.front() == '-') continue;  // never read as a switch
            for (const std::string& member : request.members) {
                if (matchesPattern(member, entry)) {
                    chosen.push_back(entry);
                    break;
                }
            }
        }
        if (!request.members.empty() && chosen.empty()) {
            std::fprintf(stderr, "ticcmd: no member of %s matches\n", request.archive.c_str());
            return kExitNoMember;
        }
        std::vector<std::string> args;
        ChildRun how;
        if (archiver == Archiver::Arj) {
            args = {name, "e", "-y", link.path(), request.directory + "/"};
        } else if (archiver == Archiver::Lha) {
            args = {name, "efiw=" + request.directory, link.path()};
        } else {
            args = {name, "xo", link.path()};  // arc extracts where it runs
            how.directory = request.directory;
        }
        args.insert(args.end(), chosen.begin(), chosen.end());
        code = runChild(program, args, how);
    }
    for (const std::string& member : request.members) landAs(request.directory, baseName(member));
    return code;
}

}  // namespace ticcmd
