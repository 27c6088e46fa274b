/*
 * Sorts the command line into a request (run, check, help or version), the run's settings and the
 * arguments it does not know. commandLineRequest() and readOptions() each walk the arguments on
 * their own and share matchOption(), the first using it as a mere test and the second to change
 * the settings. What is accepted as an option and what takes effect therefore come from one table.
 */
#include "processor/options.h"

#include <string_view>

#include "dos/ascii.h"
#include "processor/run_state.h"

namespace processor {
namespace {

bool isWholeWord(const char* argument, std::string_view word) noexcept { return dos::equalFolded(argument, word); }

// The swap type that each letter after /SWAPTYPE: selects; only the upper-case
// letters count.
constexpr std::string_view kSwapLetters = "AEXD";

}  // namespace

namespace {

// Tests one argument against the options in their order and applies the
// first that matches to `state` (when given). False when none matches.
bool matchOption(const char* argument, RunOptions* state) noexcept {
    constexpr std::string_view kSwapType = "/SWAPTYPE:";
    // The plain options only set their flag and have no opposite, so repeating one changes
    // nothing.
    if (isWholeWord(argument, "/NORECEIVEDBY")) {
        if (state) state->closingLineEnabled = false;
    } else if (isWholeWord(argument, "/USEUPLOADEDBY")) {
        if (state) state->uploadedByWording = true;
    } else if (isWholeWord(argument, "/CHECKCRC")) {
        if (state) state->checkCrc = true;
    } else if (isWholeWord(argument, "/VERBOSE")) {
        if (state) state->verbose = true;
    } else if (dos::startsFolded(argument, kSwapType)) {
        // The prefix match guarantees ten characters, so index 10 is at worst the terminating
        // zero. Nothing after this letter is looked at: /SWAPTYPE:EX selects the same as
        // /SWAPTYPE:E.
        const char letter = argument[kSwapType.size()];
        // The letter's position is the stored value: A is 0, E is 1, X is 2 and D is 3. Reordering
        // kSwapLetters would change what the numbers mean.
        const std::size_t type = letter ? kSwapLetters.find(letter) : std::string_view::npos;
        // A missing or unlisted letter leaves the setting as it was, yet the argument still counts
        // as matched and is not reported as unknown.
        if (state && type != std::string_view::npos) state->swapType = static_cast<std::uint16_t>(type);
    } else {
        return false;
    }
    return true;
}

// The null target makes this a test without side effects.
bool isOption(const char* argument) noexcept { return matchOption(argument, nullptr); }

}  // namespace

// The match result is dropped: an argument that is no option leaves the settings untouched.
void applyOption(RunOptions& options, const char* argument) noexcept { matchOption(argument, &options); }

CommandLineRequest commandLineRequest(int argc, const char* const* argv, std::vector<std::string>& unknown) {
    unknown.clear();
    CommandLineRequest request = CommandLineRequest::Run;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        const std::string_view argument = argv[i];
        // Help wins over every other request and ends the scan, so the unknown arguments collected
        // are only those before it. These words are compared exactly, while the slash options
        // ignore case.
        if (argument == "--help" || argument == "-h" || argument == "/?") return CommandLineRequest::Usage;
        // Takes the place of an earlier --check; a later --help still overrides it.
        if (argument == "--version")
            request = CommandLineRequest::Version;
        else if (argument == "--check" && request == CommandLineRequest::Run)
            request = CommandLineRequest::Check;
        else if (!isOption(argv[i]))
            unknown.emplace_back(argument);
    }
    return request;
}

const char* usageText() noexcept {
    // The pieces join into one string literal, so the pointer stays valid for the whole program
    // and nothing is allocated.
    return "Usage: ticproc [/NORECEIVEDBY] [/USEUPLOADEDBY] [/CHECKCRC] [/VERBOSE] [/SWAPTYPE:A|E|X|D]\n"
           "Files the received files named by the TIC files in the TIC directory\n"
           "into the files area and lists them, as KORVELD.CFG in the current\n"
           "directory says. See ticproc(1).\n"
           "  /NORECEIVEDBY   no closing line under the list entries\n"
           "  /USEUPLOADEDBY  \"Uploaded by:\" in place of \"Received by:\"\n"
           "  /CHECKCRC       check each file against its TIC file's Size and Crc lines\n"
           "  /VERBOSE        the summary of the run on standard output also when it is\n"
           "                  no terminal (in a terminal it is always shown)\n"
           "  /SWAPTYPE:x     where the program's swap record goes while an archiver runs:\n"
           "                  A or D a disk file, E or X none (the archiver is not run)\n"
           "  --check         read KORVELD.CFG and korveld.toml, say what stands in the way\n"
           "                  of a run, touch nothing (exit code 0 only when a run could work)\n"
           "  --help, -h, /?  this text\n"
           "  --version       the version\n"
           "Exit status:\n"
           "  0  every TIC file had its normal outcome: placed, duplicate, missing file,\n"
           "     bad CRC, rejected area (also: no TIC file found)\n"
           "  1  the new-files list cannot be opened or written\n"
           "  2  KORVELD.CFG cannot be opened\n"
           "  3  Abort chosen in the critical-error box\n"
           "  4  out of memory; what was not placed waits for the next run\n"
           "  5  files wait for the next run because of the host: a directory missing,\n"
           "     not writable or not searchable, a drive not in KORVELD_DRIVES, a full\n"
           "     disk, an I/O error\n"
           "  6  another ticproc run held the TIC directory for the whole wait\n"
           "  7  korveld.toml is broken (nothing was touched), or --check found what\n"
           "     stands in the way of a run\n";
}

std::string versionLine() { return std::string("ticproc (Korveld) ") + KORVELD_VERSION; }

void readOptions(RunOptions& options, int argc, const char* const* argv) noexcept {
    // Starts at 1 to pass over the program's name. Going left to right, the later of two valid
    // /SWAPTYPE: options holds.
    for (int i = 1; i < argc; ++i) {
        if (argv[i]) applyOption(options, argv[i]);
    }
}

}  // namespace processor
