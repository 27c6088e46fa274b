#pragma once
// Extracting members of a received archive with its kind's host archiver,
// in four steps that read the kind's row (archive_kind.h) and nothing else:
//
//   list     the members and their sizes from the archive's own headers
//            (or the archiver's listing, where its row has one), before
//            anything is extracted;
//   choose   the members asked for, matched without regard to case by the
//            DOS wildcard rule; a member over kMemberSizeLimit, or none at
//            all, refuses the whole request;
//   extract  the archiver's words for the chosen members, and the names
//            they will be written under cleared first (a link planted
//            there is removed, never written through);
//   land     each member given the spelling asked for (never replacing a
//            file) and checked to be there whole: an ordinary file of the
//            size its archive gives.
//
// ticcmd runs them for a DOS archiver command; ticproc, where its command
// interpreter is the ticcmd installed beside it, runs the same steps itself
// and starts the archiver as its one child.
//
// The archive is opened without following a link and without waiting (a
// FIFO in its place cannot hang us), and only an ordinary file is taken;
// the archiver reads it through that open file, so no character of its
// name is read as a wildcard and the file cannot be swapped meanwhile.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/archive_kind.h"

namespace config {

// The largest member extracted: a description is at most 2449 bytes of
// text, and 64 KiB is generous.
inline constexpr std::uint64_t kMemberSizeLimit = 64 * 1024;

// The exit codes of the refusals (the ZIP ones unzip itself uses).
inline constexpr int kExitBadRequest = 2;
inline constexpr int kExitNoArchive = 9;
inline constexpr int kExitNoMember = 11;
inline constexpr int kExitTooLarge = 12;  // a member over kMemberSizeLimit
inline constexpr int kExitNotWhole = 50;  // a member did not come out whole, or the archiver failed

// What a DOS archiver command asks for.
struct ExtractRequest {
    const ArchiveKind* kind = nullptr;
    std::string archive;               // host path
    std::string directory;             // host path; the current directory when none was given
    std::vector<std::string> members;  // as given, DOS spelling
};

// Reads a DOS archiver's arguments (after the program name) for what they
// mean, in any order: ARJ and LHA take a command letter first (e or x; both
// extract without paths here), then the archive; after the archive, an
// argument that ends in a separator, has a drive prefix or names an
// existing directory is the directory to extract into, and any other is a
// member name (DOS wildcards * and ? allowed). Options (words that begin
// with "-", or "/" words that name no existing path) belong to the DOS
// programs and are left out. 0, or an exit code with `error` set.
int readRequest(const ArchiveKind& kind, const std::vector<std::string>& args, ExtractRequest& request,
                std::string& error);

// Looks for `program` in each directory of `searchPath` (a PATH value), in
// order: in each, the exact spelling first, then a name equal to it or to
// it without its .EXE/.COM ending, or to either with such an ending, all
// without regard to case (the first such name in byte order). Only
// executable regular files count. Empty when none is found.
std::string findOnPath(std::string_view program, std::string_view searchPath);

// The same for a host program whose name is known as it is spelt (a row's
// hostProgram): along PATH by that spelling first, which reads no
// directory; the search without regard to case only when that finds
// nothing.
std::string findHostProgram(std::string_view program, std::string_view searchPath);

// The received archive, open for the archiver to read.
class OpenArchive {
public:
    explicit OpenArchive(const std::string& path);
    ~OpenArchive();
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;
    int fd() const { return fd_; }
    // Empty, or why it could not be taken.
    const std::string& problem() const { return problem_; }
    // The path its kind's archiver opens it by: the open file itself (or,
    // where /proc is not mounted, its own path), or for a kind that needs
    // a plain name its own path; empty when that path is not plain enough.
    std::string pathFor(const ArchiveKind& kind, const std::string& archive) const;

private:
    int fd_ = -1;
    std::string problem_;
};

// One member to extract.
struct ChosenMember {
    std::string name;     // in the archive, as its archiver names it
    std::string written;  // what the archiver writes it as
    std::string target;   // the name it is to have
    std::uint64_t size = 0;
};

// The list step's fallback: the arguments of the archiver's listing
// (args[0] the host program), empty when the kind has none.
std::vector<std::string> listingArguments(const ArchiveKind& kind, const std::string& archivePath);

// The choose step. 0, or an exit code with `error` set.
int chooseMembers(const ExtractRequest& request, const std::vector<ArchiveEntry>& entries,
                  std::vector<ChosenMember>& chosen, std::string& error);

// The extract step: the archiver's arguments (args[0] the host program) and
// its working directory (empty: the caller's). Clears the names the
// members will be written under.
std::vector<std::string> extractArguments(const ExtractRequest& request, const std::string& archivePath,
                                          const std::vector<ChosenMember>& chosen, std::string& workingDirectory);

// True where the archiver's own end says all (its row checks what it
// writes, one member is asked for under the spelling it is written with,
// no other member has its name in any case or directory, and the archive
// gives the archiver no cause for a warning): nothing is left to do after
// it.
bool nothingLeftAfter(const ExtractRequest& request, const ArchiveContents& contents,
                      const std::vector<ChosenMember>& chosen);

// How the archiver's end counts: 0 for success, else the exit code to end
// with. `code` is its shell status (128 plus a signal). Its row's warning
// code counts as success once the members have landed whole; an error
// that reads as a warning to a caller (1) becomes kExitNotWhole.
int archiverOutcome(const ArchiveKind& kind, int code, bool signalled);

// The land step. 0, or kExitNotWhole with `error` set.
int landMembers(const ExtractRequest& request, const std::vector<ChosenMember>& chosen, std::string& error);

}  // namespace config
