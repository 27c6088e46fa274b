#include "processor/placement.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "dos/directory.h"
#include "dos/escape.h"
#include "dos/find.h"
#include "dos/unnamed.h"
#include "processor/file_copy.h"
#include "processor/journal.h"
#include "processor/list_writer.h"
#include "processor/file_name.h"
#include "processor/host_files.h"
#include "processor/run_state.h"
#include "processor/screen.h"
#include "processor/tic_reader.h"
#include "ui/kit.h"

namespace processor {
namespace {

// The directory part of a DOS path, separator (or drive colon) included.
std::string directoryOf(const char* path) {
    const std::string text(path);
    const std::size_t last = text.find_last_of("\\/:");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

const char* directoryText(const std::string& directory) { return directory.empty() ? "." : directory.c_str(); }

// One placed file of the group waiting to be settled.
struct Placement {
    PendingCopy copy;
    std::string fileName;
    std::string inbound;
    std::string ticPath;
    std::string ticName;
    std::string entry;  // its list entry, built when its TIC file was read
    dos::Handle ticFile = dos::kNoHandle;  // held (claimed) until settled
    FileVersion ticVersion;                // as it was claimed and read
};

void release(Placement& placement) {
    if (placement.ticFile != dos::kNoHandle) dos::close(placement.ticFile);
    placement.ticFile = dos::kNoHandle;
}

std::vector<Placement>& group() {
    static std::vector<Placement> placements;
    return placements;
}

bool& unnamedCopies() {
    static bool on = true;
    return on;
}

long long& groupBytes() {
    static long long bytes = 0;
    return bytes;
}

// What a duplicate leads to: the TIC file to .EXT, or both files deleted.
void treatDuplicate(const std::string& inbound, const std::string& ticPath) {
    if (config::record().renameTicWhenDuplicate) {
        std::string duplicate = ticPath;
        duplicate.replace(duplicate.size() - 3, 3, "EXT");
        dos::rename(ticPath.c_str(), duplicate.c_str());
    } else {
        dos::remove(inbound.c_str());
        dos::remove(ticPath.c_str());
    }
}

// Says that a group's files wait for the next run because its journal could
// not be written (the TIC directory's disk full): a run that places nothing
// must not look like one that had nothing to do.
void tellJournalFailed(std::size_t files, const std::string& ticDirectory, int reason) noexcept {
    try {
        const std::string why = reason != 0 ? std::string(std::strerror(reason)) : std::string("it was cut short");
        const std::string text = std::to_string(files) + (files == 1 ? " file" : " files") +
                                 " not placed: the placement journal cannot be written in " + ticDirectory + ": " +
                                 why + "; left for the next run";
        showActivityNote(text);
        if (!ui::kitInteractive()) std::fprintf(stderr, "ticproc: %s\n", dos::escapeControls(text).c_str());
    } catch (...) {
    }
}

// Says that a TIC file's file could not be copied, and why: in the
// activity window, and on standard error when headless. Its inbound and TIC
// files stay for the next run.
void tellFailedCopy(const std::string& ticName, const std::string& fileName, const std::string& destination,
                    int code, int reason) noexcept {
    try {
        const std::string why = reason != 0            ? std::string(std::strerror(reason))
                                : code == kShortWrite ? std::string("a write was cut short")
                                : code == kSameFile   ? std::string("that is the received file itself")
                                                      : std::string("it could not be read");
        showActivityNote("Not copied to " + destination + ": " + why);
        if (!ui::kitInteractive())
            std::fprintf(stderr, "ticproc: %s: %s not placed: cannot copy it to %s: %s; left for the next run\n",
                         dos::escapeControls(ticName).c_str(), dos::escapeControls(fileName).c_str(),
                         dos::escapeControls(destination).c_str(), why.c_str());
    } catch (...) {
    }
}

// Settles a group: see placement.h and journal.h for the order and why.
void settleGroup(std::vector<Placement>& placements) {
    const config::Record& configuration = config::record();

    // 1. Every copy of the group on stable storage: one commit of the disk.
    const bool committed = dos::commitDisk(placements.front().copy.handle) == 0;
    Journal journal;
    for (Placement& placement : placements) {
        JournalFile file;
        if ((!committed && dos::commit(placement.copy.handle) != 0) ||
            !handleIdentity(placement.copy.handle, file.identity)) {
            abandonCopy(placement.copy);  // left for the next run
            continue;
        }
        file.deleteInbound = configuration.deleteInboundAfterPlacing != 0;
        file.deleteTic = configuration.deleteTicAfterPlacing != 0;
        file.destination = placement.copy.destination;
        file.inbound = placement.inbound;
        file.ticPath = placement.ticPath;
        file.entry = placement.entry;
        file.inboundVersion = placement.copy.source;
        file.ticVersion = placement.ticVersion;
        journal.files.push_back(std::move(file));
    }
    if (journal.files.empty()) return;

    // 2. The journal, while no other run writes to the list.
    const ListLock lock(runState().newFilesList);
    journal.offset = dos::seek(runState().newFilesList, 0, dos::Seek::End);
    if (journal.offset < 0) {
        for (Placement& placement : placements) abandonCopy(placement.copy);
        return;
    }
    std::string journalPath;
    errno = 0;
    const dos::Handle journalHandle = writeJournal(journal, journalPath);
    const int journalReason = errno;
    // Without its journal the group does not go on: a run killed between the
    // names and the entries could not be finished by the next one. The files
    // stay for the next run, as after any failed copy.
    if (journalHandle == dos::kNoHandle) {
        for (Placement& placement : placements) abandonCopy(placement.copy);
        tellJournalFailed(journal.files.size(), std::string(config::fieldText(configuration.ticDirectory)),
                          journalReason);
        return;
    }

    // 3. The copies take their names; 4. their entries go into the list, in
    // the order of the TIC files.
    std::string entries;
    std::vector<const Placement*> listed;
    for (Placement& placement : placements) {
        // A group's settling is long work with nothing new to show: a
        // resize meanwhile is laid out between its files.
        ui::followResize();
        if (placement.copy.handle == dos::kNoHandle) continue;
        const int code = finishCopy(placement.copy);
        if (code == kDuplicate) {
            treatDuplicate(placement.inbound, placement.ticPath);
        } else if (code == kSameFile) {
            tellFailedCopy(placement.ticName, placement.fileName, placement.copy.destination, code, 0);
        } else if (code == kCopied) {
            entries += placement.entry;
            listed.push_back(&placement);
        }
    }
    bool written = true;
    if (!listed.empty()) {
        dos::commitDirectory(directoryText(listed.front()->copy.directory));
        written = writeEntriesAt(journal.offset, entries) == 0;
    }
    // 5. Only with names and entries on stable storage are the inbound and
    // TIC files deleted. When the entries could not be written, the journal
    // stays, and the next run writes them and deletes the files.
    // The run then places nothing more: its copies would only pile up
    // unlisted.
    if (!written) {
        if (journalHandle != dos::kNoHandle) dos::close(journalHandle);
        runState().listFailed = true;
        return;
    }
    // Each only when it is still the file that was copied: a re-sent file
    // that arrived under the name meanwhile is a new one.
    for (const Placement* placement : listed) {
        ui::followResize();
        if (configuration.deleteInboundAfterPlacing) removeIfSame(placement->inbound.c_str(), placement->copy.source);
        if (configuration.deleteTicAfterPlacing) removeIfSame(placement->ticPath.c_str(), placement->ticVersion);
    }
    if (journalHandle != dos::kNoHandle) removeJournal(journalHandle, journalPath);
}

// Whether the destination is free before the copy: kCopied when it is,
// kDuplicate when a file of the name is there, kSameFile when that file is
// the received file itself. Two spellings of one file must never make the
// file its own duplicate (which deletes the only copy). The destination
// directory's listing answers for a name it does not hold (directory.h);
// one that came there since is found at the link, which never replaces.
int destinationTest(const char* source, const char* destination) {
    if (std::strcmp(source, destination) == 0) return kSameFile;
    if (dos::mayExist(destination) && dos::exists(destination))
        return dos::sameFile(source, destination) ? kSameFile : kDuplicate;
    return kCopied;
}

// The copy from an open source (closed here in every case), as startCopy.
int copyOpened(dos::Handle in, const dos::EntryStatus& opened, const char* destination, PendingCopy& copy,
               const StatedIntegrity* check) noexcept {
    struct Closing {
        dos::Handle handle;
        ~Closing() { dos::close(handle); }
    } closing{in};
    try {
        const long long length = opened.size;  // as the open found it
        // What the check can tell before the copy, it tells before: a file
        // of the wrong size, or a stated CRC that no file can have.
        const int refused = length < 0                                       ? kCannotCopy
                            : check && sizeMismatch(*check, length)         ? kWrongSize
                            : check && check->crcStated && !check->crcValid ? kWrongCrc
                                                                              : kCopied;
        if (refused != kCopied) {
            copy.size = length;
            return refused;
        }
        // Which received file this is: only this one is deleted once placed.
        copy.source = versionOf(opened);
        copy.destination = destination;
        copy.directory = directoryOf(destination);
        // An unnamed file where the file system has them; else a temporary
        // name, held under the lock.
        copy.partial.clear();
        copy.handle = unnamedCopies() ? dos::createUnnamed(copy.directory.c_str()) : dos::kNoHandle;
        if (copy.handle == dos::kNoHandle) {
            copy.partial = copy.directory + nextPartialName();
            copy.handle = dos::createNew(copy.partial.c_str());
            if (copy.handle == dos::kNoHandle) return kCannotCopy;
            holdPartial(copy.handle);
        }

        CopyCrc crc;
        crc.wanted = check && check->crcStated;
        int code = copyContents(in, copy.handle, length, crc, copy.size);
        copy.crc = crc.value;
        if (code == kCopied && crc.wanted && crcMismatch(*check, crc.value)) code = kWrongCrc;
        // A source that changed under the copy (still being received, grown,
        // cut or written over) is left for the next run: one look after the
        // copy must find the version the open found. The copy takes its time.
        dos::EntryStatus after;
        if (code == kCopied && (dos::fileStatus(in, after) != 0 || !(versionOf(after) == copy.source))) {
            errno = 0;
            code = kCannotCopy;
        }
        if (code == kCopied) dos::setFileTime(copy.handle, after.modified);
        if (code != kCopied) {
            const int reason = errno;
            abandonCopy(copy);
            errno = reason;
        }
        return code;
    } catch (...) {
        abandonCopy(copy);
        return kCannotCopy;
    }
}

// A name found taken at the link: by the received file itself (the
// destination directory is the inbound one under another path), which is
// never its own duplicate, or by another file.
int takenBy(const PendingCopy& copy) noexcept {
    FileIdentity there;
    return copy.source.known() && followedIdentity(copy.destination.c_str(), there) &&
                   there == copy.source.identity
               ? kSameFile
               : kDuplicate;
}

}  // namespace

int startCopy(const char* source, const char* destination, PendingCopy& copy,
              const StatedIntegrity* check) noexcept {
    try {
        const int free = destinationTest(source, destination);
        if (free != kCopied) return free;
        dos::EntryStatus opened;
        const dos::Handle in = dos::open(source, dos::Access::Read, dos::Links::Refuse, opened);
        if (in == dos::kNoHandle) return kCannotCopy;
        return copyOpened(in, opened, destination, copy, check);
    } catch (...) {
        abandonCopy(copy);
        return kCannotCopy;
    }
}

int finishCopy(PendingCopy& copy) noexcept {
    // The real name, never replacing: a file that arrived there since the
    // test (a second run, or any file the directory's listing did not know
    // of) keeps its place, and ours goes.
    int code = kCannotCopy;
    if (copy.partial.empty()) {
        const int linked = dos::linkUnnamed(copy.handle, copy.destination.c_str());
        code = linked == 0 ? kCopied : linked == 1 ? takenBy(copy) : kCannotCopy;
    } else if (dos::rename(copy.partial.c_str(), copy.destination.c_str()) == 0) {
        code = kCopied;
    } else {
        dos::remove(copy.partial.c_str());
        code = dos::exists(copy.destination.c_str()) ? takenBy(copy) : kCannotCopy;
    }
    dos::close(copy.handle);
    copy.handle = dos::kNoHandle;
    return code;
}

void abandonCopy(PendingCopy& copy) noexcept {
    if (copy.handle == dos::kNoHandle) return;
    dos::close(copy.handle);
    copy.handle = dos::kNoHandle;
    if (!copy.partial.empty()) dos::remove(copy.partial.c_str());
}

void placeReceivedFile(ReceivedFile& received) noexcept {
    struct Closing {
        ReceivedFile& file;
        ~Closing() {
            if (file.handle != dos::kNoHandle) dos::close(file.handle);
            file.handle = dos::kNoHandle;
        }
    } closing{received};
    try {
        RunState& state = runState();
        const config::Record& configuration = config::record();
        const std::string inbound = inboundPath();
        const std::string destination =
            std::string(config::fieldText(configuration.destinationDirectory)) + state.fileName;

        Placement placement;
        errno = 0;
        int code = destinationTest(inbound.c_str(), destination.c_str());
        if (code == kCopied && received.handle == dos::kNoHandle) {
            errno = received.error;
            code = kCannotCopy;
        } else if (code == kCopied) {
            const dos::Handle in = received.handle;
            received.handle = dos::kNoHandle;  // copyOpened closes it
            code = copyOpened(in, received.status, destination.c_str(), placement.copy,
                              state.checkCrc ? &state.stated : nullptr);
        }
        const int reason = errno;
        if (received.handle != dos::kNoHandle) {
            dos::close(received.handle);  // before its file is deleted or renamed
            received.handle = dos::kNoHandle;
        }
        if (code == kDuplicate) {
            treatDuplicate(inbound, state.ticPath);
            return;
        }
        if (code == kWrongSize || code == kWrongCrc) {
            treatFailedCheck(code, placement.copy.size, placement.copy.crc);
            return;
        }
        // Same file, or a failed copy: everything stays for the next run.
        // A failed copy is told (a full disk, a destination directory that
        // is not there): a run that places nothing must not look like one
        // that had nothing to do.
        // So is a destination that is the received file itself (the
        // destination directory is the inbound one): it stays, unlisted.
        if (code == kCannotCopy || code == kShortWrite || code == kSameFile)
            tellFailedCopy(state.ticName, state.fileName, destination, code, code == kSameFile ? 0 : reason);
        if (code != kCopied) return;
        // The archive passed the check: now its archiver may see it.
        if (state.tic.archiveDescriptionWaiting) describeFromArchive();

        placement.fileName = state.fileName;
        placement.inbound = inbound;
        placement.ticPath = state.ticPath;
        placement.ticName = state.ticName;
        try {
            placement.entry = buildListEntry(placement.copy.size);
            groupBytes() += placement.copy.size;
            placement.ticFile = state.ticFile;
            placement.ticVersion = state.ticVersion;
            state.ticFile = dos::kNoHandle;
            group().push_back(std::move(placement));
        } catch (...) {
            if (placement.ticFile != dos::kNoHandle) state.ticFile = placement.ticFile;
            abandonCopy(placement.copy);
            return;
        }
        if (group().size() >= groupFiles() || groupBytes() >= kGroupBytes) settlePlacements();
    } catch (...) {
    }
}

std::size_t groupFiles() noexcept {
    // The limit of open files is raised (once) as far as a full group
    // needs, where the host allows; below that, groups are smaller, so a
    // low limit never leaves files unplaced for want of a handle.
    static const std::size_t files = [] {
        const std::size_t room = openFileRoom(2 * kGroupFiles + kOwnOpenFiles);
        return room >= kOwnOpenFiles + 2 ? std::min(kGroupFiles, (room - kOwnOpenFiles) / 2) : std::size_t{1};
    }();
    return files;
}

void settleBeforeChild() noexcept {
    if (group().size() >= kGroupFilesBeforeChild) settlePlacements();
}

bool placementPending(const char* fileName) noexcept {
    for (const Placement& placement : group())
        if (placement.fileName == fileName) return true;
    return false;
}

void settlePlacements() noexcept {
    std::vector<Placement>& placements = group();
    if (placements.empty()) return;
    try {
        // Once a group's entries could not be written, later copies are
        // thrown away: their files stay for the next run, untouched.
        if (runState().listFailed) {
            for (Placement& placement : placements) abandonCopy(placement.copy);
        } else {
            settleGroup(placements);
        }
    } catch (...) {
        for (Placement& placement : placements) abandonCopy(placement.copy);
    }
    for (Placement& placement : placements) release(placement);
    placements.clear();
    groupBytes() = 0;
}

void useUnnamedCopies(bool on) noexcept { unnamedCopies() = on; }

void removeLeftoverCopies() noexcept {
    try {
        const std::string directory(config::fieldText(config::record().destinationDirectory));
        const std::string pattern = directory + std::string(kPartialPrefix) + "*";
        dos::FindData found;
        for (int more = dos::findFirst(pattern.c_str(), dos::kAttrArchive | dos::kAttrHidden, found); more == 0;
             more = dos::findNext(found)) {
            if (!found.name.starts_with(kPartialPrefix) || !isAddressableEntryName(found.name)) continue;
            const std::string path = directory + found.name;
            const dos::Handle file = dos::open(path.c_str(), dos::Access::Read, dos::Links::Refuse);
            // Never the list itself under such a name: it is nobody's copy.
            const bool leftover = isLeftover(file) && !sameOpenFile(file, runState().newFilesList);
            if (file != dos::kNoHandle) dos::close(file);
            if (leftover) dos::remove(path.c_str());
        }
    } catch (...) {
    }
}

}  // namespace processor
