#pragma once
// The steps of settling a group that come after its entries are in the
// new-files list, when korveld.toml asks for listings or replacements: the
// listings rewritten, then the replaced files removed. A live run and the
// recovery of a run that died take the same steps on the same record (the
// journal's files), so a kill at any point leaves work that the next run
// finishes the same way: every step can be done again and gives the same.
//
// The listings of a group are written as the copies are: all staged, their
// disks committed once each, all renamed, their disks committed once each;
// only then are replaced files removed (a crash in between leaves both the
// new file and the old ones, never neither), and their directories
// committed before the journal may go.

#include <string>
#include <vector>

#include "processor/journal.h"

namespace processor {

class Run;

// The listings of a group, rewritten together. stage() writes each new
// listing to its temporary file; the caller may have them committed with
// the group's copies (one commit of each disk covers both); commit() puts
// them on stable storage on their own; install() gives them their names.
// A listing that changes nothing is not staged.
class ListingBatch {
public:
    ListingBatch();
    ~ListingBatch();
    ListingBatch(const ListingBatch&) = delete;
    ListingBatch& operator=(const ListingBatch&) = delete;

    // Done, or which call the host refused for a listing and its reason
    // (then none is staged).
    HostResult stage(const std::vector<const JournalFile*>& files, ListingNames& names) noexcept;
    // True when the batch was staged for exactly these files.
    bool stagedFor(const std::vector<const JournalFile*>& files) const;
    // The open staged files, for a commit of their disks.
    std::vector<dos::Handle> handles() const;
    HostResult commit() noexcept;
    HostResult install() noexcept;
    void abandon() noexcept;

private:
    struct Change;
    std::vector<Change> changes_;
    std::string stagedFor_;
};

// Rewrites the listings of the files' directories: the lines of the files
// they replace dropped, their own entries written once, in their order.
// Done, or which call the host refused for a listing and its reason (then
// every listing of the group is as it was, or as it is wanted: the step is
// to be done again).
HostResult rewriteListings(const std::vector<const JournalFile*>& files, ListingNames& names) noexcept;

// Removes the files replaced, each only while it is the very file recorded,
// and commits their directories; each removal is told, on the screen and
// in the run's log (a file gone already or another file now stays). False
// when the host refused a removal or a commit (told): the journal then
// stays, and the next run removes them.
bool removeReplacedFiles(Run& run, const std::vector<const JournalFile*>& files) noexcept;

}  // namespace processor
