#include "processor/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "config/config.h"
#include "dos/directory.h"
#include "dos/dos.h"
#include "dos/escape.h"
#include "dos/path.h"
#include "dos/find.h"
#include "processor/directory_lock.h"
#include "processor/file_name.h"
#include "processor/journal.h"
#include "processor/list_writer.h"
#include "processor/options.h"
#include "processor/host_files.h"
#include "processor/placement.h"
#include "processor/run_state.h"
#include "processor/screen.h"
#include "processor/tic_reader.h"
#include "ui/kit.h"

namespace processor {
namespace {

constexpr unsigned kTicSearchAttributes = dos::kAttrArchive;  // ordinary files only

// Trims the four archiver commands in place and notes the kinds that have one.
void prepareArchiverCommands(RunState& state, config::Record& configuration) {
    struct Command {
        char* field;
        unsigned kind;
    };
    const Command commands[] = {
        {configuration.zipCommand, kKindZip},
        {configuration.arjCommand, kKindArj},
        {configuration.lhaCommand, kKindLha},
        {configuration.arcCommand, kKindArc},
    };
    state.archiveKindMask = 0;
    for (const Command& command : commands) {
        if (config::trimField(command.field, config::kCommandSize) > 0) state.archiveKindMask |= command.kind;
    }
}

// The TIC files of the run: one snapshot of the TIC directory's *.TIC
// names in byte order, counted and then walked. Names that cannot be
// addressed as DOS paths inside the TIC directory are passed over (they
// are neither counted nor touched).
std::vector<std::string> ticFiles(const std::string& pattern) {
    std::vector<std::string> names;
    dos::findNames(pattern.c_str(), kTicSearchAttributes, names);
    std::erase_if(names, [](const std::string& name) { return !isAddressableEntryName(name); });
    return names;
}

// The missing-file treatment: the TIC file goes to .FIL when so configured.
void treatMissingFile(const RunState& state, const config::Record& configuration) {
    if (!configuration.renameTicWhenMissing) return;
    std::string renamed = state.ticPath;
    renamed.replace(renamed.size() - 3, 3, "FIL");
    dos::rename(state.ticPath.c_str(), renamed.c_str());
}

// Keeps the configured directories, and the new-files list's, for the run.
void keepRunDirectories(dos::KeptDirectories& directories, const config::Record& configuration) {
    // Only runs of ticproc change the names in the destination and the TIC
    // directory (the mailer adds TIC files, which the run finds by its
    // search); the mailer writes into the inbound directory and the
    // archivers into the temporary one.
    using dos::Writers;
    const struct {
        std::string_view directory;
        Writers writers;
    } kept[] = {
        {config::fieldText(configuration.destinationDirectory), Writers::Program},
        {config::fieldText(configuration.ticDirectory), Writers::Program},
        {config::fieldText(configuration.inboundDirectory), Writers::Others},
        {config::fieldText(configuration.tempDirectory), Writers::Others},
    };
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
    std::string host;
    try {
        host = list.empty() ? std::string() : dos::hostPath(list);
    } catch (...) {
    }
    std::string text = "Unable to open (" + dos::escapeControls(list) + ")";
    if (!host.empty()) text += ": " + dos::escapeControls(host);
    return text + ": " + why;
}

// Reads one TIC file and decides what happens with its file.
void processTicFile(RunState& state, const config::Record& configuration, const std::string& name) {
    ++state.processed;
    showTicName(name);
    state.ticName = name;
    state.ticPath = std::string(config::fieldText(configuration.ticDirectory)) + name;
    // Claimed for this run by its lock: another run at work on this TIC
    // file holds it (leave it to that run), or settled and deleted it
    // meanwhile (nothing left to do).
    dos::EntryStatus opened;
    state.ticFile = dos::openLocked(state.ticPath.c_str(), dos::Access::Read, dos::Links::Refuse, opened);
    const bool held = state.ticFile == dos::kNoHandle && errno == dos::kErrorLocked;
    // The list configured as a TIC file: claiming it would have the run wait
    // on its own lock when it writes the list. A clear error instead (also
    // when another run holds it, writing its entries).
    if ((state.ticFile != dos::kNoHandle || held) && isTheListFile(FileIdentity{opened.device, opened.inode})) {
        if (state.ticFile != dos::kNoHandle) dos::close(state.ticFile);
        state.ticFile = dos::kNoHandle;
        state.stopReason = listProblem(configuration, "it is the TIC file " + dos::escapeControls(state.ticPath));
        return;
    }
    if (state.ticFile == dos::kNoHandle) return;  // stays for the next run, or for the run that holds it
    // The version read: only this TIC file is deleted once its file is placed.
    state.ticVersion = versionOf(opened);

    resetTicState();
    state.ticReader.attach(state.ticFile);
    while (!state.tic.endOfTicFile) readTicLine();
    state.ticReader.attach(dos::kNoHandle);

    showFileLine(state.fileName, state.areaName);
    // The TIC file stays open (and claimed) while it is renamed or deleted;
    // a placed file's group takes it over until it is settled.
    ReceivedFile received = openReceivedFile();
    if (received.there)
        placeReceivedFile(received);
    else
        treatMissingFile(state, configuration);
    if (state.ticFile != dos::kNoHandle) {
        dos::close(state.ticFile);
        state.ticFile = dos::kNoHandle;
    }
}

// Empty when the directory of the field opens as a directory; else what
// stands in the way, for a message.
std::string directoryProblem(const char* what, std::string_view directory) noexcept {
    try {
        const std::string host = directory.empty() ? std::string(".") : dos::hostPath(directory);
        const int handle = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (handle >= 0) {
            ::close(handle);
            return std::string();
        }
        const int reason = errno;
        return "the " + std::string(what) + " (" + dos::escapeControls(directory) + ") cannot be searched: " +
               dos::escapeControls(host) + ": " + std::strerror(reason);
    } catch (...) {
        return std::string();
    }
}

void tellMissingTicDirectory(const config::Record& configuration) noexcept {
    const std::string problem = directoryProblem("TIC directory", config::fieldText(configuration.ticDirectory));
    if (!problem.empty()) std::fprintf(stderr, "ticproc: %s\n", problem.c_str());
}

// What is told on standard error once the screen is gone.
std::string& toldAfterTheScreen() {
    static std::string text;
    return text;
}

// An inbound directory that is not there (a mount that is not up) would
// make every TIC file's file missing, and renameTicWhenMissing would put
// every TIC file out of reach (.FIL): false, and the TIC files wait.
bool inboundDirectoryThere(const config::Record& configuration) noexcept {
    const std::string problem =
        directoryProblem("inbound directory", config::fieldText(configuration.inboundDirectory));
    if (problem.empty()) return true;
    try {
        showActivityNote(problem + "; the TIC files wait");
        // In a terminal the screen goes at the end of the run: the message
        // is told once it is gone.
        if (ui::kitInteractive())
            toldAfterTheScreen() = problem;
        else
            std::fprintf(stderr, "ticproc: %s\n", problem.c_str());
    } catch (...) {
    }
    return false;
}

// Shows a list problem and ends the run with the list's exit code.
int stopForList(const RunHooks& hooks, const std::string& text) {
    showError(text);
    stopScreen(hooks.afterWindowsClosed);
    return kExitListUnopened;
}

// Opens the new-files list for the run, or says why it cannot.
bool openListForRun(RunState& state, const config::Record& configuration, std::string& problem) {
    errno = 0;
    state.newFilesList = openNewFilesList();
    if (state.newFilesList != dos::kNoHandle) return true;
    const int error = errno;
    problem = listProblem(configuration, config::fieldText(configuration.newFilesList).empty()
                                             ? std::string("no new-files list is configured")
                                             : std::string(dos::errorText(error ? error : ENOENT)));
    return false;
}

std::string unfinishedJournalProblem(const config::Record& configuration) {
    const int error = runState().listError;
    return listProblem(configuration, std::string("the entries of an interrupted run cannot be written (") +
                                          dos::errorText(error ? error : EIO) +
                                          "); nothing new is placed until they are");
}

int run(int argc, const char* const* argv, std::unique_ptr<ui::Backend> backend, const RunHooks& hooks) {
    RunState& state = runState();
    if (hooks.today) state.today = hooks.today;

    // --help and --version do nothing else; unknown arguments are named.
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
        std::fprintf(stderr, "ticproc: ignoring unknown %s %s (see ticproc --help)\n",
                     unknown.size() == 1 ? "argument" : "arguments", names.c_str());
    }

    config::Record& configuration = config::record();
    configuration = config::Record{};
    errno = 0;
    if (config::readProcessorConfiguration(configuration) != 0) {
        const int error = errno ? errno : ENOENT;
        std::printf("Cannot open (%s): %s\n", config::kFileName, dos::errorText(error));
        std::fflush(stdout);
        return kExitNoConfiguration;
    }
    prepareArchiverCommands(state, configuration);
    const char* comspec = dos::getEnvironment("COMSPEC");
    state.commandInterpreter = comspec ? comspec : "COMMAND.COM";

    // One run at a time on the TIC directory: a second one waits for the
    // first, and when that is still at work it leaves everything to it.
    DirectoryLock ticDirectory;
    if (ticDirectory.acquire(std::string(config::fieldText(configuration.ticDirectory)),
                             hooks.ticDirectoryWaitSeconds) != 0) {
        std::fprintf(stderr, "Another ticproc run is at work on (%s)\n",
                     dos::escapeControls(config::fieldText(configuration.ticDirectory)).c_str());
        return kExitNormal;
    }

    // A TIC directory that is not there (mistyped, not mounted) would look
    // like a run with nothing to do: it is told.
    tellMissingTicDirectory(configuration);

    // The run's directories are resolved once and kept open: every file of
    // the run is touched relative to them.
    dos::KeptDirectories directories;
    keepRunDirectories(directories, configuration);

    startScreen(std::move(backend));
    openSpawnScreen();
    buildProcessorScreen();
    readOptions(argc, argv);

    // A run that died left its group half done: finish it first, whether or
    // not TIC files are there now, and before they are looked at (a new TIC
    // file may have come under a name of that group). While it cannot be
    // finished, nothing new is placed.
    std::string problem;
    if (journalsPending()) {
        if (!openListForRun(state, configuration, problem)) return stopForList(hooks, problem);
        if (!recoverJournals()) {
            dos::close(state.newFilesList);
            state.newFilesList = dos::kNoHandle;
            return stopForList(hooks, unfinishedJournalProblem(configuration));
        }
    }

    const std::string pattern = std::string(config::fieldText(configuration.ticDirectory)) + "*.TIC";
    std::vector<std::string> names = ticFiles(pattern);
    state.total = static_cast<std::int32_t>(names.size());

    if (!names.empty()) {
        if (state.newFilesList == dos::kNoHandle && !openListForRun(state, configuration, problem))
            return stopForList(hooks, problem);
        removeLeftoverCopies();
        if (!inboundDirectoryThere(configuration)) names.clear();
    }
    for (const std::string& name : names) {
        if (state.listFailed || !state.stopReason.empty()) break;
        processTicFile(state, configuration, name);
        showProgress(state.processed, state.total);
        endActivityLine();
        if (hooks.afterEachTic) hooks.afterEachTic();
    }

    settlePlacements();
    if (state.newFilesList != dos::kNoHandle) {
        dos::close(state.newFilesList);
        state.newFilesList = dos::kNoHandle;
    }
    if (!state.stopReason.empty()) return stopForList(hooks, state.stopReason);
    if (state.listFailed) return stopForList(hooks, unfinishedJournalProblem(configuration));
    stopScreen(hooks.afterWindowsClosed);
    if (!toldAfterTheScreen().empty()) {
        std::fprintf(stderr, "ticproc: %s\n", toldAfterTheScreen().c_str());
        toldAfterTheScreen().clear();
    }
    return kExitNormal;
}

}  // namespace

int runProcessor(int argc, const char* const* argv, std::unique_ptr<ui::Backend> backend,
                 const RunHooks& hooks) noexcept {
    resetRunState();
    // Every failed allocation is noted, also where a step catches it and
    // leaves its file for the next run: the run then says so and ends with
    // its own exit code.
    const std::new_handler previous = std::set_new_handler([] {
        runState().outOfMemory = true;
        throw std::bad_alloc();
    });
    struct Restore {
        std::new_handler handler;
        ~Restore() { std::set_new_handler(handler); }
    } restore{previous};
    try {
        const int code = run(argc, argv, std::move(backend), hooks);
        if (!runState().outOfMemory || code != kExitNormal) return code;
        std::fputs("ticproc: out of memory: the files not placed are left for the next run\n", stderr);
        return kExitOutOfMemory;
    } catch (...) {
        // Out of memory: what was placed and listed so far stays; the rest
        // is taken up again by the next run.
        settlePlacements();
        if (runState().newFilesList != dos::kNoHandle) dos::close(runState().newFilesList);
        stopScreen();
        std::fputs("ticproc: out of memory: the files not placed are left for the next run\n", stderr);
        return kExitOutOfMemory;
    }
}

}  // namespace processor
