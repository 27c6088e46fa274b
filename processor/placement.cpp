#include "processor/placement.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "config/config.h"
#include "dos/directory.h"
#include "dos/escape.h"
#include "dos/find.h"
#include "dos/path.h"
#include "dos/replace.h"
#include "dos/unnamed.h"
#include "processor/echo_steps.h"
#include "processor/file_copy.h"
#include "processor/file_name.h"
#include "processor/hook.h"
#include "processor/host_files.h"
#include "processor/host_problem.h"
#include "processor/journal.h"
#include "processor/list_writer.h"
#include "processor/log_texts.h"
#include "processor/run_state.h"
#include "processor/screen.h"
#include "processor/tic_reader.h"
#include "ui/kit.h"
#include "ui/spawn.h"

namespace processor {
namespace {

// The directory part of a DOS path, separator (or drive colon) included.
std::string directoryOf(const char* path) {
    const std::string text(path);
    const std::size_t last = text.find_last_of("\\/:");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

const char* directoryText(const std::string& directory) { return directory.empty() ? "." : directory.c_str(); }

void release(Placement& placement) {
    if (placement.ticFile != dos::kNoHandle) dos::close(placement.ticFile);
    placement.ticFile = dos::kNoHandle;
}

// The outcome of a placement of the group.
TicOutcome outcomeOf(const Placement& placement, TicOutcomeKind kind, std::string reason = {}) {
    TicOutcome outcome;
    outcome.kind = kind;
    outcome.ticName = placement.ticName;
    outcome.area = placement.area;
    // The log shows a long name as the file is stored.
    outcome.fileName = placement.echo.storedName.empty() ? placement.fileName : placement.echo.storedName;
    outcome.size = placement.copy.size;
    outcome.directory = placement.destination ? placement.destination->directory() : placement.copy.directory;
    outcome.reason = std::move(reason);
    return outcome;
}

// What a duplicate leads to: the TIC file to .EXT, or both files deleted.
// The TIC file goes first, and on stable storage before the inbound file
// goes: a cut or a failure in between leaves an inbound file that nothing
// names (harmless), never a TIC file whose file is gone (which the next
// run would take for a file that never came). A failed rename to .EXT is
// left as it is: the TIC file meets the same duplicate on the next run.
void treatDuplicate(Run& run, const std::string& inbound, const std::string& ticPath) {
    if (run.record.renameTicWhenDuplicate) {
        std::string duplicate = ticPath;
        duplicate.replace(duplicate.size() - 3, 3, "EXT");
        dos::rename(ticPath.c_str(), duplicate.c_str());
        return;
    }
    if (const HostResult removed = removeFile(ticPath.c_str()); !removed.done()) {
        run.tellHostFailure(hostFailureText(log::formatted(log::kCannotDelete, log::kDuplicateTicFile), ticPath,
                                            removed.reason, log::kDuplicateLeft));
        return;
    }
    const std::string ticDirectory = directoryOf(ticPath.c_str());
    if (const HostResult committed = commitDirectoryEntries(directoryText(ticDirectory)); !committed.done()) {
        run.tellHostFailure(hostFailureText(log::formatted(log::kCannotCommitThe, log::kTicDirectoryWords),
                                            ticDirectory, committed.reason, log::kDuplicateInboundLeft));
        return;
    }
    if (const HostResult removed = removeFile(inbound.c_str()); !removed.done())
        run.tellHostFailure(
            hostFailureText(log::formatted(log::kCannotDelete, log::kDuplicateInboundFile), inbound, removed.reason));
}

// Says that a group's files wait for the next run because its journal could
// not be written (the TIC directory's disk full): a run that places nothing
// must not look like one that had nothing to do. The words for the files'
// outcomes.
std::string tellJournalFailed(Run& run, int reason) noexcept {
    try {
        const HostProblem problem{log::kJournalUnwritten, std::string(config::fieldText(run.record.ticDirectory)),
                                  reason, log::kGroupWaits, reason == 0 ? log::kWriteCutShort : ""};
        run.tellHostProblem(problem);
        return hostProblemText(problem);
    } catch (const std::bad_alloc&) {  // the cause counts for the exit code, without its words
        run.hostFailed = true;
        return std::string();
    }
}

// What stands in the way of a copy that failed, as the host said: reading
// the received file, or writing into the destination directory (which may
// also be the received file's own directory). The words for the file's
// outcome; the cause is told once.
std::string tellFailedCopy(Run& run, const std::string& inbound, const std::string& destination,
                           const CopyResult& failed) noexcept {
    try {
        const std::string directory = directoryOf(destination.c_str());
        HostProblem problem;
        if (failed.outcome == CopyOutcome::SameFile &&
            dos::sameFile(directoryText(directoryOf(inbound.c_str())), directoryText(directory))) {
            problem = {log::kCannotPlaceInto, directory, 0, log::kItsFilesWait, log::kIsTheInbound};
        } else if (failed.outcome == CopyOutcome::SameFile) {
            problem = {log::kCannotPlace, destination, 0, log::kItWaits, log::kSameFile};
        } else if (failed.side == CopySide::Source) {
            problem = {log::kCannotReadReceived, inbound, failed.reason, log::kItsTicFileWaits, ""};
        } else {
            problem = {log::kCannotCopyInto, directory, failed.reason, log::kItsFilesWait,
                       failed.outcome == CopyOutcome::ShortWrite ? log::kWriteCutShort : ""};
        }
        run.tellHostProblem(problem);
        return hostProblemText(problem);
    } catch (const std::bad_alloc&) {  // the cause counts for the exit code, without its words
        run.hostFailed = true;
        return std::string();
    }
}

// Says that a group's listing could not be written (its disk full): the
// journal stays, and the next run writes it.
void tellListingFailed(Run& run, const HostResult& failed) noexcept {
    try {
        const std::string text = log::formatted(log::kListingUnwritten, std::strerror(failed.reason));
        run.note(text, true, true);
    } catch (const std::bad_alloc&) {  // the journal stays all the same; the end says memory ran out
    }
}

// Says how a hook ended; headless, on standard error when it failed.
void tellHookEnd(Run& run, const HookFile& file, const HookEnd& end, long timeoutSeconds) noexcept {
    try {
        const bool failed = !end.started || end.signalled || end.code != 0 || end.timedOut;
        const std::string text = log::formatted(log::kHookEnded, file.name.c_str(), hookEndText(end, timeoutSeconds).c_str());
        run.note(text, failed, failed);
    } catch (const std::bad_alloc&) {  // the hook has ended all the same; the end says memory ran out
    }
}

// Settling a group: see placement.h and journal.h for the order and why.

// A copy on stable storage: one commit of its disk covers every copy there
// (`disks`: the devices met, and whether their commit held); on a disk
// whose commit failed, the copy is committed on its own. `copied`: the
// copy's status, for its version.
HostResult commitCopy(dos::Handle copy, std::vector<std::pair<std::uint64_t, bool>>& disks, dos::EntryStatus& copied) {
    errno = 0;
    if (dos::fileStatus(copy, copied) != 0) return {HostOutcome::CannotRead, errno};
    auto disk =
        std::find_if(disks.begin(), disks.end(), [&](const auto& known) { return known.first == copied.device; });
    if (disk == disks.end()) {
        disks.emplace_back(copied.device, dos::commitDisk(copy) == 0);
        disk = disks.end() - 1;
    }
    if (!disk->second && dos::commit(copy) != 0) return {HostOutcome::CannotCommit, errno};
    return {};
}

// 1. Every copy of the group on stable storage: one commit of each disk the
// group's copies are on (areas may lie on several). The journal's record of
// each copy that is, with its version; a copy that is not is left for the
// next run.
Journal commitCopies(Run& run, std::vector<Placement>& placements, const std::vector<dos::Handle>& alsoOnDisk) {
    const config::Record& configuration = run.record;
    // The commits of the disks can take long: the screen shows the group's
    // last files for them.
    ui::drawNow();
    // The devices committed whole, and those whose commit failed (each copy
    // there is then committed on its own).
    std::vector<std::pair<std::uint64_t, bool>> disks;
    Journal journal;
    for (Placement& placement : placements) {
        JournalFile file;
        dos::EntryStatus copied;
        if (const HostResult committed = commitCopy(placement.copy.handle, disks, copied); !committed.done()) {
            const HostProblem problem{log::kCannotCommit, placement.copy.directory, committed.reason,
                                      log::kTheirFilesWait, ""};
            abandonCopy(placement.copy);
            run.tellHostProblem(problem);
            run.settled(outcomeOf(placement, TicOutcomeKind::NotPlaced, hostProblemText(problem)));
            continue;
        }
        file.copyVersion = versionOf(copied);
        file.identity = file.copyVersion.identity;
        placement.journalIndex = journal.files.size();
        file.deleteInbound = configuration.deleteInboundAfterPlacing != 0;
        file.deleteTic = configuration.deleteTicAfterPlacing != 0;
        file.destination = placement.copy.destination;
        file.inbound = placement.inbound;
        file.ticPath = placement.ticPath;
        file.entry = placement.entry;
        file.inboundVersion = placement.copy.source;
        file.ticVersion = placement.ticVersion;
        file.listing = placement.echo.listing;
        file.listingName = placement.echo.listingName;
        file.listingLines = placement.echo.listingLines;
        file.replaced = placement.echo.replaced;
        journal.files.push_back(std::move(file));
    }
    journal.version = needsEchoJournal(journal) ? 4 : 3;
    // Other files of the group (its staged listings) ride on the same
    // commits; one on a disk whose commit failed or was not made is
    // committed on its own.
    for (const dos::Handle handle : alsoOnDisk) {
        FileIdentity identity;
        const bool onCommitted = handleIdentity(handle, identity) &&
                                 std::any_of(disks.begin(), disks.end(),
                                             [&](const auto& d) { return d.first == identity.device && d.second; });
        if (!onCommitted) dos::commit(handle);
    }
    return journal;
}

// Throws the group's copies away: their files stay for the next run.
void abandonGroup(Run& run, std::vector<Placement>& placements, const std::string& reason) {
    for (Placement& placement : placements) {
        if (placement.copy.handle == dos::kNoHandle) continue;
        abandonCopy(placement.copy);
        run.settled(outcomeOf(placement, TicOutcomeKind::NotPlaced, reason));
    }
}

// 2. The journal, written while no other run writes to the list (the
// caller holds the list's lock): kNoHandle when it could not be.
dos::Handle writeGroupJournal(Run& run, std::vector<Placement>& placements, Journal& journal,
                              std::string& journalPath) {
    journal.offset = dos::seek(run.list.handle, 0, dos::Seek::End);
    if (journal.offset < 0) {
        abandonGroup(run, placements, "the new-files list cannot be read");
        return dos::kNoHandle;
    }
    dos::Handle journalHandle = dos::kNoHandle;
    // Without its journal the group does not go on: a run killed between the
    // names and the entries could not be finished by the next one. The files
    // stay for the next run, as after any failed copy.
    if (const HostResult written = writeJournal(run, journal, journalPath, journalHandle); !written.done()) {
        const std::string reason = tellJournalFailed(run, written.reason);
        abandonGroup(run, placements, reason);
    }
    return journalHandle;
}

// 3. The copies take their names; what a name found taken leads to is done
// at once. The entries of the named copies, in the order of the TIC files.
std::string nameCopies(Run& run, std::vector<Placement>& placements, std::vector<const Placement*>& named) {
    std::string entries;
    for (Placement& placement : placements) {
        // A group's settling is long work with nothing new to show: a
        // resize meanwhile is laid out between its files.
        ui::followResize();
        if (placement.copy.handle == dos::kNoHandle) continue;
        const CopyResult result = finishCopy(placement.copy);
        if (result.outcome == CopyOutcome::Duplicate) {
            treatDuplicate(run, placement.inbound, placement.ticPath);
            run.settled(outcomeOf(placement, TicOutcomeKind::Duplicate));
        } else if (result.outcome == CopyOutcome::SameFile) {
            const std::string reason = tellFailedCopy(run, placement.inbound, placement.copy.destination, result);
            run.settled(outcomeOf(placement, TicOutcomeKind::NotPlaced, reason));
        } else if (result.copied()) {
            entries += placement.entry;
            named.push_back(&placement);
        } else {
            const HostProblem problem{log::kCannotName, placement.copy.directory, result.reason, log::kItsFilesWait,
                                      ""};
            run.tellHostProblem(problem);
            run.settled(outcomeOf(placement, TicOutcomeKind::NotPlaced, hostProblemText(problem)));
        }
    }
    return entries;
}

// 5. Only with names and entries on stable storage are the inbound and TIC
// files deleted, each only when it is still the file that was copied: a
// re-sent file that arrived under the name meanwhile is a new one. Their
// directories are committed before the journal goes; while a deletion or
// a commit fails (told), the journal stays for the next run.
bool deletePlacedFiles(Run& run, const std::vector<const Placement*>& listed,
                       const std::vector<const JournalFile*>& settled) {
    const bool deleted = deleteRecordedFiles(run, settled);
    for (const Placement* placement : listed) run.settled(outcomeOf(*placement, TicOutcomeKind::Placed));
    return deleted;
}

// What a group's listings are staged from before its copies are committed:
// each copy's listing entry and the files it replaces, by its destination.
std::vector<JournalFile> listingRecords(const std::vector<Placement>& placements) {
    std::vector<JournalFile> records;
    for (const Placement& placement : placements) {
        if (placement.echo.listing == ListingFormat::None || placement.copy.handle == dos::kNoHandle) continue;
        JournalFile record;
        record.destination = placement.copy.destination;
        record.listing = placement.echo.listing;
        record.listingName = placement.echo.listingName;
        record.listingLines = placement.echo.listingLines;
        record.replaced = placement.echo.replaced;
        records.push_back(std::move(record));
    }
    return records;
}

// A listing that cannot be written keeps the journal, as an entry does: the
// run places nothing more, and the next run writes both.
void listingFailed(Run& run, dos::Handle journalHandle, const std::vector<const Placement*>& listed,
                   const HostResult& failed) {
    tellListingFailed(run, failed);
    dos::close(journalHandle);
    run.list.failed = true;
    run.list.error = failed.reason;
    for (const Placement* placement : listed)
        run.settled(
            outcomeOf(*placement, TicOutcomeKind::NotPlaced, "its listing cannot be written; the next run lists it"));
}

void settleGroup(Run& run, std::vector<Placement>& placements, std::vector<EchoPlan>& hooks) {
    // The listings are staged first, so that the commit of the copies' disks
    // covers them too (they lie in the copies' directories).
    ListingBatch listings;
    HostResult listing;
    {
        const std::vector<JournalFile> records = listingRecords(placements);
        std::vector<const JournalFile*> planned;
        for (const JournalFile& record : records) planned.push_back(&record);
        if (!planned.empty()) listing = listings.stage(planned, run.listingNames());
    }
    Journal journal = commitCopies(run, placements, listings.handles());
    if (journal.files.empty()) return;

    const ListLock lock(run.list.handle);
    std::string journalPath;
    const dos::Handle journalHandle = writeGroupJournal(run, placements, journal, journalPath);
    if (journalHandle == dos::kNoHandle) return;

    std::vector<const Placement*> listed;
    const std::string entries = nameCopies(run, placements, listed);
    std::vector<const JournalFile*> settled;
    for (const Placement* placement : listed) settled.push_back(&journal.files[placement->journalIndex]);
    // 3b. The listings take their names with the copies, before the commit
    // of their directories: staged again on their own when not every copy
    // took its name.
    if (journal.version >= 4 && listing.done()) {
        if (!listings.stagedFor(settled)) {
            listing = listings.stage(settled, run.listingNames());
            if (listing.done()) listing = listings.commit();
        }
        if (listing.done()) listing = listings.install();
    }
    if (journal.version >= 4 && !listing.done()) {
        listingFailed(run, journalHandle, listed, listing);
        return;
    }
    // 4. The entries go into the list at the journal's offset. When they
    // could not be written, the journal stays, and the next run writes them
    // and deletes the files. The run then places nothing more: its copies
    // would only pile up unlisted.
    // The names on stable storage before their entries are written: while
    // a destination directory cannot be committed (told), nothing is listed
    // or deleted, the journal stays, and the run places nothing more.
    if (!settled.empty() && !commitDestinations(run, settled)) {
        dos::close(journalHandle);
        run.placingStopped = true;
        for (const Placement* placement : listed)
            run.settled(outcomeOf(*placement, TicOutcomeKind::NotPlaced,
                                  "its name cannot be committed to disk; the next run lists it"));
        return;
    }
    const bool written = settled.empty() || writeEntriesAt(run, journal.offset, entries).done();
    if (!written) {
        dos::close(journalHandle);
        run.list.failed = true;
        for (const Placement* placement : listed)
            run.settled(
                outcomeOf(*placement, TicOutcomeKind::NotPlaced, "its entry cannot be written; the next run lists it"));
        return;
    }
    // 4b. Only with the new files named and listed, and the listings
    // without the old files' lines, are the replaced files removed; a
    // removal the host refuses keeps the journal (told), and the next run
    // removes them.
    const bool replacedGone = journal.version < 4 || removeReplacedFiles(run, settled);
    if (deletePlacedFiles(run, listed, settled) && replacedGone)
        removeJournal(run, journalHandle, journalPath);
    else
        dos::close(journalHandle);
    for (const Placement* placement : listed)
        if (placement->echo.hooked) hooks.push_back(placement->echo);
}

// 6. The hooks of the placed files, once their group is settled and its
// files released. A hook that fails undoes nothing and stops nothing.
void runHooks(Run& run, std::vector<EchoPlan>& hooks) noexcept {
    if (hooks.empty()) return;
    const int log = ui::openChildLog();
    std::string temporary;
    try {
        temporary = dos::hostPath(config::fieldText(run.record.tempDirectory));
    } catch (const std::bad_alloc&) {  // the hooks run without a temporary directory
    }
    for (const EchoPlan& plan : hooks) {
        ui::followResize();
        const EchoSettings* echo = plan.settings;
        if (!echo) continue;
        HookEnd end;
        try {
            end = runHook(echo->hook, plan.hookFile, temporary, log);
        } catch (const std::bad_alloc&) {  // told as a hook that could not be started
            end = HookEnd{};
            end.error = ENOMEM;
        }
        tellHookEnd(run, plan.hookFile, end, echo->hook.timeoutSeconds);
    }
    if (log >= 0) dos::close(log);
    hooks.clear();
}

// Whether the destination is free before the copy: Copied when it is,
// Duplicate when a file of the name is there, SameFile when that file is
// the received file itself. Two spellings of one file must never make the
// file its own duplicate (which deletes the only copy). The destination
// directory's listing answers for a name it does not hold (directory.h);
// one that came there since is found at the link, which never replaces.
CopyOutcome destinationTest(const char* source, const char* destination) {
    if (std::strcmp(source, destination) == 0) return CopyOutcome::SameFile;
    if (dos::mayExist(destination) && dos::exists(destination))
        return dos::sameFile(source, destination) ? CopyOutcome::SameFile : CopyOutcome::Duplicate;
    return CopyOutcome::Copied;
}

// A name found taken at the link: by the received file itself (the
// destination directory is the inbound one under another path), which is
// never its own duplicate, or by another file.
CopyOutcome takenBy(const PendingCopy& copy) noexcept {
    FileIdentity there;
    return copy.source.known() && followedIdentity(copy.destination.c_str(), there) && there == copy.source.identity
               ? CopyOutcome::SameFile
               : CopyOutcome::Duplicate;
}

}  // namespace

std::string Copier::nextPartialName() {
    return std::string(kPartialPrefix) + std::to_string(dos::processIdentity()) + "-" + std::to_string(++partialNames_);
}

CopyResult Copier::startOpened(dos::Handle in, const dos::EntryStatus& opened, const char* destination,
                               PendingCopy& copy, const StatedIntegrity* check, const CopyProgress* progress) {
    struct Closing {
        dos::Handle handle;
        ~Closing() { dos::close(handle); }
    } closing{in};
    const long long length = opened.size;  // as the open found it
    // What the check can tell before the copy, it tells before: a file
    // of the wrong size, or a stated CRC that no file can have.
    const CopyOutcome refused = length < 0                                      ? CopyOutcome::CannotCopy
                                : check && sizeMismatch(*check, length)         ? CopyOutcome::WrongSize
                                : check && check->crcStated && !check->crcValid ? CopyOutcome::WrongCrc
                                                                                : CopyOutcome::Copied;
    if (refused != CopyOutcome::Copied) {
        copy.size = length;
        return {refused};
    }
    // Which received file this is: only this one is deleted once placed.
    copy.source = versionOf(opened);
    copy.destination = destination;
    copy.directory = directoryOf(destination);
    // An unnamed file where the file system has them; else a temporary
    // name, held under the lock.
    copy.partial.clear();
    copy.handle = unnamedCopies_ ? dos::createUnnamed(copy.directory.c_str()) : dos::kNoHandle;
    if (copy.handle == dos::kNoHandle) {
        copy.partial = copy.directory + nextPartialName();
        copy.handle = dos::createNew(copy.partial.c_str());
        if (copy.handle == dos::kNoHandle) return {CopyOutcome::CannotCopy, CopySide::Copy, errno};
        holdPartial(copy.handle);
    }

    CopyCrc crc;
    crc.wanted = check && check->crcStated;
    CopyResult result = copyContents(in, copy.handle, length, crc, copy.size, buffer_, progress);
    copy.crc = crc.value;
    if (result.copied() && crc.wanted && crcMismatch(*check, crc.value)) result = {CopyOutcome::WrongCrc};
    // A source that changed under the copy (still being received, grown,
    // cut or written over) is left for the next run: one look after the
    // copy must find the version the open found. The copy takes its time.
    dos::EntryStatus after;
    if (result.copied() && (dos::fileStatus(in, after) != 0 || !(versionOf(after) == copy.source)))
        result = {CopyOutcome::CannotCopy};
    if (result.copied())
        dos::setFileTime(copy.handle, after.modified);
    else
        abandonCopy(copy);
    return result;
}

CopyResult Copier::start(const char* source, const char* destination, PendingCopy& copy, const StatedIntegrity* check) {
    const CopyOutcome free = destinationTest(source, destination);
    if (free != CopyOutcome::Copied) return {free};
    dos::EntryStatus opened;
    const dos::Handle in = dos::open(source, dos::Access::Read, dos::Links::Refuse, opened);
    if (in == dos::kNoHandle) return {CopyOutcome::CannotCopy, CopySide::Source, errno};
    return startOpened(in, opened, destination, copy, check);
}

namespace {

// A same-name replacement: the copy takes the old file's name in one
// rename over it, so the name always leads to a whole file, the old or the
// new. An unnamed copy is first linked under a temporary name of its own
// (held like a temporary copy; a kill leaves it to the next run's
// removal of leftovers).
CopyResult replaceInOneRename(PendingCopy& copy) noexcept {
    if (copy.partial.empty()) {
        copy.partial = copy.directory + std::string(kPartialPrefix) + std::to_string(dos::processIdentity()) + "-R" +
                       std::to_string(copy.source.identity.inode);
        holdPartial(copy.handle);
        if (dos::linkUnnamed(copy.handle, copy.partial.c_str()) != 0) {
            const int reason = errno;
            copy.partial.clear();
            return {CopyOutcome::CannotCopy, CopySide::Copy, reason};
        }
    }
    if (dos::replace(copy.partial.c_str(), copy.destination.c_str()) == 0) return {};
    const int reason = errno;
    dos::remove(copy.partial.c_str());
    return {CopyOutcome::CannotCopy, CopySide::Copy, reason};
}

}  // namespace

CopyResult finishCopy(PendingCopy& copy) noexcept {
    // The real name, never replacing: a file that arrived there since the
    // test (a second run, or any file the directory's listing did not know
    // of) keeps its place, and ours goes. Only a same-name replacement
    // takes the name over, on purpose.
    CopyResult result;
    if (copy.replacing) {
        result = replaceInOneRename(copy);
    } else if (copy.partial.empty()) {
        const int linked = dos::linkUnnamed(copy.handle, copy.destination.c_str());
        if (linked == 1)
            result = {takenBy(copy)};
        else if (linked != 0)
            result = {CopyOutcome::CannotCopy, CopySide::Copy, errno};
    } else if (dos::rename(copy.partial.c_str(), copy.destination.c_str()) != 0) {
        const int reason = errno;
        dos::remove(copy.partial.c_str());
        result = dos::exists(copy.destination.c_str()) ? CopyResult{takenBy(copy)}
                                                       : CopyResult{CopyOutcome::CannotCopy, CopySide::Copy, reason};
    }
    dos::close(copy.handle);
    copy.handle = dos::kNoHandle;
    return result;
}

PendingCopy::PendingCopy(PendingCopy&& other) noexcept
    : partial(std::move(other.partial)),
      destination(std::move(other.destination)),
      directory(std::move(other.directory)),
      handle(other.handle),
      size(other.size),
      crc(other.crc),
      source(other.source),
      replacing(other.replacing) {
    other.handle = dos::kNoHandle;
}

PendingCopy& PendingCopy::operator=(PendingCopy&& other) noexcept {
    if (this != &other) {
        abandonCopy(*this);
        partial = std::move(other.partial);
        destination = std::move(other.destination);
        directory = std::move(other.directory);
        handle = other.handle;
        size = other.size;
        crc = other.crc;
        source = other.source;
        replacing = other.replacing;
        other.handle = dos::kNoHandle;
    }
    return *this;
}

PendingCopy::~PendingCopy() { abandonCopy(*this); }

void abandonCopy(PendingCopy& copy) noexcept {
    if (copy.handle == dos::kNoHandle) return;
    dos::close(copy.handle);
    copy.handle = dos::kNoHandle;
    if (!copy.partial.empty()) dos::remove(copy.partial.c_str());
}

namespace {

// The received file's copy into the TIC file's destination, unless the
// destination tells at once that there is none to make; the received file
// is closed afterwards in every case (before it is deleted or renamed).
CopyResult copyReceivedFile(Run& run, ReceivedFile& received, const std::string& inbound,
                            const std::string& destination, Placement& placement) {
    CopyResult result{destinationTest(inbound.c_str(), destination.c_str())};
    // replace = "same-name": a file of the name is no duplicate but the
    // file this one replaces.
    const EchoSettings* echo = run.tic.echoSettings;
    if (result.outcome == CopyOutcome::Duplicate && echo && echo->replace == ReplaceMode::SameName) {
        placement.copy.replacing = true;
        result = {};
    }
    if (result.copied() && received.handle == dos::kNoHandle) {
        result = {CopyOutcome::CannotCopy, CopySide::Source, received.error};
    } else if (result.copied()) {
        const dos::Handle in = received.handle;
        received.handle = dos::kNoHandle;  // startOpened closes it
        // A long copy shows its progress in the lower panel.
        const std::string name = run.tic.fileName;
        ProcessorScreen& screen = run.screen;
        const CopyProgress progress = [&screen, &name](long long copied, long long length) {
            screen.showCopyProgress(name, copied, length);
        };
        const bool replacing = placement.copy.replacing;
        result = run.copier.startOpened(in, received.status, destination.c_str(), placement.copy,
                                        run.options.checkCrc ? &run.tic.stated : nullptr, &progress);
        placement.copy.replacing = replacing;
        if (received.status.size >= kProgressFrom) screen.endCopyProgress();
    }
    if (received.handle != dos::kNoHandle) {
        dos::close(received.handle);
        received.handle = dos::kNoHandle;
    }
    return result;
}

// What a received file that was not copied leads to.
void treatUncopied(Run& run, const CopyResult& result, const Placement& placement, const std::string& inbound,
                   const std::string& destination) {
    const TicState& tic = run.tic;
    if (result.outcome == CopyOutcome::Duplicate) {
        treatDuplicate(run, inbound, tic.path);
        run.settled(run.ticOutcome(TicOutcomeKind::Duplicate));
        return;
    }
    if (result.outcome == CopyOutcome::WrongSize || result.outcome == CopyOutcome::WrongCrc) {
        treatFailedCheck(run, result.outcome, placement.copy.size, placement.copy.crc);
        return;
    }
    // Same file, or a failed copy: everything stays for the next run.
    // A failed copy is told (a full disk, a destination directory that
    // is not there): a run that places nothing must not look like one
    // that had nothing to do.
    // So is a destination that is the received file itself (the
    // destination directory is the inbound one): it stays, unlisted.
    // A source that changed under the copy (no reason from the host) is
    // still being received: it waits, and that is no failure.
    // The cause of a host's failure is shown once (tellHostProblem); each
    // file it keeps waiting gets a short line of its own.
    std::string why = log::kChangedWhileCopied;
    if (result.outcome == CopyOutcome::SameFile || result.reason != 0 || result.outcome == CopyOutcome::ShortWrite) {
        why = tellFailedCopy(run, inbound, destination, result);
        run.screen.showActivityNote("Not placed: left for the next run");
    } else {
        run.screen.showActivityNote("Not placed: " + why);
    }
    run.settled(run.ticOutcome(TicOutcomeKind::NotPlaced, why));
}

// A complete copy joins the group, which takes over its TIC file; a full
// group is settled.
void joinGroup(Run& run, Placement& placement, const std::string& inbound, const std::string& name) {
    TicState& tic = run.tic;
    placement.destination = tic.destination;
    placement.fileName = tic.fileName;
    placement.inbound = inbound;
    placement.ticPath = tic.path;
    placement.ticName = tic.name;
    placement.area = tic.areaName;
    // The plan reads the area flag's state that the entry turns off.
    placement.echo = planEcho(run, name, placement.copy.destination, placement.copy.size, placement.copy.replacing);
    if (name != tic.fileName) placement.echo.storedName = name;
    placement.entry = buildListEntry(run, placement.copy.size);
    placement.ticFile = tic.file;
    placement.ticVersion = tic.version;
    // A group's room is taken at its first file, for as many as it may
    // hold: doubled while it filled, it held the old and the new at once.
    std::vector<Placement>& placements = run.group.placements;
    if (placements.capacity() == 0) {
        const auto left = static_cast<std::size_t>(std::max(1, run.counts.total - run.counts.processed));
        placements.reserve(std::min(run.group.files(), left));
    }
    // The group takes the TIC file over only once the placement is in it:
    // a failure before leaves the TIC file the run's, and the copy goes
    // with the placement.
    placements.push_back(std::move(placement));
    tic.file = dos::kNoHandle;
    run.group.bytes += run.group.placements.back().copy.size;
    if (run.group.full()) settlePlacements(run);
}

}  // namespace

void placeReceivedFile(Run& run, ReceivedFile& received) {
    struct Closing {
        ReceivedFile& file;
        ~Closing() {
            if (file.handle != dos::kNoHandle) dos::close(file.handle);
            file.handle = dos::kNoHandle;
        }
    } closing{received};
    const std::string inbound = inboundPath(run);
    // Its long name where its area takes long names (echo_plan.h).
    std::string why;
    const std::string name = storedName(run, why);
    if (!why.empty()) run.screen.showActivityNote(why);
    const std::string destination = run.tic.destination->pathOf(name);
    Placement placement;
    const CopyResult result = copyReceivedFile(run, received, inbound, destination, placement);
    if (!result.copied()) {
        treatUncopied(run, result, placement, inbound, destination);
        return;
    }
    // The archive passed the check: now its archiver may see it.
    if (run.tic.flags.archiveDescriptionWaiting) describeFromArchive(run);
    joinGroup(run, placement, inbound, name);
}

std::size_t PlacementGroup::files() noexcept {
    // The limit of open files is raised as far as a full group needs, where
    // the host allows; below that, groups are smaller, so a low limit never
    // leaves files unplaced for want of a handle.
    if (files_ == 0) {
        const std::size_t room = dos::openFileRoom(2 * kGroupFiles + kOwnOpenFiles);
        files_ = room >= kOwnOpenFiles + 2 ? std::min(kGroupFiles, (room - kOwnOpenFiles) / 2) : std::size_t{1};
    }
    return files_;
}

bool PlacementGroup::pending(const char* fileName) const noexcept {
    for (const Placement& placement : placements)
        if (placement.fileName == fileName) return true;
    return false;
}

void settleBeforeChild(Run& run) noexcept {
    if (run.group.placements.size() >= kGroupFilesBeforeChild) settlePlacements(run);
}

void settlePlacements(Run& run) noexcept {
    std::vector<Placement>& placements = run.group.placements;
    if (placements.empty()) return;
    std::vector<EchoPlan> hooks;
    try {
        // Once a group's entries could not be written, later copies are
        // thrown away: their files stay for the next run, untouched.
        if (run.list.failed || run.placingStopped) {
            abandonGroup(run, placements, "an earlier group's entries cannot be written");
        } else {
            settleGroup(run, placements, hooks);
        }
    } catch (const std::bad_alloc&) {  // the group is given up together: its files wait for the next run
        for (Placement& placement : placements) abandonCopy(placement.copy);
    }
    for (Placement& placement : placements) release(placement);
    placements.clear();
    run.group.bytes = 0;
    runHooks(run, hooks);
}

}  // namespace processor
