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

#include <string>
#include <string_view>
#include <vector>

namespace ticcmd {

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
// `searchPath`. Its exit code (non-zero when nothing matched or a program
// is missing, with a message on standard error).
int runArchiver(Archiver archiver, const ExtractRequest& request, std::string_view searchPath);

// The member names in an archive's listing, as the host archiver lists
// them (exposed for tests).
std::vector<std::string> listedNamesLhasa(std::string_view listing);
std::vector<std::string> listedNamesArj(std::string_view listing);
std::vector<std::string> listedNamesArc(std::string_view listing);

}  // namespace ticcmd
