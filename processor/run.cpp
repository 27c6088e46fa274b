#include "processor/run.h"

#include <cstdio>
#include <string>

#include "config/config.h"
#include "dos/dos.h"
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

// The next TIC file of a search: names that cannot be addressed as DOS
// paths inside the TIC directory are passed over (they are neither counted
// nor touched).
int nextTicFile(int more, dos::FindData& found) {
    while (more == 0 && !isAddressableEntryName(found.name)) more = dos::findNext(found);
    return more;
}

std::int32_t countTicFiles(const std::string& pattern) {
    std::int32_t count = 0;
    dos::FindData found;
    for (int more = nextTicFile(dos::findFirst(pattern.c_str(), kTicSearchAttributes, found), found); more == 0;
         more = nextTicFile(dos::findNext(found), found))
        ++count;
    return count;
}

// The missing-file treatment: the TIC file goes to .FIL when so configured.
void treatMissingFile(const RunState& state, const config::Record& configuration) {
    if (!configuration.renameTicWhenMissing) return;
    std::string renamed = state.ticPath;
    renamed.replace(renamed.size() - 3, 3, "FIL");
    dos::rename(state.ticPath.c_str(), renamed.c_str());
}

// Reads one TIC file and decides what happens with its file.
void processTicFile(RunState& state, const config::Record& configuration, const std::string& name) {
    ++state.processed;
    showTicName(name);
    state.ticName = name;
    state.ticPath = std::string(config::fieldText(configuration.ticDirectory)) + name;
    state.ticFile = dos::open(state.ticPath.c_str(), dos::Access::Read, dos::Links::Refuse);
    if (state.ticFile == dos::kNoHandle) return;  // stays for the next run
    // Another run at work on this TIC file has it; leave it to that run.
    if (!claimTicFile(state.ticFile)) {
        dos::close(state.ticFile);
        state.ticFile = dos::kNoHandle;
        return;
    }

    resetTicState();
    state.ticReader.attach(state.ticFile);
    while (!state.tic.endOfTicFile) readTicLine();
    state.ticReader.attach(dos::kNoHandle);

    showFileLine(state.fileName, state.areaName);
    // The TIC file stays open (and claimed) while it is renamed or deleted;
    // a placed file's group takes it over until it is settled.
    if (receivedFileThere())
        placeReceivedFile();
    else
        treatMissingFile(state, configuration);
    if (state.ticFile != dos::kNoHandle) {
        dos::close(state.ticFile);
        state.ticFile = dos::kNoHandle;
    }
}

int run(int argc, const char* const* argv, std::unique_ptr<ui::Backend> backend, const RunHooks& hooks) {
    RunState& state = runState();
    if (hooks.today) state.today = hooks.today;
    config::Record& configuration = config::record();
    configuration = config::Record{};
    if (config::readProcessorConfiguration(configuration) != 0) {
        std::printf("Cannot open (%s)", config::kFileName);
        std::fflush(stdout);
        return kExitNormal;
    }
    prepareArchiverCommands(state, configuration);
    const char* comspec = dos::getEnvironment("COMSPEC");
    state.commandInterpreter = comspec ? comspec : "COMMAND.COM";

    // One run at a time on the TIC directory: a second one waits for the
    // first, and when that is still at work it leaves everything to it.
    DirectoryLock ticDirectory;
    if (ticDirectory.acquire(std::string(config::fieldText(configuration.ticDirectory)), kTicDirectoryWaitSeconds) !=
        0) {
        std::fprintf(stderr, "Another ticproc run is at work on (%s)\n",
                     std::string(config::fieldText(configuration.ticDirectory)).c_str());
        return kExitNormal;
    }

    startScreen(std::move(backend));
    openSpawnScreen();
    buildProcessorScreen();
    readOptions(argc, argv);

    const std::string pattern = std::string(config::fieldText(configuration.ticDirectory)) + "*.TIC";
    state.total = countTicFiles(pattern);

    dos::FindData found;
    int more = nextTicFile(dos::findFirst(pattern.c_str(), kTicSearchAttributes, found), found);
    if (more == 0) {
        state.newFilesList = openNewFilesList();
        if (state.newFilesList == dos::kNoHandle) {
            const std::string text =
                "Unable to open (" + std::string(config::fieldText(configuration.newFilesList)) + ")";
            showError(text);
            stopScreen(hooks.afterWindowsClosed);
            return kExitListUnopened;
        }
        recoverJournals();
        removeLeftoverCopies();
    }
    for (; more == 0; more = nextTicFile(dos::findNext(found), found)) {
        processTicFile(state, configuration, found.name);
        showProgress(state.processed, state.total);
        endActivityLine();
        if (hooks.afterEachTic) hooks.afterEachTic();
    }

    settlePlacements();
    if (state.newFilesList != dos::kNoHandle) {
        dos::close(state.newFilesList);
        state.newFilesList = dos::kNoHandle;
    }
    stopScreen(hooks.afterWindowsClosed);
    return kExitNormal;
}

}  // namespace

int runProcessor(int argc, const char* const* argv, std::unique_ptr<ui::Backend> backend,
                 const RunHooks& hooks) noexcept {
    resetRunState();
    try {
        return run(argc, argv, std::move(backend), hooks);
    } catch (...) {
        // Out of memory: what was placed and listed so far stays; the rest
        // is taken up again by the next run.
        settlePlacements();
        if (runState().newFilesList != dos::kNoHandle) dos::close(runState().newFilesList);
        stopScreen();
        return kExitNormal;
    }
}

}  // namespace processor
