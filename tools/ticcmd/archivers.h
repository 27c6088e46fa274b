#pragma once
// The four DOS archivers of the default configuration, done by the Debian
// programs that do the same job.
//
//   DOS command      template                  host program
//   PKUNZIP.EXE      PKUNZIP.EXE %1 %2 %3      unzip
//   ARJ.EXE          ARJ.EXE e %1 %3\ %2       arj
//   LHA.EXE          LHA.EXE e %1 %3\ %2       lhasa
//   PKXARC.COM       PKXARC.COM %1 %2 %3       arc
//
// The DOS arguments are read for what they mean, in any order: ARJ and LHA
// take a command letter first (e or x; both extract without paths here), then
// the archive; after the archive, an argument that ends in a separator, has a
// drive prefix or names an existing directory is the directory to extract
// into (the current one when none is given), and any other is a member name
// (DOS wildcards * and ? allowed). Options (words that begin with "-", or
// "/" words that name no existing path) belong to the DOS programs and are
// left out: the host programs get the options they need to extract the
// members, without their paths, overwriting what is there, never asking.
//
// Member names are matched without regard to case: file_id.diz inside an
// archive counts for FILE_ID.DIZ. A member that is extracted under another
// spelling is renamed to the spelling that was asked for.
//
// What ticcmd promises for these four: the members are known before
// anything is extracted (a ZIP's directory and the ARC and ARJ headers are
// read here; LHA archives are listed by their archiver), a member over kMemberSizeLimit is refused
// before anything is extracted, the archiver may write no file bigger than
// that limit, and the exit code is 0 only when every member asked for was
// extracted whole. The archive is opened without following a link and must
// be an ordinary file; the archiver reads it through that open descriptor,
// so no character of its name is read as a wildcard and the file cannot be
// swapped meanwhile. Where nothing is left to do after the archiver (one
// member that the archiver writes under the spelling asked for, as unzip
// and arc do), ticcmd becomes the archiver (exec) instead of waiting for it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ticcmd/archive_directory.h"

namespace ticcmd {

// The largest member extracted: a description is at most 2449 bytes of
// text, and 64 KiB is generous.
inline constexpr std::uint64_t kMemberSizeLimit = 64 * 1024;

// Exit codes of ticcmd's own refusals (the ZIP ones unzip itself uses).
inline constexpr int kExitBadRequest = 2;
inline constexpr int kExitNoArchive = 9;
inline constexpr int kExitNoMember = 11;
inline constexpr int kExitTooLarge = 12;  // a member over kMemberSizeLimit
inline constexpr int kExitNotWhole = 50;  // a member did not come out whole

enum class Archiver { None, Zip, Arj, Lha, Arc };

// The archiver a program name stands for: a bare name (no directory part),
// with or without its .EXE/.COM ending, any case.
Archiver knownArchiver(std::string_view program) noexcept;

// What a DOS archiver command asks for.
struct ExtractRequest {
    std::string archive;               // host path
    std::string directory;             // host path; "." when none was given
    std::vector<std::string> members;  // as given, DOS spelling
};

// Reads the arguments (after the program name). 0, or -1 with `error` set
// when they make no extraction request.
int readRequest(Archiver archiver, const std::vector<std::string>& args, ExtractRequest& request,
                std::string& error);

// Runs the host archiver for the request, with programs found along
// `searchPath`; it may not return (exec). Its exit code: 0 only when every
// member asked for came out whole; else non-zero, with a message on
// standard error.
int runArchiver(Archiver archiver, const ExtractRequest& request, std::string_view searchPath);

// The members in an archive's listing, as the host archiver lists them
// (exposed for tests). Read line by line in linear time, whatever the
// length of a name.
std::vector<ArchiveEntry> listedEntriesLhasa(std::string_view listing);
std::vector<ArchiveEntry> listedEntriesArj(std::string_view listing);
std::vector<ArchiveEntry> listedEntriesArc(std::string_view listing);

}  // namespace ticcmd
