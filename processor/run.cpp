#include "processor/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "config/archive_kind.h"
#include "config/config.h"
#include "dos/directory.h"
#include "dos/dos.h"
#include "dos/escape.h"
#include "dos/find.h"
#include "dos/host_files.h"
#include "dos/path.h"
#include "processor/areas.h"
#include "processor/check.h"
#include "processor/directory_lock.h"
#include "processor/file_name.h"
#include "processor/host_files.h"
#include "processor/host_problem.h"
#include "processor/journal.h"
#include "processor/list_writer.h"
#include "processor/log_texts.h"
#include "processor/options.h"
#include "processor/placement.h"
#include "processor/run_state.h"
#include "processor/screen.h"
#include "processor/sender.h"
#include "processor/summary.h"
#include "processor/tic_reader.h"
#include "ui/kit.h"

namespace processor {
namespace {

constexpr unsigned kTicSearchAttributes = dos::kAttrArchive;  // ordinary files only

// An allocation failed: set by the new handler, which cannot reach the run.
bool allocationFailed = false;

// Trims the four archiver commands in place and notes the kinds that have one.
void prepareArchiverCommands(Run& run) {
    run.archiveKindMask = 0;
    for (const config::ArchiveKind& kind : config::kArchiveKinds) {
        if (config::trimField(run.record.*kind.command, config::kCommandSize) > 0) run.archiveKindMask |= kind.bit;
    }
}

// COMSPEC; without it the ticcmd installed beside ticproc (in the folder of
// its program file), where there is one; else COMMAND.COM, which DOS looked
// for in the current directory.
std::string chooseCommandInterpreter() {
    if (const char* comspec = dos::getEnvironment("COMSPEC")) return comspec;
    const std::string self = dos::programPath();
    const std::size_t slash = self.rfind('/');
    if (slash != std::string::npos) {
        const std::string beside = self.substr(0, slash + 1) + "ticcmd";
        if (dos::isExecutable(beside.c_str())) return beside;
    }
    return "COMMAND.COM";
}

// The TIC files of the run are taken up as the directory search gives them,
// while it reads the directory: nothing holds all of their names. Up to a
// group's worth (one commit of the disk covers them all) they come in the
// directory's own order, as DOS's find next gives them. More come in the
// order of their inode numbers, a window of names per pass over the
// directory (dos::DiskOrderSearch): the TIC and received files that a group
// deletes then lie side by side in the inode table (each pair was made one
// after the other), and the group's commit writes a few of its blocks once.
// In the directory's own (hashed) order a large directory's files lie all
// over the table, and each commit wrote most of it again. Names that cannot
// be addressed as DOS paths inside the TIC directory are passed over (they
// are neither counted nor touched).
//
// The progress line's total: a pass of its own over the directory that
// counts and keeps no name.
std::int32_t countTicFiles(const std::string& pattern) {
    dos::NameSearch search;
    if (search.start(pattern.c_str(), kTicSearchAttributes) != 0) return 0;
    std::int32_t count = 0;
    for (std::string name; search.next(name);)
        if (isAddressableEntryName(name)) ++count;
    return count;
}

// The search of a run's TIC files, in one of the two orders above.
class TicSearch {
public:
    explicit TicSearch(bool diskOrder) noexcept : diskOrder_(diskOrder) {}
    int start(const char* pattern) {
        return diskOrder_ ? byInode_.start(pattern, kTicSearchAttributes)
                          : search_.start(pattern, kTicSearchAttributes);
    }
    bool next(std::string& name) { return diskOrder_ ? byInode_.next(name) : search_.next(name); }

private:
    bool diskOrder_;
    dos::NameSearch search_;
    dos::DiskOrderSearch byInode_;
};

// The missing-file treatment: the TIC file goes to .FIL when so configured.
// A FILE value that the name rules refused is told, with why.
void treatMissingFile(Run& run) {
    std::string reason;
    if (!run.tic.refusedName.empty()) {
        reason = log::formatted(log::kRefusedName, dos::escapeControls(run.tic.fileName).c_str(),
                                run.tic.refusedName.c_str());
        run.screen.showActivityNote(reason);
        run.tell(log::formatted(log::kTicNote, dos::escapeControls(run.tic.name).c_str(), reason.c_str()));
    }
    if (run.record.renameTicWhenMissing) {
        std::string renamed = run.tic.path;
        renamed.replace(renamed.size() - 3, 3, "FIL");
        dos::rename(run.tic.path.c_str(), renamed.c_str());
    }
    run.settled(run.ticOutcome(TicOutcomeKind::Missing, reason));
}

// Keeps the configured directories, and the new-files list's, for the run.
void keepRunDirectories(Run& run) {
    const config::Record& configuration = run.record;
    // Only runs of ticproc change the names in the destination and the TIC
    // directory (the mailer adds TIC files, which the run finds by its
    // search); the mailer writes into the inbound directory and the
    // archivers into the temporary one.
    Destination& destination = run.defaultDestination();
    destination.keep();
    run.tic.destination = &destination;
    using dos::Writers;
    const struct {
        std::string_view directory;
        Writers writers;
    } kept[] = {
        {config::fieldText(configuration.ticDirectory), Writers::Program},
        {config::fieldText(configuration.inboundDirectory), Writers::Others},
        {config::fieldText(configuration.tempDirectory), Writers::Others},
    };
    dos::KeptDirectories& directories = run.keptDirectories.emplace();
    for (const auto& k : kept)
        if (!k.directory.empty()) directories.keep(std::string(k.directory).c_str(), k.writers);
    const std::string list(config::fieldText(configuration.newFilesList));
    const std::size_t cut = list.find_last_of("\\/:");
    if (cut != std::string::npos) directories.keep(list.substr(0, cut + 1).c_str(), Writers::Others);
}

// "Unable to open (list)" with the host file it tried and why, the texts
// from outside escaped.
std::string listProblem(const config::Record& configuration, const std::string& why) {
    const std::string list(config::fieldText(configuration.newFilesList));
    const std::string host = list.empty() ? std::string() : dos::hostPath(list);
    if (host.empty()) return log::formatted(log::kListUnopenedNoHost, dos::escapeControls(list).c_str(), why.c_str());
    return log::formatted(log::kListUnopened, dos::escapeControls(list).c_str(), dos::escapeControls(host).c_str(),
                          why.c_str());
}

// Claims the TIC file `name` for this run by its lock: false when another
// run at work on it holds it (leave it to that run), or settled and deleted
// it meanwhile (nothing left to do), or when it is the list (the run then
// stops).
bool claimTicFile(Run& run, const std::string& name) {
    run.tic.name = name;
    run.tic.path = std::string(config::fieldText(run.record.ticDirectory)) + name;
    dos::EntryStatus opened;
    run.tic.file = dos::openLocked(run.tic.path.c_str(), dos::Access::Read, dos::Links::Refuse, opened);
    const bool held = run.tic.file == dos::kNoHandle && errno == dos::kErrorLocked;
    // The list configured as a TIC file: claiming it would have the run wait
    // on its own lock when it writes the list. A clear error instead (also
    // when another run holds it, writing its entries).
    if ((run.tic.file != dos::kNoHandle || held) && isTheListFile(run, FileIdentity{opened.device, opened.inode})) {
        if (run.tic.file != dos::kNoHandle) dos::close(run.tic.file);
        run.tic.file = dos::kNoHandle;
        run.stopReason =
            listProblem(run.record, log::formatted(log::kListIsTicFile, dos::escapeControls(run.tic.path).c_str()));
        return false;
    }
    if (run.tic.file == dos::kNoHandle) {
        // Held by another run: it is that run's. Gone meanwhile: nothing to
        // do. Not an ordinary file (a pipe, a link put there): no TIC file,
        // passed over. Anything else is the host's, and the TIC file waits.
        const int error = errno;
        if (!held && error != ENOENT && error != dos::kErrorNotOrdinaryFile && error != ELOOP) {
            const HostProblem problem{log::kCannotReadTicFile, run.tic.path, error, log::kItWaits, ""};
            run.tellHostProblem(problem);
            run.settled(run.ticOutcome(TicOutcomeKind::NotPlaced, hostProblemText(problem)));
        }
        return false;
    }
    // The version read: only this TIC file is deleted once its file is placed.
    run.tic.version = versionOf(opened);
    return true;
}

void closeTicFile(Run& run) noexcept {
    if (run.tic.file == dos::kNoHandle) return;
    dos::close(run.tic.file);
    run.tic.file = dos::kNoHandle;
}

// The TIC file's destination by its area: false when the area is not
// carried (the TIC file is then renamed) or its directory cannot be made
// (everything stays for the next run).
bool chooseDestination(Run& run) {
    std::string why;
    AreaRefusal refused = AreaRefusal::None;
    Destination* destination = destinationOfArea(run, why, refused);
    if (destination != nullptr) {
        run.tic.destination = destination;
        return true;
    }
    run.tic.destination = nullptr;  // its outcome names none
    if (refused == AreaRefusal::Rejected) {
        rejectArea(run, why);
    } else if (refused == AreaRefusal::HostTold) {
        run.settled(run.ticOutcome(TicOutcomeKind::NotPlaced, why));
    } else {
        run.screen.showActivityNote("Not placed: " + why);
        if (!ui::kitInteractive())
            std::fprintf(stderr, log::kNotPlacedLeft, dos::escapeControls(run.tic.name).c_str(),
                         dos::escapeControls(run.tic.fileName).c_str(), why.c_str());
        run.settled(run.ticOutcome(TicOutcomeKind::NotPlaced, why));
    }
    return false;
}

// Reads one TIC file and decides what happens with its file.
void takeUpTicFile(Run& run, const std::string& name) {
    run.screen.showTicName(name);
    if (!claimTicFile(run, name)) return;

    run.tic.reset();
    run.tic.reader.attach(run.tic.file);
    while (!run.tic.flags.endOfTicFile) readTicLine(run);
    run.tic.reader.attach(dos::kNoHandle);

    run.screen.showFileLine(run.tic.fileName, run.tic.areaName);
    // Nothing is done on the strength of a TIC file from a sender not let in.
    if (!senderAllowed(run)) {
        dos::close(run.tic.file);
        run.tic.file = dos::kNoHandle;
        return;
    }
    run.tic.echoSettings = run.echoConfig.of(run.tic.flags.areaSeen ? run.tic.area : std::string());
    // The TIC file stays open (and claimed) while it is renamed or deleted;
    // a placed file's group takes it over until it is settled.
    if (!chooseDestination(run)) {
        closeTicFile(run);
        return;
    }
    ReceivedFile received = openReceivedFile(run);
    if (received.there)
        placeReceivedFile(run, received);
    else
        treatMissingFile(run);
}

// One TIC file, and the one place where a TIC file is given up: whatever
// its steps cannot do for want of memory (the only failure that is not a
// result) leaves it, and its received file, for the next run. The copy it
// had made goes with the placement that held it; the TIC file is closed
// (its claim goes with it) and the run goes on with the next. The run's
// end says once that files were left for want of memory, and its exit
// code tells a scheduler.
void processTicFile(Run& run, const std::string& name) noexcept {
    ++run.counts.processed;
    try {
        takeUpTicFile(run, name);
    } catch (...) {
        run.outOfMemory = true;
        run.tic.reader.attach(dos::kNoHandle);
    }
    closeTicFile(run);
}

// Done when the directory of a field is there and may be searched (and
// listed, when `listed`), else CannotRead with the host's reason.
HostResult searchDirectory(std::string_view directory, bool listed) {
    if (const int error = dos::directoryAccess(std::string(directory).c_str(), listed))
        return {HostOutcome::CannotRead, error};
    return {};
}

// A TIC directory that is not there (mistyped, not mounted) would look like
// a run with nothing to do: it is told, and the run ends as one whose files
// wait for the host.
void checkTicDirectory(Run& run) {
    const std::string_view directory = config::fieldText(run.record.ticDirectory);
    if (const HostResult searched = searchDirectory(directory, true); !searched.done())
        run.tellHostProblem(
            {log::kCannotSearchTicDirectory, std::string(directory), searched.reason, log::kItsTicFilesWait, ""});
}

// An inbound directory that is not there (a mount that is not up) would
// make every TIC file's file missing, and renameTicWhenMissing would put
// every TIC file out of reach (.FIL): false, and the TIC files wait.
bool inboundDirectoryThere(Run& run) {
    const std::string_view directory = config::fieldText(run.record.inboundDirectory);
    const HostResult searched = searchDirectory(directory, false);
    if (searched.done()) return true;
    run.tellHostProblem(
        {log::kCannotSearchInbound, std::string(directory), searched.reason, log::kTheTicFilesWait, ""});
    return false;
}

// The screen taken down, and what waited for it told.
int endRun(Run& run, const RunHooks& hooks, int code) {
    run.screen.stop(hooks.afterWindowsClosed);
    run.tellKeptLines();
    return code;
}

// Shows a list problem and ends the run with the list's exit code.
int stopForList(Run& run, const RunHooks& hooks, const std::string& text) {
    run.screen.showError(text);
    return endRun(run, hooks, kExitListUnopened);
}

// Opens the new-files list for the run, or says why it cannot.
bool openListForRun(Run& run, std::string& problem) {
    const HostResult opened = openNewFilesList(run.record, run.list.handle);
    if (opened.done()) return true;
    const int error = opened.reason;
    problem = listProblem(run.record, config::fieldText(run.record.newFilesList).empty()
                                          ? std::string(log::kNoList)
                                          : std::string(dos::errorText(error ? error : ENOENT)));
    return false;
}

void closeList(Run& run) noexcept {
    if (run.list.handle == dos::kNoHandle) return;
    dos::close(run.list.handle);
    run.list.handle = dos::kNoHandle;
}

// A list that could not take this run's entries: in its own words, not as
// an interrupted run's.
std::string listWriteProblem(const Run& run) {
    const int error = run.list.error;
    const std::string list(config::fieldText(run.record.newFilesList));
    const std::string host = list.empty() ? std::string() : dos::hostPath(list);
    return log::formatted(log::kListUnwritten, dos::escapeControls(list).c_str(), dos::escapeControls(host).c_str(),
                          dos::errorText(error ? error : EIO));
}

std::string unfinishedJournalProblem(const Run& run) {
    const int error = run.list.error;
    return listProblem(run.record, log::formatted(log::kInterruptedEntries, dos::errorText(error ? error : EIO)));
}

// The steps of a run return an exit code to end it with, or nothing to go on.
using Step = std::optional<int>;

// --help and --version do nothing else; unknown arguments are named.
Step answerCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> unknown;
    const CommandLineRequest request = commandLineRequest(argc, argv, unknown);
    if (request == CommandLineRequest::Usage) {
        std::fputs(usageText(), stdout);
        std::fflush(stdout);
        return kExitNormal;
    }
    if (request == CommandLineRequest::Version) {
        std::printf("%s\n", versionLine().c_str());
        std::fflush(stdout);
        return kExitNormal;
    }
    if (!unknown.empty()) {
        std::string names;
        for (const std::string& argument : unknown) {
            if (!names.empty()) names += ' ';
            names.append("\"").append(dos::escapeControls(argument)).append("\"");
        }
        std::fprintf(stderr, log::kUnknownArguments, unknown.size() == 1 ? log::kArgument : log::kArguments,
                     names.c_str());
    }
    return std::nullopt;
}

// The file-echo part of the settings as the run uses it: the links (their
// passwords move here), and each area's settings over the defaults.
void takeEchoSettings(Run& run) {
    Settings& settings = run.settings;
    EchoConfig& echo = run.echoConfig;
    echo.links = std::move(settings.links);
    settings.links.clear();
    echo.requireLinks = settings.requireLinks.value_or(true);
    echo.defaults = resolveEcho({}, settings.echoDefaults);
    echo.defaultsPlain = echo.defaults.plain();
    for (const AreaSetting& area : settings.areas) echo.areas[area.key] = resolveEcho(settings.echoDefaults, area.echo);
}

// KORVELD.CFG, the archiver commands of its record and COMSPEC.
Step readConfiguration(Run& run) {
    run.record = config::Record{};
    errno = 0;
    if (config::readProcessorConfiguration(run.record) != 0) {
        const int error = errno ? errno : ENOENT;
        std::printf("Cannot open (%s): %s\n", config::kFileName, dos::errorText(error));
        std::fflush(stdout);
        return kExitNoConfiguration;
    }
    prepareArchiverCommands(run);
    run.commandInterpreter = chooseCommandInterpreter();
    run.ownExtraction.resolve(run.commandInterpreter);
    // A broken settings file stops the run before it touches anything: a
    // setting that does not hold must not send files where they do not
    // belong.
    SettingsProblem problem;
    if (readSettings(run.settings, problem) == SettingsRead::Broken) {
        std::fprintf(stderr, log::kLine, settingsProblemText(problem).c_str());
        return kExitBadSettings;
    }
    takeEchoSettings(run);
    return std::nullopt;
}

// One run at a time on the TIC directory: a second one waits for the first
// (the screen saying so before the wait), and when that is still at work it
// leaves everything to it. A TIC directory that is not there is told. The
// run's directories are then resolved once and kept open: every file of the
// run is touched relative to them.
Step takeTicDirectory(Run& run, const RunHooks& hooks) {
    const std::string ticDirectory(config::fieldText(run.record.ticDirectory));
    if (run.ticDirectoryLock.acquire(ticDirectory, 0) != 0) {
        const int wait = run.variant.ticDirectoryWaitSeconds;
        run.screen.showActivityNote(
            log::formatted(log::kWaitingForAnotherRun, dos::escapeControls(ticDirectory).c_str(), wait));
        ui::refreshScreen();
        if (run.ticDirectoryLock.acquire(ticDirectory, wait) != 0) {
            run.anotherRunAtWork = true;
            const std::string host = dos::hostPath(ticDirectory.empty() ? std::string_view(".") : ticDirectory);
            run.tell(log::formatted(log::kAnotherRun, dos::escapeControls(ticDirectory).c_str(),
                                    dos::escapeControls(host).c_str(), wait, wait == 1 ? log::kSecond : log::kSeconds));
            return endRun(run, hooks, kExitAnotherRunAtWork);
        }
    }
    checkTicDirectory(run);
    keepRunDirectories(run);
    keepAreaDestinations(run);
    run.log.open(run.settings.log);
    return std::nullopt;
}

void startScreen(Run& run, std::unique_ptr<ui::Backend> backend, int argc, const char* const* argv) {
    run.screen.start(std::move(backend));
    run.screen.openSpawnScreen();
    run.screen.build();
    readOptions(run.options, argc, argv);
}

// A run that died left its group half done: finish it first, whether or not
// TIC files are there now, and before they are looked at (a new TIC file may
// have come under a name of that group). While it cannot be finished,
// nothing new is placed.
Step finishInterruptedRuns(Run& run, const RunHooks& hooks) {
    if (!journalsPending(run)) return std::nullopt;
    std::string problem;
    if (!openListForRun(run, problem)) return stopForList(run, hooks, problem);
    // What the dead run left under temporary names (a listing it was
    // writing, a copy) goes first, while its journal still says a run died:
    // its TIC files may all be settled by the recovery, a run without TIC
    // files looks for no leftovers, and a recovery killed once its journal
    // is gone would leave them for good. No journal names them.
    for (const auto& destination : run.destinations) destination->removeLeftoverCopies(run.list.handle);
    if (!recoverJournals(run)) {
        closeList(run);
        return stopForList(run, hooks, unfinishedJournalProblem(run));
    }
    return std::nullopt;
}

// Counts the TIC files and takes them up one by one, while the run may go on.
Step walkTicFiles(Run& run, const RunHooks& hooks) {
    const std::string pattern = std::string(config::fieldText(run.record.ticDirectory)) + "*.TIC";
    run.counts.total = countTicFiles(pattern);
    if (run.log.active())
        run.log.write("run started: " + std::to_string(run.counts.total) + " TIC files in " +
                      dos::escapeControls(config::fieldText(run.record.ticDirectory)));
    if (run.counts.total == 0) return std::nullopt;

    std::string problem;
    if (run.list.handle == dos::kNoHandle && !openListForRun(run, problem)) return stopForList(run, hooks, problem);
    for (const auto& destination : run.destinations) destination->removeLeftoverCopies(run.list.handle);
    if (!inboundDirectoryThere(run)) return std::nullopt;
    const std::string ticDirectory(config::fieldText(run.record.ticDirectory));
    TicSearch search(static_cast<std::size_t>(run.counts.total) > run.group.files());
    if (search.start(pattern.c_str()) != 0) return std::nullopt;
    for (std::string name; !run.list.failed && !run.placingStopped && run.stopReason.empty() && search.next(name);) {
        if (!isAddressableEntryName(name)) continue;
        // Named by a journal whose copy could not be recognised (told at
        // its recovery): not taken up, so never taken for a duplicate.
        if (std::find(run.heldTicFiles.begin(), run.heldTicFiles.end(), ticDirectory + name) != run.heldTicFiles.end())
            continue;
        processTicFile(run, name);
        // One that arrived after the count: the total grows with it.
        if (run.counts.processed > run.counts.total) run.counts.total = run.counts.processed;
        run.screen.showProgress(run.counts.processed, run.counts.total);
        run.screen.endActivityLine();
        if (hooks.afterEachTic) hooks.afterEachTic();
    }
    return std::nullopt;
}

// The last group settled, the list closed, the screen gone, what was kept
// for after it told, and the summary where someone reads it: a terminal, or
// anywhere with /VERBOSE. The exit code says what a scheduler must know.
int finishRun(Run& run, const RunHooks& hooks) {
    settlePlacements(run);
    closeList(run);
    int code = run.hostFailed ? kExitHostFailure : kExitNormal;
    if (!run.stopReason.empty()) {
        run.screen.showError(run.stopReason);
        code = kExitListUnopened;
    } else if (run.list.failed) {
        run.screen.showError(listWriteProblem(run));
        code = kExitListUnopened;
    }
    endRun(run, hooks, code);
    if (run.options.verbose || dos::isTerminal(1)) {
        const std::string summary = runSummary(run);
        std::fputs(summary.c_str(), stdout);
        std::fflush(stdout);
    }
    return code;
}

// The run's last line in the log: its counts and how it ended.
void logRunEnd(Run& run, int code) noexcept {
    if (!run.log.active()) return;
    try {
        std::string text = "run ended";
        if (code != kExitNormal) text += " (exit code " + std::to_string(code) + ")";
        text += ":";
        for (std::size_t kind = 0; kind < kTicOutcomeKinds; ++kind) {
            // Refused senders are counted where there are links to refuse them.
            if (static_cast<TicOutcomeKind>(kind) == TicOutcomeKind::RefusedSender &&
                !run.echoConfig.linksConfigured() && run.counts.outcomes[kind] == 0)
                continue;
            text += kind == 0 ? " " : ", ";
            text += std::to_string(run.counts.outcomes[kind]) + " " +
                    std::string(outcomeWord(static_cast<TicOutcomeKind>(kind)));
        }
        run.log.write(text, code != kExitNormal);
    } catch (const std::bad_alloc&) {  // the end is told on standard error; the log's line is left out
    }
}

int runSteps(Run& run, int argc, const char* const* argv, std::unique_ptr<ui::Backend> backend, const RunHooks& hooks) {
    std::vector<std::string> unknown;
    const CommandLineRequest request = commandLineRequest(argc, argv, unknown);
    if (const Step end = answerCommandLine(argc, argv)) return *end;
    if (const Step end = readConfiguration(run)) return *end;
    if (request == CommandLineRequest::Check) return checkRun(run);
    startScreen(run, std::move(backend), argc, argv);
    if (const Step end = takeTicDirectory(run, hooks)) return *end;
    if (const Step end = finishInterruptedRuns(run, hooks)) return *end;
    const Step end = walkTicFiles(run, hooks);
    const int code = end ? *end : finishRun(run, hooks);
    logRunEnd(run, code);
    return code;
}

// What the run holds of the host goes with its end: its locks and the
// directories it kept open.
void releaseHost(Run& run) noexcept {
    run.log.close();
    run.log.tellDeferred();
    for (const auto& destination : run.destinations) destination->release();
    run.keptDirectories.reset();
    run.tempDirectoryLock.release();
    run.ticDirectoryLock.release();
}

}  // namespace

int Run::execute(int argc, const char* const* argv, std::unique_ptr<ui::Backend> backend,
                 const RunHooks& hooks) noexcept {
    // Every failed allocation is noted, also where a step catches it and
    // leaves its file for the next run: the run then says so and ends with
    // its own exit code.
    allocationFailed = false;
    const std::new_handler previous = std::set_new_handler([] {
        allocationFailed = true;
        throw std::bad_alloc();
    });
    struct Restore {
        std::new_handler handler;
        ~Restore() { std::set_new_handler(handler); }
    } restore{previous};
    try {
        const int code = runSteps(*this, argc, argv, std::move(backend), hooks);
        releaseHost(*this);
        outOfMemory = outOfMemory || allocationFailed;
        if (!outOfMemory || code != kExitNormal) return code;
        std::fputs(log::kOutOfMemory, stderr);
        return kExitOutOfMemory;
    } catch (const std::bad_alloc&) {
        // Out of memory outside a TIC file (the run's start, its end): what
        // was placed and listed so far stays; the rest is taken up again by
        // the next run.
        outOfMemory = true;
        settlePlacements(*this);
        closeList(*this);
        screen.stop();
        releaseHost(*this);
        std::fputs(log::kOutOfMemory, stderr);
        return kExitOutOfMemory;
    }
}

int runProcessor(int argc, const char* const* argv, std::unique_ptr<ui::Backend> backend, const RunHooks& hooks,
                 const RunVariant& variant) noexcept {
    try {
        Run run(variant);
        return run.execute(argc, argv, std::move(backend), hooks);
    } catch (const std::bad_alloc&) {  // no memory for the run itself
        std::fputs(log::kOutOfMemory, stderr);
        return kExitOutOfMemory;
    }
}

}  // namespace processor
