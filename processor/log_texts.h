#pragma once
// Every text that ticproc writes to standard error, in one table: printf
// formats, each used where it is written (the compilers check every use
// against its format). A run's standard error is its log: cron mails it,
// the journal keeps it, sysops and their scripts grep it. So these texts
// are English only and not in the message base: the log reads the same
// whatever base is bound to the program. Several are also the words of a
// note in the activity window or of the error box, whose own words (the
// screen's) stay beside them in the code. Every text from outside (a name,
// a path, the configuration's fields) is escaped (dos::escapeControls)
// before it fills a %s.

#include <string>

namespace processor::log {

// A line of the log: "ticproc: " and a text of this table.
inline constexpr char kLine[] = "ticproc: %s\n";

// The command line.
inline constexpr char kUnknownArguments[] = "ticproc: ignoring unknown %s %s (see ticproc --help)\n";
inline constexpr char kArgument[] = "argument";
inline constexpr char kArguments[] = "arguments";

// The TIC directory is another run's: this run leaves everything to it.
inline constexpr char kAnotherRun[] = "Another ticproc run is at work on (%s)\n";

// A directory of the configuration that cannot be searched: what it is, its
// DOS path, the host path and the host's reason.
inline constexpr char kCannotSearch[] = "the %s (%s) cannot be searched: %s: %s";
inline constexpr char kTicDirectory[] = "TIC directory";
inline constexpr char kInboundDirectory[] = "inbound directory";

// The new-files list cannot be opened (the run stops): its DOS path, the
// host file where there is one, and why.
inline constexpr char kListUnopened[] = "Unable to open (%s): %s: %s";
inline constexpr char kListUnopenedNoHost[] = "Unable to open (%s): %s";
inline constexpr char kNoList[] = "no new-files list is configured";
inline constexpr char kListIsTicFile[] = "it is the TIC file %s";
inline constexpr char kInterruptedEntries[] =
    "the entries of an interrupted run cannot be written (%s); nothing new is placed until they are";

// A group's journal cannot be written: how many files, "file" or "files",
// the TIC directory and why.
inline constexpr char kJournalUnwritten[] =
    "%zu %s not placed: the placement journal cannot be written in %s: %s; left for the next run";
inline constexpr char kFile[] = "file";
inline constexpr char kFiles[] = "files";
inline constexpr char kJournalCutShort[] = "it was cut short";

// A received file that cannot be copied: the TIC file, the file, the
// destination and why.
inline constexpr char kNotCopied[] = "ticproc: %s: %s not placed: cannot copy it to %s: %s; left for the next run\n";
inline constexpr char kWriteCutShort[] = "a write was cut short";
inline constexpr char kSameFile[] = "that is the received file itself";
inline constexpr char kUnreadable[] = "it could not be read";

// A received file that fails its stated size or CRC: the TIC file, the
// file, why, and the TIC file's new name (and the host's reason when the
// rename failed).
inline constexpr char kFailedIntegrity[] = "ticproc: %s: %s not placed: %s; TIC file renamed to %s\n";
inline constexpr char kFailedIntegrityNotRenamed[] = "ticproc: %s: %s not placed: %s; TIC file not renamed to %s: %s\n";
inline constexpr char kSizeNotASize[] = "the TIC file's Size %s is not a size";
inline constexpr char kWrongSize[] = "size %lld, the TIC file says %s";
inline constexpr char kCrcNotACrc[] = "the TIC file's Crc %s is not a CRC-32";
inline constexpr char kWrongCrc[] = "CRC %08X, the TIC file says %s";

// An archive's description not taken: the TIC file, the archive and why.
inline constexpr char kNoDescription[] = "ticproc: %s: no description taken from %s: %s\n";
inline constexpr char kTempDescriptionTaken[] = "FILE_ID.DIZ in the temporary directory is a received or placed file";

// The run ran out of memory; it ends with its own exit code.
inline constexpr char kOutOfMemory[] = "ticproc: out of memory: the files not placed are left for the next run\n";

// A text of this table with its values filled in.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace processor::log
