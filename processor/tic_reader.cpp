#include "processor/tic_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "config/archive_kind.h"
#include "config/config.h"
#include "dos/ascii.h"
#include "dos/dos.h"
#include "dos/escape.h"
#include "dos/unnamed.h"
#include "processor/archive.h"
#include "processor/description.h"
#include "processor/directory_lock.h"
#include "processor/file_name.h"
#include "processor/host_files.h"
#include "processor/line_reader.h"
#include "processor/log_texts.h"
#include "processor/placement.h"
#include "processor/run_state.h"
#include "processor/screen.h"
#include "ui/kit.h"

namespace processor {
namespace {

constexpr const char* kArchiveDescriptionName = "FILE_ID.DIZ";

// True when `text` begins with `keyword`, ASCII letters without regard to case.
bool startsWithKeyword(const char* text, std::string_view keyword) noexcept {
    return dos::startsFolded(std::string_view(text, ::strnlen(text, keyword.size())), keyword);
}

// Copies a trimmed, upper-cased value into a field of `max` characters.
void takeValue(char* field, std::size_t max, char* value) noexcept {
    config::trimInPlace(value);
    dos::upperInPlace(value);
    std::size_t length = std::strlen(value);
    if (length > max) length = max;
    std::memcpy(field, value, length);
    field[length] = '\0';
    config::trimInPlace(field);  // a cut may leave a blank at the end
}

// Removes every "LDESC " from the value, starting the search afresh from the
// beginning after each removal, until none is left.
void removeLdescWords(char* value) noexcept {
    constexpr std::string_view kWord = "LDESC ";
    for (;;) {
        char* found = nullptr;
        for (char* at = value; *at; ++at) {
            if (startsWithKeyword(at, kWord)) {
                found = at;
                break;
            }
        }
        if (!found) return;
        std::memmove(found, found + kWord.size(), std::strlen(found + kWord.size()) + 1);
    }
}

std::string tempDescriptionPath(const Run& run) {
    return std::string(config::fieldText(run.record.tempDirectory)) + kArchiveDescriptionName;
}

// The largest FILE_ID.DIZ taken: a description holds at most 2449 bytes of
// text, so a bigger file is no description (an archive bomb, the wrong
// member) and is never read.
constexpr long long kLargestArchiveDescription = 64 * 1024;

// Takes FILE_ID.DIZ, left by the archiver in tempDirectory, as the
// description in place of what the TIC lines gave, but only when the
// extraction succeeded and gave a whole, non-empty text: an archiver that
// failed (a full disk cut the file short) or a file that is empty, too big
// or yields no line leaves the TIC description as it is, as when no
// FILE_ID.DIZ comes out. The file is deleted in every case.
void takeArchiveDescription(Run& run, bool extracted) {
    TicState& tic = run.tic;
    const std::string path = tempDescriptionPath(run);
    if (!extracted) {
        deleteTempDescription(run);
        return;
    }
    // The archive is outside input, and so is what it unpacks: a FILE_ID.DIZ
    // that is a link would make any file we can read (or an endless device)
    // the public description. Only an ordinary file is read.
    const dos::Handle file = dos::open(path.c_str(), dos::Access::Read, dos::Links::Refuse);
    if (file == dos::kNoHandle) {
        deleteTempDescription(run);  // when it is there, a link or another odd thing
        return;
    }
    const long long size = dos::length(file);
    if (size > 0 && size <= kLargestArchiveDescription) {
        char collected[kDescriptionSize] = {};
        bool full = false;
        LineReader reader;
        reader.attach(file, LongLines::InPieces);
        while (reader.readLine(tic.lineBuffer, sizeof tic.lineBuffer) >= 0)
            collectDescriptionInto(collected, sizeof collected, full, tic.lineBuffer, DescriptionMode::Append);
        if (collected[0] != '\0') {
            std::memcpy(tic.description, collected, sizeof tic.description);
            tic.descriptionFull = full;
            tic.flags.archiveDescriptionTaken = true;
        }
    }
    dos::close(file);
    deleteTempDescription(run);
}

// The FILE line: takes the file name and, when the received file is an
// archive of a kind with a configured command, its FILE_ID.DIZ.
void handleFileLine(Run& run, char* value) {
    TicState& tic = run.tic;
    tic.flags.archiveDescriptionWaiting = false;  // a later FILE line names another file
    config::trimInPlace(value);
    dos::upperInPlace(value);
    const std::size_t length = std::strlen(value);
    takeValue(tic.fileName, kFileNameMax, value);
    // A value that is too long or not a plain name is shown, but counts as a
    // file that is not there.
    tic.flags.fileNamed = length <= kFileNameMax && isPlainFileName(value);
    // Never in silence: why the value is refused goes with the TIC file's
    // outcome (the missing-file treatment) and is told at its end.
    tic.refusedName = tic.flags.fileNamed ? std::string() : refusedNameReason(value);
    // A copy of this name still waiting for its commit: settle it first, so
    // that this TIC file meets the files as the earlier one left them.
    if (tic.flags.fileNamed && run.group.pending(tic.fileName)) settlePlacements(run);
    // Only an archive kind with a command needs the first byte; without one
    // the end of the TIC file looks for the received file.
    if (run.archiveKindMask == 0 || !receivedFileThere(run)) return;

    tic.signatureByte = 0;
    const std::string inbound = inboundPath(run);
    const dos::Handle file = dos::open(inbound.c_str(), dos::Access::Read, dos::Links::Refuse);
    if (file != dos::kNoHandle) {
        unsigned char first = 0;
        if (dos::read(file, &first, 1) == 1) tic.signatureByte = first;
        dos::close(file);
    }
    const config::ArchiveKind* kind = config::archiveKindOfSignature(tic.signatureByte);
    if (kind == nullptr || (run.archiveKindMask & kind->bit) == 0) return;
    // With the check, the Size and Crc lines may still follow, and the
    // archive goes to its archiver only once its copy has passed; with
    // links, only once its sender has passed (sender.h).
    if (run.options.checkCrc || run.echoConfig.linksConfigured()) {
        tic.flags.archiveDescriptionWaiting = true;
        return;
    }
    describeFromArchive(run);
}

// True when a received file's path leads to one of the run's own files: the
// new-files list, the configuration or a TIC file. Many set-ups keep them in
// the inbound directory, and a FILE value naming one would have it copied
// out and deleted as if it had been received.
bool isOwnFile(Run& run, const FileIdentity& file) {
    const config::Record& configuration = run.record;
    // The list as it is open for writing, the configuration as the run
    // read it: both are the run's for its whole length.
    if (!run.configKnown) {
        run.configKnown = true;
        if (!followedIdentity(config::kFileName, run.configIdentity)) run.configIdentity = FileIdentity{};
    }
    if (isTheListFile(run, file) || (run.configIdentity != FileIdentity{} && file == run.configIdentity)) return true;
    // Without an open list (tests of the reader alone), by its name.
    if (run.list.handle == dos::kNoHandle) {
        FileIdentity list;
        const std::string name(config::fieldText(configuration.newFilesList));
        if (!name.empty() && followedIdentity(name.c_str(), list) && list == file) return true;
    }
    const std::size_t length = std::strlen(run.tic.fileName);
    if (length < 4 || !startsWithKeyword(run.tic.fileName + length - 4, ".TIC")) return false;
    const std::string tic = std::string(config::fieldText(configuration.ticDirectory)) + run.tic.fileName;
    FileIdentity ticFile;
    return pathIdentity(tic.c_str(), ticFile) && ticFile == file;
}

// True when the temporary directory's FILE_ID.DIZ is a received file or a
// placed one: the temporary directory is the inbound or the destination
// directory, and a file of that name came or was placed there. It is then
// nobody's leftover, and the extraction (which removes an old FILE_ID.DIZ
// first, writes its own and removes it) would destroy it.
bool tempDescriptionIsSomeonesFile(const Run& run) {
    dos::EntryStatus temporary;
    if (dos::entryStatus(tempDescriptionPath(run).c_str(), temporary) != 0) return false;
    std::vector<std::string_view> directories{config::fieldText(run.record.inboundDirectory)};
    for (const auto& destination : run.destinations) directories.push_back(destination->directory());
    if (run.destinations.empty()) directories.push_back(config::fieldText(run.record.destinationDirectory));
    for (const std::string_view directory : directories) {
        const std::string path = std::string(directory) + kArchiveDescriptionName;
        dos::EntryStatus other;
        if (dos::entryStatus(path.c_str(), other) == 0 && other.device == temporary.device &&
            other.inode == temporary.inode)
            return true;
    }
    return false;
}

}  // namespace

void describeFromArchive(Run& run) {
    TicState& tic = run.tic;
    tic.flags.archiveDescriptionWaiting = false;
    settleBeforeChild(run);
    // The temporary directory is ours alone from the removal of an old
    // FILE_ID.DIZ to the removal of this one: another run's extraction there
    // would hand us its description. Without the lock the TIC lines keep it.
    DirectoryLock& temporary = run.tempDirectoryLock;
    const std::string tempDirectory(config::fieldText(run.record.tempDirectory));
    if (temporary.acquire(tempDirectory, 0) != 0) {
        // Another run's extraction: the wait is shown before it starts.
        run.screen.showActivityNote(
            log::formatted(log::kWaitingForExtraction, dos::escapeControls(tempDirectory).c_str()));
        ui::refreshScreen();
        if (temporary.acquire(tempDirectory, kTempDirectoryWaitSeconds) != 0) return;
    }
    struct Release {
        DirectoryLock& lock;
        ~Release() { lock.release(); }
    } release{temporary};
    // A FILE_ID.DIZ that was received or placed there is left alone; the
    // TIC lines keep the description.
    if (tempDescriptionIsSomeonesFile(run)) {
        const char* why = log::kTempDescriptionTaken;
        run.screen.showActivityNote(std::string("No description taken: ") + why);
        if (!ui::kitInteractive())
            std::fprintf(stderr, log::kNoDescription, dos::escapeControls(tic.name).c_str(),
                         dos::escapeControls(tic.fileName).c_str(), why);
        return;
    }
    // The extraction removes an earlier archive's FILE_ID.DIZ first, so that
    // it is never taken for this one.
    const bool extracted = extractArchiveDescription(run);
    takeArchiveDescription(run, extracted);
}

void deleteTempDescription(const Run& run) { dos::remove(tempDescriptionPath(run).c_str()); }

std::string inboundPath(const Run& run) {
    return std::string(config::fieldText(run.record.inboundDirectory)) + run.tic.fileName;
}

bool receivedFileThere(Run& run) {
    if (!run.tic.flags.fileNamed) return false;
    const std::string path = inboundPath(run);
    dos::EntryStatus entry;
    if (dos::entryStatus(path.c_str(), entry) != 0 || !entry.ordinary) return false;
    return !isOwnFile(run, FileIdentity{entry.device, entry.inode});
}

ReceivedFile openReceivedFile(Run& run) {
    ReceivedFile received;
    if (!run.tic.flags.fileNamed) return received;
    const std::string path = inboundPath(run);
    received.handle = dos::open(path.c_str(), dos::Access::Read, dos::Links::Refuse, received.status);
    if (received.handle == dos::kNoHandle) {
        // Not there, or not an ordinary file (a directory, pipe, device or
        // link): missing. Any other failure (no permission, no handle left)
        // is a file that is there and cannot be read now.
        received.error = errno;
        received.there = received.error != ENOENT && received.error != ENOTDIR && received.error != EISDIR &&
                         received.error != dos::kErrorNotOrdinaryFile;
        return received;
    }
    received.there = true;
    if (isOwnFile(run, FileIdentity{received.status.device, received.status.inode})) {
        dos::close(received.handle);
        received = ReceivedFile{};
    }
    return received;
}

void readTicLine(Run& run) {
    TicState& tic = run.tic;
    char* line = tic.lineBuffer;
    if (tic.reader.readLine(line, sizeof tic.lineBuffer) < 0) {
        tic.flags.endOfTicFile = true;
        return;
    }
    if (startsWithKeyword(line, "AREA ")) {
        char* value = line + 5;
        takeValue(tic.areaName, kAreaNameMax, value);
        // Only a settings file's areas match the whole value.
        if (run.settings.present) tic.area = value;  // trimmed and upper-cased by takeValue
        tic.flags.areaSeen = true;
    } else if (startsWithKeyword(line, "DESC ")) {
        if (tic.flags.archiveDescriptionTaken || tic.flags.longDescriptionSeen) return;
        collectDescription(tic, line + 5, DescriptionMode::Replace);
    } else if (startsWithKeyword(line, "FILE ")) {
        handleFileLine(run, line + 5);
    } else if (startsWithKeyword(line, "LDESC ")) {
        if (tic.flags.archiveDescriptionTaken) return;
        if (!tic.flags.longDescriptionSeen) tic.clearDescription();
        char* value = line + 6;
        removeLdescWords(value);
        collectDescription(tic, value, DescriptionMode::Append);
        tic.flags.longDescriptionSeen = true;
    } else if (run.options.checkCrc && startsWithKeyword(line, "SIZE ")) {
        takeStatedSize(tic.stated, line + 5);
    } else if (run.options.checkCrc && startsWithKeyword(line, "CRC ")) {
        takeStatedCrc(tic.stated, line + 4);
    } else {
        readEchoLine(tic.echo, line);
    }
}

}  // namespace processor
