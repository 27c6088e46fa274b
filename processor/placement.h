#pragma once
// File placement: copying a received file into the destination directory.
//
// The copy never shows under its real name until it is complete and on
// stable storage: it is written as a file without a name in the destination
// directory, given the source's modification time, committed, and only then
// linked under its real name, never replacing a file there. A run that dies
// before leaves nothing behind. Where the file system has no unnamed files,
// the copy is written under a temporary name instead (a hidden name holding
// a character no FILE value may hold, so it never meets a received file's
// name) and renamed; it is held locked while it exists, and a leftover of a
// killed run is removed by the next run.
//
// The run places files in small groups so that one commit of the disk
// covers many copies (settlePlacements): each group's copies are committed,
// then take their names; then their list entries are written and committed;
// only then are the group's inbound and TIC files deleted. A crash at any
// point loses no file and no entry: what was not yet settled is simply done
// again by the next run.

#include <cstdint>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "processor/copy_result.h"
#include "processor/echo_plan.h"
#include "processor/file_copy.h"
#include "processor/file_identity.h"
#include "processor/integrity.h"

namespace processor {

class Destination;
class Run;

// A group is settled when it holds this many files or bytes. Each group
// costs one commit of the disk, which waits for every byte written: the
// fewer groups, the less waiting (3 commits at 10,000 small files). And
// each commit writes again every block the group changed that the commit
// before wrote already: the inbound and destination directories' blocks,
// the inode table blocks of the deleted files; in directories of 200,000
// entries a group of 1,024 files changes some 700 blocks of each, so with
// small groups each small file cost some 12 KB of writes beside its data.
// Each pending file holds two open files (its copy and its TIC file):
// where the host lets the run hold fewer than a full group needs, groups
// are smaller.
inline constexpr std::size_t kGroupFiles = 4096;
inline constexpr long long kGroupBytes = 64LL << 20;
// The open files the run keeps for itself beside a group's (its
// directories, the list, the journal, the file being copied, an archiver's).
inline constexpr std::size_t kOwnOpenFiles = 64;

// A copy written under its temporary name, not yet under its real one. It
// owns its handle: a copy that is neither named nor thrown away by the time
// it ends (its TIC file given up) is thrown away then.
struct PendingCopy {
    PendingCopy() = default;
    PendingCopy(PendingCopy&& other) noexcept;
    PendingCopy& operator=(PendingCopy&& other) noexcept;
    ~PendingCopy();

    std::string partial;      // the temporary name's path; empty: unnamed
    std::string destination;  // the real name's path
    std::string directory;    // the destination directory
    dos::Handle handle = dos::kNoHandle;  // held open: the lock marks it live
    long long size = 0;
    std::uint32_t crc = 0;  // the CRC-32 of the bytes copied, when checked
    FileVersion source;     // the received file as it was copied
    bool replacing = false;  // takes its name over the file there, in one rename
};

// Gives a committed temporary copy its real name: Copied, Duplicate when a
// file took that name meanwhile, SameFile when that file is the received
// file itself, CannotCopy (the copy's, with the host's reason); the
// temporary name is gone afterwards in every case.
CopyResult finishCopy(PendingCopy& copy) noexcept;
// Throws a temporary copy away.
void abandonCopy(PendingCopy& copy) noexcept;

// Writes the copies of a run: as unnamed files where the file system has
// them (a test of the temporary-name way turns that off), else under
// temporary names of its own, through the run's one copy buffer.
class Copier {
public:
    explicit Copier(bool unnamedCopies = true) noexcept : unnamedCopies_(unnamedCopies) {}
    Copier(const Copier&) = delete;
    Copier& operator=(const Copier&) = delete;

    // Writes the temporary copy: Copied when `copy` holds a complete one,
    // else what stood in the way, with nothing left behind. With `check`, a
    // source of another size than stated is not copied (WrongSize), and a
    // copy whose CRC-32 is not the one stated is thrown away at its end
    // (WrongCrc).
    CopyResult start(const char* source, const char* destination, PendingCopy& copy,
                     const StatedIntegrity* check = nullptr);
    // The same from a source open already (closed here in every case), as
    // its open found it.
    CopyResult startOpened(dos::Handle source, const dos::EntryStatus& opened, const char* destination,
                           PendingCopy& copy, const StatedIntegrity* check, const CopyProgress* progress = nullptr);

private:
    // The name of the next temporary copy of this process.
    std::string nextPartialName();

    bool unnamedCopies_;
    unsigned long partialNames_ = 0;
    CopyBuffer buffer_;
};

// The current TIC file's received file as its open found it
// (openReceivedFile, tic_reader.h).
struct ReceivedFile {
    bool there = false;  // an ordinary file of the name, not one of the run's own
    dos::Handle handle = dos::kNoHandle;  // open; kNoHandle when it would not open
    dos::EntryStatus status;              // what the open found
    int error = 0;                        // why it would not open
};

// One placed file of the group waiting to be settled.
struct Placement {
    PendingCopy copy;
    const Destination* destination = nullptr;  // where the copy goes
    std::string fileName;
    std::string inbound;
    std::string ticPath;
    std::string ticName;
    std::string area;                      // as the list shows it, for its outcome
    std::string entry;                     // its list entry, built when its TIC file was read
    dos::Handle ticFile = dos::kNoHandle;  // held (claimed) until settled
    FileVersion ticVersion;                // as it was claimed and read
    EchoPlan echo;                         // its replacements, listing and hook
    std::size_t journalIndex = 0;          // its file in the group's journal
};

// The copies of a run waiting for their commit, in the order of their TIC
// files.
class PlacementGroup {
public:
    std::vector<Placement> placements;
    long long bytes = 0;  // of the copies in the group

    // The files of a full group on this host (kGroupFiles or fewer, see
    // above); the limit of open files is raised toward a full group's need
    // at the first question.
    std::size_t files() noexcept;
    bool full() noexcept { return placements.size() >= files() || bytes >= kGroupBytes; }
    // True when a copy of this file name waits in the group: a TIC file
    // naming it must wait until the group is settled, so that it meets the
    // files as they are after the earlier one.
    bool pending(const char* fileName) const noexcept;

private:
    std::size_t files_ = 0;
};

// Places the current TIC file's received file: copies it, and lists it and
// deletes or renames the inbound and TIC files as the configuration says
// (at once for a duplicate, when its group is settled for a copy). Called
// only when the received file is there; its handle is closed. What it
// cannot do for want of memory it leaves to the one who gives the TIC file
// up (an exception).
void placeReceivedFile(Run& run, ReceivedFile& received);

// Settles the group of copies waiting for their commit.
void settlePlacements(Run& run) noexcept;
// Settles the group before a child program starts when it holds
// kGroupFilesBeforeChild files or more. A child starts with a copy of the
// run's table of open files, all of which the kernel then closes: with a
// full group pending (two open files each) that costs a small archiver's
// run a third more.
inline constexpr std::size_t kGroupFilesBeforeChild = 128;
void settleBeforeChild(Run& run) noexcept;

}  // namespace processor
