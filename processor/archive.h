#pragma once
// Archive description extraction: running the configured archiver on a
// received archive so that it leaves FILE_ID.DIZ in the temporary directory.
//
// The archiver command is a template of words: the first names the
// archiver, the others are its arguments, in which "%1" (the received
// archive), "%2" (FILE_ID.DIZ) and "%3" (the temporary directory without its
// trailing backslash) are replaced when they begin a word. The command
// interpreter (COMSPEC) runs it with "/c " and the expanded words: the
// command tail, which holds at most 127 characters. A command whose tail
// would be longer is not run at all: a cut command could do something else.

#include <cstddef>
#include <string_view>

namespace processor {

class Run;

inline constexpr std::size_t kCommandTailSize = 128;  // 127 characters and a NUL
inline constexpr const char* kSwapFileName = "TICSWAP.SWP";
inline constexpr const char* kArchiveMemberName = "FILE_ID.DIZ";

// What the placeholders stand for.
struct CommandValues {
    std::string_view inboundDirectory;  // "%1" is this followed by the file name
    std::string_view fileName;
    std::string_view tempDirectory;     // "%3" is this without its last character
};

// The results of buildCommandTail.
inline constexpr int kTailBuilt = 0;
inline constexpr int kTailTooLong = 1;  // more than 127 characters: not to be run
inline constexpr int kTailNoCommand = 2;  // the template holds no word

// Cuts `command` (a writable copy of the template) into words in place, at
// blanks (a run of blanks is one separator; a tab belongs to its word), and
// builds "/c ", the first word as it stands, and each further word with a
// placeholder at its start expanded and the rest of the word kept, each
// followed by one blank, into `tail`. `tail` is empty unless kTailBuilt.
int buildCommandTail(char* command, const CommandValues& values, char (&tail)[kCommandTailSize]) noexcept;

// True when a file name may reach an archiver's command line: a plain file
// name (the TIC reader's test) that holds no wildcard brackets, and that
// does not start with a switch character when no inbound directory stands
// before it.
bool fileNameFitsCommand(std::string_view fileName, std::string_view inboundDirectory) noexcept;

// Extracts FILE_ID.DIZ from the run's current received file into tempDirectory,
// using the file name, the signature byte, the configured command of its
// kind, the command interpreter and the swap type of the run. Around the
// archiver the spawn screen stands (the processor screen is drawn again
// afterwards, with the keys pressed meanwhile thrown away). True only when
// the command ran and ended with exit code 0, or with 1 (the archivers'
// warning after a good extraction) leaving a FILE_ID.DIZ: only then may the
// FILE_ID.DIZ replace the TIC description (ticcmd ends with 0 only when the
// member came out whole, whatever warning its archiver gave). Where the
// interpreter is the ticcmd beside ticproc, its steps are taken here
// (own_extraction.h). An interpreter that cannot be run is told once a run.
bool extractArchiveDescription(Run& run);

}  // namespace processor
