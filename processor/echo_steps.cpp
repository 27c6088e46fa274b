#include "processor/echo_steps.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

#include "dos/ascii.h"
#include "dos/escape.h"
#include "dos/unnamed.h"
#include "processor/host_files.h"
#include "processor/log_texts.h"
#include "processor/run_state.h"
#include "ui/kit.h"

namespace processor {
namespace {

std::string directoryOf(const std::string& path) {
    const std::size_t last = path.find_last_of("\\/:");
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

std::string nameOf(const std::string& path) {
    const std::size_t last = path.find_last_of("\\/:");
    return last == std::string::npos ? path : path.substr(last + 1);
}

// Commits the disk of each handle once (one commit covers a disk); a disk
// whose commit failed has each of its handles committed alone.
HostResult commitEach(const std::vector<dos::Handle>& handles) {
    std::vector<std::pair<unsigned long long, bool>> disks;
    for (const dos::Handle handle : handles) {
        FileIdentity identity;
        if (!handleIdentity(handle, identity)) return {HostOutcome::CannotRead, errno ? errno : EIO};
        auto disk = std::find_if(disks.begin(), disks.end(), [&](const auto& d) { return d.first == identity.device; });
        if (disk == disks.end()) {
            disks.emplace_back(identity.device, dos::commitDisk(handle) == 0);
            disk = disks.end() - 1;
        }
        errno = 0;
        if (!disk->second && dos::commit(handle) != 0) return {HostOutcome::CannotCommit, errno ? errno : EIO};
    }
    return {};
}

// What a batch is staged for: each file's destination, in order.
std::string signatureOf(const std::vector<const JournalFile*>& files) {
    std::string signature;
    for (const JournalFile* file : files)
        if (file->listing != ListingFormat::None) signature.append(file->destination).append(1, '\0');
    return signature;
}

}  // namespace

// One listing of the group: its directory, its format, and what changes.
struct ListingBatch::Change {
    std::string directory;
    ListingFormat format = ListingFormat::None;
    std::vector<std::string> dropped;
    std::vector<ListingEntry> added;
    ListingRewrite rewrite;
};

ListingBatch::ListingBatch() = default;
ListingBatch::~ListingBatch() { abandon(); }

HostResult ListingBatch::stage(const std::vector<const JournalFile*>& files, ListingNames& names) noexcept {
    abandon();
    try {
        for (const JournalFile* file : files) {
            if (file->listing == ListingFormat::None) continue;
            const std::string directory = directoryOf(file->destination);
            auto change = std::find_if(changes_.begin(), changes_.end(), [&](const Change& c) {
                return c.directory == directory && c.format == file->listing;
            });
            if (change == changes_.end()) {
                changes_.emplace_back();
                change = changes_.end() - 1;
                change->directory = directory;
                change->format = file->listing;
            }
            for (const ReplacedFile& old : file->replaced) change->dropped.push_back(nameOf(old.path));
            change->added.push_back(ListingEntry{file->listingName, file->listingLines});
        }
        for (Change& change : changes_) {
            const HostResult staged =
                change.rewrite.stage(change.directory, change.format, change.dropped, change.added, names.next());
            if (!staged.done()) {
                abandon();
                return staged;
            }
        }
        stagedFor_ = signatureOf(files);
        return {};
    } catch (const std::bad_alloc&) {  // nothing staged: the listings stay as they were
        abandon();
        return {HostOutcome::CannotWrite, ENOMEM};
    }
}

bool ListingBatch::stagedFor(const std::vector<const JournalFile*>& files) const {
    return !changes_.empty() && stagedFor_ == signatureOf(files);
}

std::vector<dos::Handle> ListingBatch::handles() const {
    std::vector<dos::Handle> staged;
    for (const Change& change : changes_)
        if (change.rewrite.staged()) staged.push_back(change.rewrite.handle());
    return staged;
}

HostResult ListingBatch::commit() noexcept {
    try {
        return commitEach(handles());
    } catch (const std::bad_alloc&) {  // not known to be committed: the step is done again
        return {HostOutcome::CannotCommit, ENOMEM};
    }
}

HostResult ListingBatch::install() noexcept {
    for (Change& change : changes_)
        if (const HostResult installed = change.rewrite.install(); !installed.done()) return installed;
    return {};
}

void ListingBatch::abandon() noexcept {
    changes_.clear();  // each rewrite not installed removes its temporary file
    stagedFor_.clear();
}

HostResult rewriteListings(const std::vector<const JournalFile*>& files, ListingNames& names) noexcept {
    try {
        ListingBatch batch;
        if (const HostResult staged = batch.stage(files, names); !staged.done()) return staged;
        const std::vector<dos::Handle> staged = batch.handles();
        if (staged.empty()) return {};
        if (const HostResult committed = commitEach(staged); !committed.done()) return committed;
        if (const HostResult installed = batch.install(); !installed.done()) return installed;
        // The new names on stable storage before anything is removed.
        return commitEach(staged);
    } catch (const std::bad_alloc&) {  // not known to be written: the journal stays, the next run writes them
        return {HostOutcome::CannotWrite, ENOMEM};
    }
}

bool removeReplacedFiles(Run& run, const std::vector<const JournalFile*>& files) noexcept {
    try {
        bool all = true;
        std::vector<std::string> directories;
        for (const JournalFile* file : files) {
            for (const ReplacedFile& old : file->replaced) {
                // A same-name replacement took the old file's name in its
                // rename: nothing is left to remove.
                if (dos::equalFolded(old.path, file->destination)) continue;
                const HostResult result = removeIfSame(old.path.c_str(), old.version);
                if (result.failed()) {
                    run.tellHostFailure(hostFailureText(log::formatted(log::kCannotDelete, log::kReplacedFile),
                                                        old.path, result.reason, log::kJournalStays));
                    all = false;
                    continue;
                }
                const bool removed = result.done();
                const std::string text =
                    log::formatted(removed ? log::kReplacedRemoved : log::kReplacedLeft, old.path.c_str());
                run.note(text, !removed, true);
                const std::string directory = directoryOf(old.path);
                if (removed && std::find(directories.begin(), directories.end(), directory) == directories.end())
                    directories.push_back(directory);
            }
        }
        // The removals on stable storage before the journal may go.
        for (const std::string& directory : directories) {
            const char* path = directory.empty() ? "." : directory.c_str();
            if (const HostResult committed = commitDirectoryEntries(path); committed.failed()) {
                run.tellHostFailure(hostFailureText(log::formatted(log::kCannotCommitThe, log::kDirectory), path,
                                                    committed.reason, log::kJournalStays));
                all = false;
            }
        }
        return all;
    } catch (const std::bad_alloc&) {  // not known to be removed: the journal stays, the next run removes them
        return false;
    }
}

}  // namespace processor
