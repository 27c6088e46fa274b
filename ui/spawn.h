#pragma once
// The spawn operation: runs a child program while the processor waits.
//
// The call takes the program as a DOS path (resolved through the drive map,
// never searched along PATH: "COMMAND.COM" alone is looked for in the current
// directory only), a command tail, the address of a 16-bit word for the
// child's exit code, the name of a swap file and a swap type.
//
// The command tail is what a DOS program finds in its command line: at most
// 127 characters of it reach the child (the copy stops at a NUL, CR or LF).
// The child gets it as its arguments, split the way a DOS C runtime splits a
// command line (blanks and tabs separate, double quotes group). It is never
// handed to a shell.
//
// Swap types: the processor stays in memory on this host, so the swap only
// decides whether the child may start. 0 (any medium) and 3 (disk) take the
// disk: the swap file, made into a full path against the current directory
// at the call, is created for the time of the child and holds the kit's
// record of the swap; it is removed once the child has ended. 1 (expanded
// memory) and 2 (extended memory) find no such memory: the child is not
// started and the call returns at once. A value above 3 counts as 0.
//
// The swap file is created only where no file of that name is there and is
// removed only while it is still the one the call created: a file of that
// name that the call did not create is never truncated, replaced or
// removed (the record then lives in an unnamed file for the child's time).
//
// The child reads its standard input from /dev/null and runs in a session
// of its own, without a controlling terminal: nothing it asks can wait for
// the processor's keys, and nothing it writes reaches the terminal or the
// processor's standard error. Its standard output and error are discarded,
// or appended to the log file named by the environment variable
// KORVELD_ARCHIVER_LOG (an ordinary file, created when missing, never
// through a link), each child's output after a line "==== TIME PROGRAM
// TAIL". While it runs, the terminal's interrupt and quit signals are
// passed on to it: they end the child, not the run.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/child.h"

namespace ui {

inline constexpr std::uint16_t kSwapAny = 0;       // /SWAPTYPE:A
inline constexpr std::uint16_t kSwapExpanded = 1;  // /SWAPTYPE:E
inline constexpr std::uint16_t kSwapExtended = 2;  // /SWAPTYPE:X
inline constexpr std::uint16_t kSwapDisk = 3;      // /SWAPTYPE:D

// The results of spawnProgram.
inline constexpr int kSpawnRan = 0;          // the child ran; the exit code is in the word
inline constexpr int kSpawnNoMedium = 1;     // the swap medium is not there: nothing started
inline constexpr int kSpawnNotLoaded = 2;    // the program could not be loaded: a DOS error code is in the word

// The DOS error codes written into the exit-code word when the program could
// not be loaded.
inline constexpr std::uint16_t kDosFileNotFound = 2;
inline constexpr std::uint16_t kDosAccessDenied = 5;
inline constexpr std::uint16_t kDosNoMemory = 8;
inline constexpr std::uint16_t kDosBadFormat = 11;
inline constexpr std::uint16_t kDosGeneralFailure = 31;

// The environment variable that names the log file of the children's output.
inline constexpr const char* kChildLogVariable = "KORVELD_ARCHIVER_LOG";

// Opens the log file of the children's output (KORVELD_ARCHIVER_LOG) for
// appending: -1 when none is named or it is no ordinary file (the output
// is then discarded). The caller closes it.
int openChildLog() noexcept;
// Writes the line that says which command the output after it in the log
// belongs to ("==== TIME PROGRAM ARGUMENTS"), control bytes as '?'; the
// time is `stamp`, else the seconds since the epoch.
void logChildCommand(int log, const char* program, std::string_view arguments, std::string_view stamp = {}) noexcept;

// The longest command tail a child receives.
inline constexpr std::size_t kCommandTailMax = 127;

// Runs `program` with `commandTail` and waits for it. The exit-code word
// gets the child's exit code (its low byte; a child ended by a signal gives
// 0x100 plus the signal number, as DOS marks an end by Ctrl-Break in the
// high byte), or a DOS error code when the program could not be loaded; it
// is left alone when nothing was started for want of a swap medium.
// `exitCode` may be nullptr. `logStamp`, when given, is the time written in
// the log's line before the child's output (else the seconds since the
// epoch).
int spawnProgram(const char* program, const char* commandTail, std::uint16_t* exitCode, const char* swapFile,
                 std::uint16_t swapType, std::string_view logStamp = {}) noexcept;

// A host program that the caller found and set up itself: its host path
// (no drive map, no search), its argument vector (args[0] the name it
// sees), its working directory (empty: ours) and the largest file it may
// write (bytes; 0: no limit). Descriptors the caller holds open without
// close-on-exec reach it.
struct HostProgram {
    std::string path;
    std::vector<std::string> args;
    std::string directory;
    long fileSizeLimit = 0;
};

// The spawn operation for such a program, with the same swap record, swap
// types, log and child as spawnProgram; the log's line names the command
// it stands for (`shownProgram` and `shownTail`: the interpreter and the
// command tail whose work it does). kSpawnRan with `end` telling how it
// ended, kSpawnNoMedium, or kSpawnNotLoaded with `end.error` the host's
// reason. `logStamp` as for spawnProgram.
int spawnHostProgram(const HostProgram& program, const char* shownProgram, std::string_view shownTail,
                     dos::ChildEnd& end, const char* swapFile, std::uint16_t swapType,
                     std::string_view logStamp = {}) noexcept;

// Appends a line to the children's log, when KORVELD_ARCHIVER_LOG names
// one: what a command interpreter would have written to its standard error.
void logChildMessage(std::string_view text) noexcept;

// The part of a command tail that reaches the child: up to 127 characters,
// ending before the first NUL, CR or LF.
std::string_view commandTailSeen(const char* commandTail) noexcept;

// Splits a command line into arguments as a DOS C runtime does: blanks and
// tabs separate arguments; a double quote starts or ends a quoted part in
// which blanks are kept; 2n backslashes before a quote give n backslashes
// and the quote acts, 2n+1 give n backslashes and a literal quote;
// backslashes anywhere else are plain characters.
std::vector<std::string> splitCommandLine(std::string_view line);

}  // namespace ui
