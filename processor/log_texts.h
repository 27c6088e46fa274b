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

// The TIC directory is another run's for the whole wait: this run leaves
// everything to it. Its DOS path, its host path, the wait and its unit.
inline constexpr char kAnotherRun[] =
    "another ticproc run is at work on the TIC directory %s (%s): this run waited %d %s for it and leaves "
    "everything to it";
inline constexpr char kSecond[] = "second";
inline constexpr char kSeconds[] = "seconds";
// The same on the screen while the run waits: the DOS path, the wait.
inline constexpr char kWaitingForAnotherRun[] = "Another ticproc run is at work on %s: waiting up to %d seconds for it";
inline constexpr char kWaitingForExtraction[] = "Waiting for another run's extraction in %s";

// A failure of the host that leaves files waiting (host_problem.h), told
// once per cause: what could not be done, the DOS path, the host path and
// the host's reason; then, each after "; ", what the drive map says of a
// path the host did not find, and what waits.
inline constexpr char kHostProblem[] = "%s %s (%s): %s";
inline constexpr char kHostProblemNoHost[] = "%s %s: %s";
inline constexpr char kAndThen[] = "; %s";
inline constexpr char kCannotSearchTicDirectory[] = "cannot search the TIC directory";
inline constexpr char kCannotSearchInbound[] = "cannot search the inbound directory";
inline constexpr char kCannotReadTicFile[] = "cannot read the TIC file";
inline constexpr char kCannotReadReceived[] = "cannot read the received file";
inline constexpr char kCannotCopyInto[] = "cannot copy into the destination directory";
inline constexpr char kCannotPlaceInto[] = "cannot place into the destination directory";
inline constexpr char kCannotPlace[] = "cannot place";
inline constexpr char kCannotCommit[] = "cannot commit to disk the copies in";
inline constexpr char kCannotName[] = "cannot give its name to a copy in";
inline constexpr char kJournalUnwritten[] = "cannot write the placement journal in the TIC directory";
inline constexpr char kItsTicFilesWait[] = "its TIC files wait for the next run";
inline constexpr char kTheTicFilesWait[] = "the TIC files wait for the next run";
inline constexpr char kItWaits[] = "it waits for the next run";
inline constexpr char kItsTicFileWaits[] = "its TIC file waits for the next run";
inline constexpr char kItsFilesWait[] = "its files wait for the next run";
inline constexpr char kTheirFilesWait[] = "their files wait for the next run";
inline constexpr char kGroupWaits[] = "the files of its group wait for the next run";
inline constexpr char kIsTheInbound[] = "it is the inbound directory";
// The drive of a path the host did not find: the letter and its host
// directory; the letter and why KORVELD_DRIVES does not name it.
inline constexpr char kDriveMissing[] = "drive %c: is %s, which does not exist";
inline constexpr char kDriveUnmapped[] = "drive %c: is not in KORVELD_DRIVES (%s), so it is the host's root /";
inline constexpr char kMapNotSet[] = "not set";
inline constexpr char kMapNamesOthers[] = "which names others";
// A copy whose received file changed under it: it is still being received.
inline constexpr char kChangedWhileCopied[] =
    "it changed while it was copied (still being received?); it waits for the next run";

// A FILE value the name rules refuse (file_name.h says why): the value and
// why; told after its TIC file's name.
inline constexpr char kRefusedName[] = "FILE value \"%s\" refused: %s; taken as a missing file";
inline constexpr char kTicNote[] = "%s: %s";

// The summary of a run (summary.h), on standard output: the TIC files and
// what became of them; a note for a TIC file not placed; a run without
// TIC files, and its TIC directory.
inline constexpr char kSummary[] = "ticproc: %d %s: %s\n";
inline constexpr char kTicFile[] = "TIC file";
inline constexpr char kTicFiles[] = "TIC files";
inline constexpr char kSummaryNote[] = "  %s: %s: %s\n";
inline constexpr char kNoTicFiles[] = "ticproc: no TIC files in %s\n";

// The new-files list cannot be opened (the run stops): its DOS path, the
// host file where there is one, and why.
inline constexpr char kListUnopened[] = "Unable to open (%s): %s: %s";
inline constexpr char kListUnopenedNoHost[] = "Unable to open (%s): %s";
inline constexpr char kNoList[] = "no new-files list is configured";
inline constexpr char kListIsTicFile[] = "it is the TIC file %s";
inline constexpr char kInterruptedEntries[] =
    "the entries of an interrupted run cannot be written (%s); nothing new is placed until they are";
// The list could not take this run's entries (the run stops placing): its
// DOS path, the host file and why.
inline constexpr char kListUnwritten[] =
    "Cannot write to the new-files list (%s): %s: %s; the entries of the files placed since its last write are "
    "kept in the placement journal, and the next run that can write it lists them; nothing more was placed";

// Why a copy could not be made where no errno says it.
inline constexpr char kWriteCutShort[] = "a write was cut short";
inline constexpr char kSameFile[] = "that is the received file itself";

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

// korveld.toml is broken: kLine with "korveld.toml:LINE:COLUMN: what is
// wrong", whose words processor/settings.cpp composes (one per key and way
// of being wrong, each naming the value it found).

// A TIC file whose area is not carried (unknown_areas = "reject"): the TIC
// file, its file, why, and the TIC file's new name (and the host's reason
// when the rename failed).
inline constexpr char kRejected[] = "ticproc: %s: %s not placed: %s; TIC file renamed to %s\n";
inline constexpr char kRejectedNotRenamed[] = "ticproc: %s: %s not placed: %s; TIC file not renamed to %s: %s\n";
inline constexpr char kAreaNotCarried[] = "the area \"%s\" is not carried; unknown_areas = \"reject\"";
inline constexpr char kNoAreaNotCarried[] = "the TIC file names no area; unknown_areas = \"reject\"";

// A received file whose area's directory (unknown_areas = "create") cannot
// be had: the TIC file, the file and why; everything waits.
inline constexpr char kNotPlacedLeft[] = "ticproc: %s: %s not placed: %s; left for the next run\n";
inline constexpr char kAreaDirectoryRefused[] = "the area's directory %s %s";
// The host would not make it: a host problem (kExitHostFailure).
inline constexpr char kCannotMakeAreaDirectory[] = "cannot make the area's directory";

// The log of korveld.toml's [log] cannot be written (told once; the run
// goes on): its path and why.
inline constexpr char kLogUnwritable[] = "ticproc: the log %s cannot be written: %s; the run goes on\n";
inline constexpr char kLogIsLink[] = "it is a symbolic link";
inline constexpr char kLogNotOrdinary[] = "it is not an ordinary file";

// A step of the placement that the host refused (hostProblemText words
// the line): what could not be done, and what that leaves.
inline constexpr char kCannotCommitThe[] = "cannot commit to disk the %s";
inline constexpr char kCannotDelete[] = "cannot delete the %s";
inline constexpr char kDestinationDirectory[] = "destination directory";
inline constexpr char kDirectory[] = "directory";
inline constexpr char kInboundFile[] = "inbound file";
inline constexpr char kJournalStays[] = "its placement journal stays for the next run";
inline constexpr char kCannotRemoveJournal[] = "cannot remove the placement journal";
inline constexpr char kJournalFinishedAgain[] = "the next run finishes it again";
inline constexpr char kDuplicateTicFile[] = "duplicate's TIC file";
inline constexpr char kDuplicateInboundFile[] = "duplicate's inbound file";
inline constexpr char kDuplicateLeft[] = "it and its file are left for the next run";
inline constexpr char kDuplicateInboundLeft[] = "the duplicate's inbound file is left";
inline constexpr char kTicDirectoryWords[] = "TIC directory";
// A journaled copy that cannot be recognised: its destination and its TIC
// file, which is held.
inline constexpr char kUnrecognisedCopy[] =
    "%s is not the copy an interrupted run recorded in its placement journal (or that copy came back under "
    "another identity): it is not taken for a duplicate; %s and its file stay until it is looked at";

// File echoes (korveld.toml's replace, keep, listing, exec and links).
// A note of the TIC file at hand: its name, the note.
inline constexpr char kTicFileNote[] = "ticproc: %s: %s\n";
// A TIC file not placed for who sent it: its name, its FILE value, why
// and what became of the TIC file.
inline constexpr char kSenderRefused[] = "ticproc: %s: %s not placed: %s\n";
inline constexpr char kTicRenamedTo[] = "TIC file renamed to %s";
inline constexpr char kTicNotRenamedTo[] = "TIC file not renamed to %s: %s";
// A file a placed file replaced (its DOS path): removed, or left since it
// is gone already or another file now.
inline constexpr char kReplacedRemoved[] = "Replaced %s: removed";
inline constexpr char kReplacedLeft[] = "Replaced %s: not removed, it is gone or another file now";
inline constexpr char kReplacedFile[] = "replaced file";
// A group's listing could not be written: the host's reason.
inline constexpr char kListingUnwritten[] =
    "A listing cannot be written: %s; nothing more is placed, the next run finishes it";
// How the hook after a placed file ended: the file's name, how.
inline constexpr char kHookEnded[] = "Hook for %s: %s";

// The run ran out of memory; it ends with its own exit code.
inline constexpr char kOutOfMemory[] = "ticproc: out of memory: the files not placed are left for the next run\n";

// A text of this table with its values filled in.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace processor::log
