#pragma once
// The placement journal: what makes placing a group of files and listing
// them one step that a crash cannot cut in half.
//
// Placing a file changes two files that no single operation changes
// together: the destination directory (the copy takes its name) and the
// new-files list (its entry). Before the first copy of a group takes its
// name, the run writes and commits a journal in the TIC directory: where in
// the list the group's entries go (the list's length then), and for each
// file its paths, the version (device, inode, size, modification time) of
// the unnamed copy, the deletion flags and its entry. Only then do the
// copies take their names and the destination directory is committed, the
// entries go into the list at that offset and are committed, and the
// inbound and TIC files are deleted and their directories committed; last,
// the journal goes. Every deletion and commit is checked: while one fails
// (told), the journal stays for the next run.
//
// Every run finishes the journals of runs that died (no live run holds
// their lock) at its start, before it looks for TIC files, whether or not
// any are there: the entries of the copies that did take their names are
// written at the journal's offset unless they stand there already, so no
// entry is ever listed twice (what a cut left there of them, bytes of the
// entries or NULs where the list's new size reached the disk without its
// data, is written over; entries another run appended there since are
// never written over: ours then go to the end), and their inbound and TIC
// files are
// deleted as the flags say, each only when it is still the very file
// recorded (its version: identity, size, modification time), never a file
// that came under that name since. A copy is ours when the name leads to
// the recorded inode with the recorded size and modification time; the
// device is only a hint (after a reboot a file system can come back under
// another device number). A name that leads to another file may be our copy
// all the same (a file system that numbers its inodes anew): its entry is
// never taken for a duplicate, it is told, its inbound and TIC files stay
// and the journal with them. A journal cut short was never followed by a
// name, and is simply removed. While a journal cannot be finished (the
// list's disk is full), the run places nothing new.
//
// The journal, ".%korveld-journal-<pid>-<n>" (hidden, and no FILE value can
// name it), is text:
//   "KORVELD JOURNAL 3\n" "offset <n>\n"
//   per file: "file <device> <inode> <deleteInbound 0|1> <deleteTic 0|1>\n"
//             "inbound <version>\n" "tic <version>\n" "copy <version>\n",
//             a version being
//             "<device> <inode> <size> <seconds> <nanoseconds>" or "unknown"
//             then four fields "<length>:<bytes>\n": destination, inbound
//             path, TIC path, entry
//   "end\n"
// A journal of version 2 has no copy line (its copy has the inbound file's
// size and time); one of version 1 no inbound and TIC lines either, and is
// read with unknown versions: its entries are written, its files are never
// deleted.
//
// A group that replaces files or writes listings (korveld.toml) has a
// journal of version 4, ".%korveld-echojournal-<pid>-<n>": a name that runs
// which do not know it never take up (they would remove it as cut short),
// so it waits for a run that can finish it. After each file's four fields:
//   "listing <0 none|1 FILES.BBS|2 DESCRIPT.ION>\n" then two fields, the
//             name the listing shows and the entry's lines
//   "replaced <count>\n", per replaced file "old <version>\n" and a
//             field, its path
// The recovery of such a file, once its copy bears its name, is the run's
// own order: the entry, the listing rewritten (the replaced files' lines
// dropped, the file's own written once), the replaced files removed (each
// only while it is the very file recorded), the inbound and TIC files. A
// journal of a later version than a run knows is left alone, and that run
// places nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "processor/copy_result.h"
#include "processor/file_identity.h"
#include "processor/listing.h"

namespace processor {

class Run;

inline constexpr std::string_view kJournalPrefix = ".%korveld-journal-";
inline constexpr std::string_view kEchoJournalPrefix = ".%korveld-echojournal-";

// A file that a placed file replaces, as it was when the group was settled.
struct ReplacedFile {
    std::string path;
    FileVersion version;
};

struct JournalFile {
    FileIdentity identity;
    bool deleteInbound = false;
    bool deleteTic = false;
    std::string destination;
    std::string inbound;
    std::string ticPath;
    std::string entry;
    FileVersion inboundVersion;  // the inbound file that was copied
    FileVersion ticVersion;      // the TIC file that named it
    FileVersion copyVersion;     // the copy as committed (unknown before version 3)
    // Version 4: its listing and the files it replaces.
    ListingFormat listing = ListingFormat::None;
    std::string listingName;
    std::string listingLines;
    std::vector<ReplacedFile> replaced;
};

struct Journal {
    int version = 3;  // 4 with listings or replacements
    long long offset = 0;
    std::vector<JournalFile> files;
};

// True when a group's journal needs version 4.
bool needsEchoJournal(const Journal& journal) noexcept;

std::string formatJournal(const Journal& journal);
// False when the text is not a whole journal (cut short, or not one).
bool parseJournal(const std::string& text, Journal& journal);
// True when the text begins as a journal of a later version than this run
// writes: not to be touched.
bool laterJournal(const std::string& text) noexcept;

// Writes and commits a journal in the TIC directory, held under its lock:
// Done with its handle in `handle` (its path in `path`); else what failed
// and why (a write cut short by a full disk: CannotWrite with reason 0),
// the journal removed and `handle` kNoHandle.
HostResult writeJournal(Run& run, const Journal& journal, std::string& path, dos::Handle& handle) noexcept;
// Removes a journal once its group is settled, and closes its handle;
// CannotRemove when the host refused (told: the next run finishes it
// again, which changes nothing).
HostResult removeJournal(Run& run, dos::Handle handle, const std::string& path) noexcept;

// The last steps of a settled group, each told when the host refuses it
// (the journal must then stay): the destination directories committed, so
// that the copies' names are on stable storage before their entries are;
// the inbound and TIC files deleted as recorded (each only while it is
// still the version recorded), and their directories committed.
bool commitDestinations(Run& run, const std::vector<const JournalFile*>& files) noexcept;
bool deleteRecordedFiles(Run& run, const std::vector<const JournalFile*>& files) noexcept;

// True when the TIC directory holds a journal of a run that died.
bool journalsPending(const Run& run) noexcept;

// Completes the journals of runs that died, in the TIC directory. The list
// must be open. False when one could not be finished (its entries could not
// be written, or the names not committed: it stays for the next run). A
// journal with a copy that cannot be recognised, or whose files could not
// all be deleted, is finished as far as it can be and stays (told); the TIC
// files of unrecognised copies are held (Run::heldTicFiles).
bool recoverJournals(Run& run) noexcept;

// The group's entries written at the journal's offset and committed, for
// the files whose copies took their names: Done, or what failed and why
// (also kept as the list's error for the run's end).
HostResult writeEntriesAt(Run& run, long long offset, const std::string& text) noexcept;

}  // namespace processor
