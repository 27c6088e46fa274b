/*
 * Turns the words of a DOS archiver command into the command line of a host archiver, and checks
 * what its run left on disk. readRequest fills an ExtractRequest, chooseMembers matches it against
 * the archive's entries, extractArguments clears the output names and builds the words, and
 * landMembers renames and verifies the results. The archiver is not started here: the caller runs
 * it between extractArguments and landMembers and weighs its end with archiverOutcome. The request
 * and the chosen members carry the state from step to step, so the later steps need the same ones.
 * An OpenArchive has to live until the archiver is done, since the path it gives may name its
 * descriptor.
 */
#include "config/archive_extraction.h"

#include <cerrno>
#include <cstring>

#include "dos/ascii.h"
#include "dos/child.h"
#include "dos/dos.h"
#include "dos/escape.h"
#include "dos/host_files.h"
#include "dos/lookup.h"
#include "dos/path.h"
#include "dos/wildcard.h"

namespace config {
namespace {

// Characters that some archiver reads as a wildcard or an escape in a
// member name: a member whose name holds one is never asked for by name.
constexpr std::string_view kPatternCharacters = "*?[]\\";

// A failed status call counts as no, so readRequest answers a missing archive and one it cannot
// look at alike, with kExitNoArchive.
bool isRegularFile(const std::string& path) {
    dos::EntryStatus st;
    return dos::hostStatus(path.c_str(), st) == 0 && st.ordinary;
}

bool isDirectoryPath(const std::string& path) {
    dos::EntryStatus st;
    return dos::hostStatus(path.c_str(), st) == 0 && st.directory;
}

bool pathExists(const std::string& path) {
    dos::EntryStatus st;
    return dos::hostStatus(path.c_str(), st, dos::Links::Refuse) == 0;
}

bool endsWithSeparator(std::string_view arg) { return !arg.empty() && (arg.back() == '\\' || arg.back() == '/'); }

// A switch of the DOS program: "-x", or "/x" that names no path.
bool isOption(std::string_view arg) {
    // An empty word is skipped like a switch; otherwise it would be taken for the archive or a
    // member.
    if (arg.empty()) return true;
    if (arg.front() == '-') return true;
    // "/x" has no second separator, so it is a switch unless a path of that name exists;
    // "/tmp/a.zip" has one and is a path without a look at the disk.
    if (arg.front() == '/' && arg.find_first_of("/\\", 1) == std::string_view::npos)
        return !pathExists(std::string(arg));
    return false;
}

// The view points into `name`, which must outlive it. "DOCS/" gives an empty base name, by which
// isPlainMember drops directory entries.
std::string_view baseName(std::string_view name) {
    const std::size_t at = name.find_last_of("/\\");
    return at == std::string_view::npos ? name : name.substr(at + 1);
}

// True for a member name that may be handed to an archiver: not empty, no
// directory entry, no switch, no pattern character, no control byte.
bool isPlainMember(std::string_view name) {
    const std::string_view base = baseName(name);
    // The empty test comes first because front() needs a character: an empty name has an empty
    // base.
    if (base.empty() || base == "." || base == ".." || name.front() == '-') return false;
    if (name.find_first_of(kPatternCharacters) != std::string_view::npos) return false;
    // Bytes of 128 and up are negative where char is signed; without the cast, names with DOS
    // accented letters would count as control bytes.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
    return true;
}

// Removes what stands under `name` in the directory before an archiver
// writes there, unless it is a directory: a link planted under the name is
// removed, never written through.
void clearName(const std::string& directory, const std::string& name) {
    dos::removeHost((directory + "/" + name).c_str());
}

// The words of a row's argument text, "%A" and "%D" replaced wherever they
// stand, "%M" alone replaced by the members.
std::vector<std::string> expandWords(const ArchiveKind& kind, std::string_view text, const std::string& archivePath,
                                     const std::string& directory, const std::vector<ChosenMember>* members) {
    // The text is split into words before anything is replaced, so an archive path with spaces in
    // it stays one argument.
    std::vector<std::string> words{std::string(kind.hostProgram)};
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ') ++at;
        // Reached after trailing spaces; without it an empty last word would go to the archiver.
        if (at == start) break;
        const std::string_view word = text.substr(start, at - start);
        if (word == "%M") {
            if (members)
                for (const ChosenMember& member : *members) words.push_back(member.name);
            continue;
        }
        std::string expanded;
        for (std::size_t i = 0; i < word.size(); ++i) {
            // "-d%D" with the directory /tmp/in becomes "-d/tmp/in". Inserted text is not scanned
            // again, so a "%D" within the archive's own path stays as it is, as does a lone "%" at
            // the end of a word.
            if (word[i] == '%' && i + 1 < word.size() && (word[i + 1] == 'A' || word[i + 1] == 'D')) {
                expanded += word[i + 1] == 'A' ? archivePath : directory;
                ++i;
            } else {
                expanded += word[i];
            }
        }
        words.push_back(std::move(expanded));
    }
    return words;
}

bool isExecutableFile(const std::string& path) { return dos::isExecutable(path.c_str()); }

// True when a directory entry names the program: equal to it, or to it
// without its DOS ending, either one with or without such an ending.
bool namesProgram(std::string_view entry, std::string_view program) {
    const std::string_view bare = withoutDosEnding(program);
    return dos::equalFolded(entry, program) || dos::equalFolded(entry, bare) ||
           dos::equalFolded(withoutDosEnding(entry), bare);
}

}  // namespace

std::string findOnPath(std::string_view program, std::string_view searchPath) {
    if (program.empty() || program.find('/') != std::string_view::npos) return {};
    return dos::findAlongPath(program, searchPath, isExecutableFile, namesProgram);
}

std::string findHostProgram(std::string_view program, std::string_view searchPath) {
    if (program.empty() || program.find('/') != std::string_view::npos) return {};
    // The whole PATH is searched for the exact spelling before case is ignored: "unzip" in a later
    // directory wins over "UNZIP" in an earlier one, where findOnPath alone would take the
    // earlier.
    std::string exact = dos::findAlongPath(program, searchPath, isExecutableFile, nullptr);
    return exact.empty() ? findOnPath(program, searchPath) : exact;
}

// Expects a fresh `request`: the fields are filled only while empty and members are appended. For
// a kind with a command letter, "e A.ARJ IN/ *.DIZ" gives the archive A.ARJ, the directory IN and
// the member pattern *.DIZ.
int readRequest(const ArchiveKind& kind, const std::vector<std::string>& args, ExtractRequest& request,
                std::string& error) {
    // Only the address is kept, so the kind must outlive the request.
    request.kind = &kind;
    bool haveCommand = !kind.takesCommandLetter;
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
            // Made absolute because the archiver may run in another directory
            // (extractsWhereItRuns), where a relative path would lead elsewhere.
            request.archive = dos::absoluteHostPath(dos::hostPath(arg));
            continue;
        }
        const std::string host = dos::hostPath(arg);
        // The separator and the drive prefix are looked for in the word as typed; only the look at
        // the disk needs the host path.
        if (endsWithSeparator(arg) || dos::isDriveSpec(arg) || isDirectoryPath(host)) {
            if (!request.directory.empty()) {
                error = "more than one directory to extract into";
                return kExitBadRequest;
            }
            request.directory = dos::absoluteHostPath(host);
            continue;
        }
        request.members.push_back(arg);
    }
    if (request.archive.empty()) {
        error = "no archive named";
        return kExitBadRequest;
    }
    if (request.directory.empty()) request.directory = dos::absoluteHostPath(".");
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

OpenArchive::OpenArchive(const std::string& path) {
    // Open across the archiver's start (not closed on exec): it reads the
    // archive through /proc/self/fd.
    fd_ = dos::openHost(path.c_str(), dos::Access::Read, dos::Links::Refuse);
    if (fd_ < 0) {
        problem_ = errno == EISDIR ? dos::errorText(dos::kErrorNotOrdinaryFile) : dos::errorText(errno);
        return;
    }
    if (dos::shareWithChildren(fd_) != 0) {
        // The error text is taken before the close, which may change errno; fd_ then goes back to
        // -1 so that the destructor does not close it again.
        problem_ = dos::errorText(errno);
        dos::close(fd_);
        fd_ = -1;
    }
}

OpenArchive::~OpenArchive() {
    if (fd_ >= 0) dos::close(fd_);
}

std::string OpenArchive::pathFor(const ArchiveKind& kind, const std::string& archive) const {
    if (kind.access == ArchiveAccess::PlainName) {
        // The dot must be in the file's own name, but a pattern character anywhere in the path
        // refuses it: "/in.d/ARCHIVE" and "/in[1]/A.ARJ" both give an empty path.
        const bool plain = baseName(archive).find('.') != std::string_view::npos &&
                           archive.find_first_of(kPatternCharacters) == std::string::npos;
        return plain ? archive : std::string();
    }
    std::string path = dos::handlePath(fd_);
    return path.empty() ? archive : path;
}

std::vector<std::string> listingArguments(const ArchiveKind& kind, const std::string& archivePath) {
    // Arguments without a reader for their output count as no listing, since the result could not
    // be used.
    if (kind.listArguments.empty() || kind.readListing == nullptr) return {};
    return expandWords(kind, kind.listArguments, archivePath, std::string(), nullptr);
}

int chooseMembers(const ExtractRequest& request, const std::vector<ArchiveEntry>& entries,
                  std::vector<ChosenMember>& chosen, std::string& error) {
    chosen.clear();
    for (const ArchiveEntry& entry : entries) {
        // Left out before any matching, so such a member is not extracted even when asked for by
        // its exact name.
        if (!isPlainMember(entry.name)) continue;
        const std::string* matched = nullptr;
        for (const std::string& member : request.members) {
            if (dos::wildcardMatchPath(member, entry.name)) {
                matched = &member;
                break;
            }
        }
        if (!request.members.empty() && matched == nullptr) continue;
        ChosenMember one;
        one.name = entry.name;
        one.written = std::string(baseName(entry.name));
        // Asked for as "file_id.diz", the entry "FILE_ID.DIZ" is written in capitals and renamed
        // later; asked for as "*.DIZ", it keeps its own spelling.
        one.target = matched && !dos::hasWildcards(*matched) ? std::string(baseName(*matched)) : one.written;
        one.size = entry.size;
        // An unknown size is UINT64_MAX, so this one test refuses it too.
        if (one.size > kMemberSizeLimit) {
            error = dos::escapeControls(entry.name) + " in " + dos::escapeControls(request.archive) + " is " +
                    (one.size == UINT64_MAX ? std::string("an unknown number of") : std::to_string(one.size)) +
                    " bytes, more than the " + std::to_string(kMemberSizeLimit) +
                    " a member may have: nothing extracted";
            chosen.clear();
            return kExitTooLarge;
        }
        chosen.push_back(std::move(one));
    }
    if (chosen.empty()) {
        error = "no member of " + dos::escapeControls(request.archive) + " matches";
        return kExitNoMember;
    }
    return 0;
}

std::vector<std::string> extractArguments(const ExtractRequest& request, const std::string& archivePath,
                                          const std::vector<ChosenMember>& chosen, std::string& workingDirectory) {
    const ArchiveKind& kind = *request.kind;
    for (const ChosenMember& member : chosen) {
        clearName(request.directory, member.written);
        // The target is cleared as well because landMembers does not replace a file: a leftover
        // there would make its rename fail.
        if (member.target != member.written) clearName(request.directory, member.target);
    }
    workingDirectory = kind.extractsWhereItRuns ? request.directory : std::string();
    return expandWords(kind, kind.extractArguments, archivePath, request.directory, &chosen);
}

bool nothingLeftAfter(const ExtractRequest& request, const ArchiveContents& contents,
                      const std::vector<ChosenMember>& chosen) {
    if (!request.kind->execInPlace || contents.strayBytes || chosen.size() != 1 ||
        chosen.front().written != chosen.front().target)
        return false;
    // The one member must also be the only one of its name in any case or
    // directory, so that the archiver cannot write another in its place.
    std::size_t sameName = 0;
    // Counts over all entries, not just the chosen: "A/READ.ME" beside "read.me" makes two, and
    // the landing check is still needed.
    for (const ArchiveEntry& entry : contents.entries)
        if (dos::equalFolded(baseName(entry.name), chosen.front().target)) ++sameName;
    return sameName == 1;
}

int archiverOutcome(const ArchiveKind& kind, int code, bool signalled) {
    if (code == 0 && !signalled) return 0;
    // A warningCode of 0 means the kind has none. Success here is provisional, so landMembers must
    // still run.
    if (!signalled && kind.warningCode != 0 && code == kind.warningCode) return 0;  // the landing decides
    return code == 1 ? kExitNotWhole : code;
}

int landMembers(const ExtractRequest& request, const std::vector<ChosenMember>& chosen, std::string& error) {
    for (const ChosenMember& member : chosen) {
        const std::string target = request.directory + "/" + member.target;
        bool whole = true;
        if (member.written != member.target) {
            const std::string from = request.directory + "/" + member.written;
            // Never replaces a file of that name, should one appear meanwhile.
            whole = dos::renameNoReplace(from.c_str(), target.c_str()) == 0;
        }
        dos::EntryStatus st;
        // A failed rename skips the status call. The exact size catches a member cut short, which
        // a test for existence would let through.
        whole = whole && dos::hostStatus(target.c_str(), st, dos::Links::Refuse) == 0 && st.ordinary &&
                static_cast<std::uint64_t>(st.size) == member.size;
        if (!whole) {
            error = dos::escapeControls(member.name) + " did not come out whole from " +
                    dos::escapeControls(request.archive);
            // Stops at the first failure: members already landed stay in place, and later ones
            // keep the name they were written under.
            return kExitNotWhole;
        }
    }
    return 0;
}

}  // namespace config
