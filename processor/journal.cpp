#include "processor/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "config/config.h"
#include "dos/ascii.h"
#include "dos/escape.h"
#include "dos/find.h"
#include "processor/echo_steps.h"
#include "processor/file_name.h"
#include "processor/host_files.h"
#include "processor/log_texts.h"
#include "processor/run_state.h"
#include "processor/settings.h"
#include "ui/kit.h"

namespace processor {
namespace {

constexpr std::string_view kHeader = "KORVELD JOURNAL 3\n";
constexpr std::string_view kHeaderVersion2 = "KORVELD JOURNAL 2\n";
constexpr std::string_view kHeaderVersion1 = "KORVELD JOURNAL 1\n";
constexpr std::string_view kHeaderVersion4 = "KORVELD JOURNAL 4\n";
constexpr std::string_view kHeaderStart = "KORVELD JOURNAL ";

std::string formatVersion(const FileVersion& version) {
    if (!version.known()) return "unknown";
    return std::to_string(version.identity.device) + " " + std::to_string(version.identity.inode) + " " +
           std::to_string(version.size) + " " + std::to_string(version.seconds) + " " +
           std::to_string(version.nanoseconds);
}

// Reads "<word> <version>" from a line.
bool parseVersion(const std::string& line, std::string_view word, FileVersion& version) {
    if (!line.starts_with(word) || line.size() <= word.size() || line[word.size()] != ' ') return false;
    const std::string rest = line.substr(word.size() + 1);
    version = FileVersion{};
    if (rest == "unknown") return true;
    unsigned long long device = 0, inode = 0;
    long long size = 0, seconds = 0;
    long nanoseconds = 0;
    int used = 0;
    if (std::sscanf(rest.c_str(), "%llu %llu %lld %lld %ld%n", &device, &inode, &size, &seconds, &nanoseconds,
                    &used) != 5 ||
        static_cast<std::size_t>(used) != rest.size() || size < 0 || nanoseconds < 0 || nanoseconds > 999999999)
        return false;
    version.identity = {device, inode};
    version.size = size;
    version.seconds = seconds;
    version.nanoseconds = nanoseconds;
    // What is written back must read the same: only the canonical spelling.
    return formatVersion(version) == rest;
}

void addField(std::string& text, const std::string& field) {
    text += std::to_string(field.size());
    text += ':';
    text += field;
    text += '\n';
}

// Reads "<length>:<bytes>\n" at `at`.
bool takeField(const std::string& text, std::size_t& at, std::string& field) {
    const std::size_t colon = text.find(':', at);
    if (colon == std::string::npos || colon == at || colon - at > 12) return false;
    unsigned long long length = 0;
    for (std::size_t i = at; i < colon; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        length = length * 10 + static_cast<unsigned>(text[i] - '0');
    }
    if (length > text.size() || colon + 1 + length + 1 > text.size()) return false;
    field.assign(text, colon + 1, length);
    at = colon + 1 + length;
    if (text[at] != '\n') return false;
    ++at;
    return true;
}

// Reads one "\n"-ended line at `at`.
bool takeLine(const std::string& text, std::size_t& at, std::string& line) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    line.assign(text, at, end - at);
    at = end + 1;
    return true;
}

// A number line "<word> <n>" in its one spelling.
bool takeCount(const std::string& text, std::size_t& at, std::string_view word, unsigned long max,
               unsigned long& count) {
    std::string line;
    if (!takeLine(text, at, line) || !line.starts_with(word) || line.size() <= word.size() + 1 ||
        line[word.size()] != ' ')
        return false;
    const std::string digits = line.substr(word.size() + 1);
    if (digits.size() > 6 || (digits.size() > 1 && digits[0] == '0')) return false;
    count = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        count = count * 10 + static_cast<unsigned long>(c - '0');
    }
    return count <= max;
}

// The listing and replaced files of a version 3 journal's file.
bool parseEchoPart(const std::string& text, std::size_t& at, JournalFile& file) {
    unsigned long format = 0, count = 0;
    if (!takeCount(text, at, "listing", 2, format) || !takeField(text, at, file.listingName) ||
        !takeField(text, at, file.listingLines) || !takeCount(text, at, "replaced", 100000, count))
        return false;
    file.listing = static_cast<ListingFormat>(format);
    std::string line;
    for (unsigned long i = 0; i < count; ++i) {
        ReplacedFile old;
        if (!takeLine(text, at, line) || !parseVersion(line, "old", old.version) || !takeField(text, at, old.path))
            return false;
        file.replaced.push_back(std::move(old));
    }
    return true;
}

std::string ticDirectory(const Run& run) { return std::string(config::fieldText(run.record.ticDirectory)); }

std::string nextJournalName(Run& run, bool echo) {
    return std::string(echo ? kEchoJournalPrefix : kJournalPrefix) + std::to_string(dos::processIdentity()) + "-" +
           std::to_string(++run.journalNames);
}

// Reads a whole small file.
bool readAll(dos::Handle handle, std::string& text) {
    text.clear();
    char block[8192];
    for (;;) {
        const long got = dos::read(handle, block, sizeof block);
        if (got < 0) return false;
        if (got == 0) return true;
        text.append(block, static_cast<std::size_t>(got));
    }
}

// Writes a dead run's entries where they belong: nothing when they are in
// the list at the journal's offset already; at the offset when what stands
// there is what a cut left of them (the list ends there, or inside them; or
// each byte there is theirs or a NUL: a size that reached the disk without
// its data); else, when other entries have been appended since, at the end,
// so that nothing of those is written over.
HostResult restoreEntries(Run& run, long long offset, const std::string& text) {
    const dos::Handle list = run.list.handle;
    if (list == dos::kNoHandle) return {HostOutcome::CannotRead, EBADF};
    errno = 0;
    const long long end = dos::seek(list, 0, dos::Seek::End);
    if (end < 0) return {HostOutcome::CannotRead, errno};
    if (offset > end) return writeEntriesAt(run, end, text);
    std::string there(static_cast<std::size_t>(std::min<long long>(end - offset, static_cast<long long>(text.size()))),
                      '\0');
    if (dos::seek(list, offset, dos::Seek::Set) < 0) return {HostOutcome::CannotRead, errno};
    if (!there.empty() && dos::read(list, there.data(), there.size()) != static_cast<long>(there.size()))
        return {HostOutcome::CannotRead, errno};
    if (there == text) return {};
    bool leftOfOurs = true;
    for (std::size_t i = 0; i < there.size() && leftOfOurs; ++i) leftOfOurs = there[i] == text[i] || there[i] == '\0';
    return writeEntriesAt(run, leftOfOurs ? offset : end, text);
}

// The directory part of a DOS path, as commitDirectory takes it.
std::string directoryOf(const std::string& path) {
    const std::size_t last = path.find_last_of("\\/:");
    return last == std::string::npos ? std::string(".") : path.substr(0, last + 1);
}

// Commits each directory once; false (told) when one could not be.
bool commitDirectories(Run& run, const std::vector<std::string>& paths, const char* what) {
    std::vector<std::string> done;
    bool all = true;
    for (const std::string& path : paths) {
        if (std::find(done.begin(), done.end(), path) != done.end()) continue;
        done.push_back(path);
        if (const HostResult committed = commitDirectoryEntries(path.c_str()); !committed.done()) {
            run.tellHostFailure(hostFailureText(log::formatted(log::kCannotCommitThe, what), path, committed.reason,
                                                log::kJournalStays));
            all = false;
        }
    }
    return all;
}

// Whether the name of a journaled copy leads to it.
enum class CopyFound { Ours, Absent, Unknown };

CopyFound findCopy(const JournalFile& file) {
    dos::EntryStatus entry;
    errno = 0;
    if (dos::entryStatus(file.destination.c_str(), entry) != 0)
        return errno == ENOENT || errno == ENOTDIR ? CopyFound::Absent : CopyFound::Unknown;
    if (!entry.ordinary) return CopyFound::Unknown;
    const FileVersion there = versionOf(entry);
    if (there.identity == file.identity) return CopyFound::Ours;
    // Another device number: the very inode with the size and time the copy
    // was committed with (a copy takes its source's size and time, so a
    // journal without the copy's own version has them from the inbound
    // file's).
    const FileVersion& recorded = file.copyVersion.known() ? file.copyVersion : file.inboundVersion;
    if (recorded.known() && there.identity.inode == file.identity.inode && there.size == recorded.size &&
        there.seconds == recorded.seconds && there.nanoseconds == recorded.nanoseconds)
        return CopyFound::Ours;
    // A same-name replacement that never took the name: the file there is
    // still the one the copy was to replace, as recorded.
    for (const ReplacedFile& old : file.replaced)
        if (dos::equalFolded(old.path, file.destination) && old.version.known() &&
            there.identity.inode == old.version.identity.inode && there.size == old.version.size &&
            there.seconds == old.version.seconds && there.nanoseconds == old.version.nanoseconds)
            return CopyFound::Absent;
    return CopyFound::Unknown;
}

// Says that a journaled copy cannot be recognised, and holds its TIC file.
void tellUnrecognised(Run& run, const JournalFile& file) {
    run.heldTicFiles.push_back(file.ticPath);
    run.tellHostFailure(log::formatted(log::kUnrecognisedCopy, dos::escapeControls(file.destination).c_str(),
                                        dos::escapeControls(file.ticPath).c_str()));
}

// True when a journaled file names what a run of this configuration would
// have written there: one of the run's destination directories and the
// inbound directory followed by one plain file name, the TIC directory
// followed by an entry name. A journal is a file in the TIC directory, where
// files from outside arrive; one that names anything else is not acted on.
bool withinConfiguration(const Run& run, const JournalFile& file) {
    const config::Record& configuration = run.record;
    const std::string inbound(config::fieldText(configuration.inboundDirectory));
    const std::string tic(config::fieldText(configuration.ticDirectory));
    if (!file.ticPath.starts_with(tic) || !isAddressableEntryName(std::string_view(file.ticPath).substr(tic.size())))
        return false;
    const auto named = [&](std::string_view name) {
        return isPlainFileName(name) && file.inbound == inbound + std::string(name);
    };
    for (const auto& destination : run.destinations) {
        const std::string& directory = destination->directory();
        if (file.destination.starts_with(directory) &&
            named(std::string_view(file.destination).substr(directory.size())))
            return true;
    }
    // A directory that unknown_areas = "create" made below areas_root: one
    // component of an area's safe name, then the file's.
    const Settings& settings = run.settings;
    if (settings.unknownAreas != UnknownAreas::Create || settings.areasRoot.empty() ||
        !file.destination.starts_with(settings.areasRoot))
        return false;
    const std::string_view rest = std::string_view(file.destination).substr(settings.areasRoot.size());
    const std::size_t cut = rest.find(settings.areasRoot.back());
    if (cut == std::string_view::npos || cut == 0) return false;
    const std::string_view area = rest.substr(0, cut);
    return areaDirectoryName(area) == area && named(rest.substr(cut + 1));
}

// Completes one journal of a run that died; false when its entries could
// not be written (the journal then stays for the next run). `stays`: it
// was finished as far as it can be, but must stay (told).
bool complete(Run& run, const Journal& journal, bool& stays) {
    std::string text;
    std::vector<const JournalFile*> placed;
    for (const JournalFile& file : journal.files) {
        if (!withinConfiguration(run, file)) continue;
        const CopyFound found = findCopy(file);
        if (found == CopyFound::Ours) {
            text += file.entry;
            placed.push_back(&file);
        } else if (found == CopyFound::Unknown) {
            tellUnrecognised(run, file);
            stays = true;
        }
    }
    if (!placed.empty() && !commitDestinations(run, placed)) return false;
    if (!text.empty() && !restoreEntries(run, journal.offset, text).done()) return false;
    // The listings and the replaced files, as the run that died would have
    // done them: a listing that cannot be written keeps the journal.
    if (journal.version >= 4) {
        if (const HostResult rewritten = rewriteListings(placed, run.listingNames()); !rewritten.done()) {
            run.list.error = rewritten.reason;
            return false;
        }
        if (!removeReplacedFiles(run, placed)) stays = true;
    }
    // Only the very files recorded: a new TIC file or a re-sent file that
    // came under a journaled name since is not ours to delete.
    if (!deleteRecordedFiles(run, placed)) stays = true;
    return true;
}

}  // namespace

bool needsEchoJournal(const Journal& journal) noexcept {
    for (const JournalFile& file : journal.files)
        if (file.listing != ListingFormat::None || !file.replaced.empty()) return true;
    return false;
}

bool laterJournal(const std::string& text) noexcept {
    if (!text.starts_with(kHeaderStart)) return false;
    int version = 0;
    std::size_t at = kHeaderStart.size();
    if (at >= text.size() || text[at] < '1' || text[at] > '9') return false;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && version < 100000)
        version = version * 10 + (text[at++] - '0');
    return at < text.size() && text[at] == '\n' && version > 4;
}

namespace {

// About the size of a journal's text, a little above: its room is taken
// at once, not doubled while it grows (a group's journal holds thousands of
// records, and each doubling held the old text and the new at once).
std::size_t journalSize(const Journal& journal) noexcept {
    // A record's numbers: its identity, three versions, the lengths.
    constexpr std::size_t kNumbers = 320;
    std::size_t size = 64;
    for (const JournalFile& file : journal.files) {
        size += kNumbers + file.destination.size() + file.inbound.size() + file.ticPath.size() + file.entry.size();
        if (journal.version < 4) continue;
        size += file.listingName.size() + file.listingLines.size();
        for (const ReplacedFile& old : file.replaced) size += kNumbers + old.path.size();
    }
    return size;
}

}  // namespace

std::string formatJournal(const Journal& journal) {
    const bool echo = journal.version >= 4;
    std::string text;
    text.reserve(journalSize(journal));
    text += echo ? kHeaderVersion4 : kHeader;
    text += "offset " + std::to_string(journal.offset) + "\n";
    for (const JournalFile& file : journal.files) {
        text += "file " + std::to_string(file.identity.device) + " " + std::to_string(file.identity.inode) + " " +
                (file.deleteInbound ? "1" : "0") + " " + (file.deleteTic ? "1" : "0") + "\n";
        text += "inbound " + formatVersion(file.inboundVersion) + "\n";
        text += "tic " + formatVersion(file.ticVersion) + "\n";
        text += "copy " + formatVersion(file.copyVersion) + "\n";
        addField(text, file.destination);
        addField(text, file.inbound);
        addField(text, file.ticPath);
        addField(text, file.entry);
        if (!echo) continue;
        text += "listing " + std::to_string(static_cast<int>(file.listing)) + "\n";
        addField(text, file.listingName);
        addField(text, file.listingLines);
        text += "replaced " + std::to_string(file.replaced.size()) + "\n";
        for (const ReplacedFile& old : file.replaced) {
            text += "old " + formatVersion(old.version) + "\n";
            addField(text, old.path);
        }
    }
    text += "end\n";
    return text;
}

bool parseJournal(const std::string& text, Journal& journal) {
    journal = Journal{};
    const bool version1 = text.starts_with(kHeaderVersion1);
    const bool version2 = text.starts_with(kHeaderVersion2);
    const bool echo = text.starts_with(kHeaderVersion4);
    if (!version1 && !version2 && !echo && !text.starts_with(kHeader)) return false;
    journal.version = echo ? 4 : version1 ? 1 : version2 ? 2 : 3;
    std::size_t at = kHeader.size();
    std::string line;
    if (!takeLine(text, at, line) || std::sscanf(line.c_str(), "offset %lld", &journal.offset) != 1 ||
        journal.offset < 0)
        return false;
    for (;;) {
        if (!takeLine(text, at, line)) return false;
        if (line == "end") return at == text.size();
        JournalFile file;
        unsigned long long device = 0, inode = 0;
        int deleteInbound = 0, deleteTic = 0;
        if (std::sscanf(line.c_str(), "file %llu %llu %d %d", &device, &inode, &deleteInbound, &deleteTic) != 4)
            return false;
        file.identity = {device, inode};
        file.deleteInbound = deleteInbound != 0;
        file.deleteTic = deleteTic != 0;
        if (!version1 && (!takeLine(text, at, line) || !parseVersion(line, "inbound", file.inboundVersion) ||
                          !takeLine(text, at, line) || !parseVersion(line, "tic", file.ticVersion)))
            return false;
        if (!version1 && !version2 && (!takeLine(text, at, line) || !parseVersion(line, "copy", file.copyVersion)))
            return false;
        if (!takeField(text, at, file.destination) || !takeField(text, at, file.inbound) ||
            !takeField(text, at, file.ticPath) || !takeField(text, at, file.entry))
            return false;
        if (echo && !parseEchoPart(text, at, file)) return false;
        journal.files.push_back(std::move(file));
    }
}

HostResult writeJournal(Run& run, const Journal& journal, std::string& path, dos::Handle& handle) noexcept {
    handle = dos::kNoHandle;
    try {
        const std::string directory = ticDirectory(run);
        path = directory + nextJournalName(run, journal.version >= 4);
        const std::string text = formatJournal(journal);
        errno = 0;
        const dos::Handle written = dos::createNew(path.c_str());
        if (written == dos::kNoHandle) return {HostOutcome::CannotCreate, errno};
        holdPartial(written);
        HostResult result;
        errno = 0;
        if (dos::write(written, text.data(), text.size()) != static_cast<long>(text.size()))
            result = {HostOutcome::CannotWrite, errno};  // 0: cut short, the disk full
        else if (dos::commit(written) != 0)
            result = {HostOutcome::CannotCommit, errno};
        else if (dos::commitDirectory(directory.empty() ? "." : directory.c_str()) != 0)
            result = {HostOutcome::CannotCommitDirectory, errno};
        if (!result.done()) {
            removeJournal(run, written, path);
            return result;
        }
        handle = written;
        return {};
    } catch (const std::bad_alloc&) {  // the group is settled under no journal: it waits, as after a full disk
        return {HostOutcome::CannotWrite, ENOMEM};
    }
}

HostResult removeJournal(Run& run, dos::Handle handle, const std::string& path) noexcept {
    const HostResult removed = removeFile(path.c_str());
    if (handle != dos::kNoHandle) dos::close(handle);
    if (!removed.done()) {
        try {
            run.tellHostFailure(
                hostFailureText(log::kCannotRemoveJournal, path, removed.reason, log::kJournalFinishedAgain));
        } catch (const std::bad_alloc&) {  // the next run finishes it again all the same
        }
    }
    return removed;
}

bool commitDestinations(Run& run, const std::vector<const JournalFile*>& files) noexcept {
    try {
        std::vector<std::string> directories;
        for (const JournalFile* file : files) directories.push_back(directoryOf(file->destination));
        return commitDirectories(run, directories, log::kDestinationDirectory);
    } catch (const std::bad_alloc&) {  // not known to be committed: the journal stays
        return false;
    }
}

bool deleteRecordedFiles(Run& run, const std::vector<const JournalFile*>& files) noexcept {
    try {
        bool all = true;
        std::vector<std::string> directories;
        const auto remove = [&](const std::string& path, const FileVersion& version, const char* what) {
            const HostResult removed = removeIfSame(path.c_str(), version);
            if (removed.done()) directories.push_back(directoryOf(path));
            if (removed.failed()) {
                run.tellHostFailure(hostFailureText(log::formatted(log::kCannotDelete, what), path, removed.reason,
                                                    log::kJournalStays));
                all = false;
            }
        };
        for (const JournalFile* file : files) {
            ui::followResize();
            if (file->deleteInbound) remove(file->inbound, file->inboundVersion, log::kInboundFile);
            if (file->deleteTic) remove(file->ticPath, file->ticVersion, log::kTicFile);
        }
        // The deletions on stable storage before the journal goes: a cut
        // must never keep its removal and lose one of them.
        return commitDirectories(run, directories, log::kDirectory) && all;
    } catch (const std::bad_alloc&) {  // not known to be deleted and committed: the journal stays
        return false;
    }
}

HostResult writeEntriesAt(Run& run, long long offset, const std::string& text) noexcept {
    const dos::Handle list = run.list.handle;
    if (list == dos::kNoHandle) return {HostOutcome::CannotWrite, EBADF};
    // Never past the end: a list cut shorter since gets the entries appended.
    errno = 0;
    const long long end = dos::seek(list, 0, dos::Seek::End);
    if (end < 0) return {HostOutcome::CannotRead, errno};
    if (dos::seek(list, offset <= end ? offset : end, dos::Seek::Set) < 0) return {HostOutcome::CannotRead, errno};
    errno = 0;
    HostResult result;
    if (dos::write(list, text.data(), text.size()) != static_cast<long>(text.size()))
        result = {HostOutcome::CannotWrite, errno ? errno : ENOSPC};  // a short write: the disk full
    else if (dos::commit(list) != 0)
        result = {HostOutcome::CannotCommit, errno ? errno : ENOSPC};
    // What the run's end says of the list.
    if (!result.done()) run.list.error = result.reason;
    return result;
}

namespace {

// Calls `each` with the path of every journal in the TIC directory.
template <typename Each>
void forEachJournal(const Run& run, Each each) {
    const std::string directory = ticDirectory(run);
    // Both names: ".%korveld-journal-" and ".%korveld-echojournal-".
    const std::string pattern = directory + ".%korveld-*";
    dos::FindData found;
    for (int more = dos::findFirst(pattern.c_str(), dos::kAttrArchive | dos::kAttrHidden, found); more == 0;
         more = dos::findNext(found)) {
        if (!(found.name.starts_with(kJournalPrefix) || found.name.starts_with(kEchoJournalPrefix)) ||
            !isAddressableEntryName(found.name))
            continue;
        if (!each(directory + found.name)) return;
    }
}

}  // namespace

bool journalsPending(const Run& run) noexcept {
    try {
        bool pending = false;
        forEachJournal(run, [&](const std::string&) {
            pending = true;
            return false;
        });
        return pending;
    } catch (const std::bad_alloc&) {  // not known: the recovery then looks again
        return true;
    }
}

namespace {

// A dead run's journal, open and held under its lock while it is finished;
// closed on every way out, a failed allocation's too.
class OpenJournal {
public:
    explicit OpenJournal(dos::Handle handle) noexcept : handle_(handle) {}
    OpenJournal(const OpenJournal&) = delete;
    OpenJournal& operator=(const OpenJournal&) = delete;
    ~OpenJournal() {
        if (handle_ != dos::kNoHandle) dos::close(handle_);
    }
    dos::Handle handle() const noexcept { return handle_; }
    // The handle for removeJournal, which closes it.
    dos::Handle release() noexcept { return std::exchange(handle_, dos::kNoHandle); }

private:
    dos::Handle handle_;
};

}  // namespace

bool recoverJournals(Run& run) noexcept {
    try {
        bool finished = true;
        forEachJournal(run, [&](const std::string& path) {
            OpenJournal open(dos::open(path.c_str(), dos::Access::Read, dos::Links::Refuse));
            const dos::Handle handle = open.handle();
            if (handle == dos::kNoHandle) return true;
            // A live run's (it holds its lock), or the list itself under a
            // journal's name (locking it below would wait on ourselves).
            if (!isLeftover(handle) || sameOpenFile(handle, run.list.handle)) return true;
            holdPartial(handle);
            std::string text;
            Journal journal;
            const bool read = readAll(handle, text);
            // A later run's journal: what it asks is not known here.
            if (read && laterJournal(text)) {
                run.list.error = EPROTO;
                finished = false;
                return true;
            }
            const bool whole = read && parseJournal(text, journal);
            const ListLock lock(run.list.handle);
            bool stays = false;
            if (!whole) {
                removeJournal(run, open.release(), path);
            } else if (!complete(run, journal, stays)) {
                finished = false;
            } else if (!stays) {
                removeJournal(run, open.release(), path);
            }
            return true;
        });
        return finished;
    } catch (const std::bad_alloc&) {  // not finished: the journal stays for the next run
        return false;
    }
}

}  // namespace processor
