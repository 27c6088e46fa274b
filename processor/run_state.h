#pragma once
// One ticproc run and everything it holds.
//
// The processor is single-threaded and handles one TIC file at a time. A Run
// owns all of a run: the options of its command line, the KORVELD.CFG record
// it read, the directories it keeps open, its locks, its destinations, the
// group of copies waiting for their commit, the journal's names, the counts
// shown in the progress line, the outcome of each TIC file, the processor
// screen, and the state of the current TIC file (flags, names, signature
// byte, description buffer, open file). Every step of the run is a member
// or takes the run; nothing of it lives anywhere else.
//
// The fixed-size buffers keep the limits of the list format: an area name of
// at most 10 characters, a file name of at most 128, a description of at most
// 2449 characters of CR LF-terminated lines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "dos/directory.h"
#include "dos/dos.h"
#include "processor/destination.h"
#include "processor/directory_lock.h"
#include "processor/echo_lines.h"
#include "processor/echo_settings.h"
#include "processor/file_identity.h"
#include "processor/host_problem.h"
#include "processor/integrity.h"
#include "processor/line_reader.h"
#include "processor/listing.h"
#include "processor/outcome.h"
#include "processor/own_extraction.h"
#include "processor/placement.h"
#include "processor/run_log.h"
#include "processor/screen.h"
#include "processor/sender.h"
#include "processor/settings.h"
#include "ui/backend.h"

namespace processor {

inline constexpr std::size_t kDescriptionSize = 2450;  // zero byte included
inline constexpr std::size_t kLineSize = 2048;         // 2047 characters and a zero byte
inline constexpr std::size_t kAreaNameMax = 10;
inline constexpr std::size_t kFileNameMax = 128;

// The options of the command line (options.h).
struct RunOptions {
    bool closingLineEnabled = true;
    bool uploadedByWording = false;
    std::uint16_t swapType = 0;
    bool checkCrc = false;  // /CHECKCRC: the Size and Crc lines are checked
    bool verbose = false;   // /VERBOSE: the summary also when no terminal shows it
};

// What the caller of a run chooses beside the command line: ticproc takes
// the defaults, a test picks its variant here.
struct RunVariant {
    // The date source of the new-files list.
    dos::Date (*today)() = dos::today;
    // How long to wait for another run's lock on the TIC directory.
    int ticDirectoryWaitSeconds = kTicDirectoryWaitSeconds;
    // Copies as unnamed files where the file system has them; off, every
    // copy takes the temporary-name way, as where it has none.
    bool unnamedCopies = true;
    // Each TIC file's outcome kept in `Run::outcomes` for whoever looks at
    // the run afterwards. Off, placed files and duplicates are only counted
    // (the summary names the others one by one): a run over a million TIC
    // files would otherwise hold a record of each.
    bool keepOutcomes = false;
};

// The TIC state flags, reset before each TIC file.
struct TicFlags {
    bool areaSeen = false;
    bool longDescriptionSeen = false;
    bool archiveDescriptionTaken = false;
    bool endOfTicFile = false;
    // A FILE line of this TIC file gave a plain file name that fits. Only then
    // may anything be placed, deleted or renamed on the strength of the file
    // name: the name itself survives from the previous TIC file.
    bool fileNamed = false;
    // With /CHECKCRC the received file is an archive of a kind with a
    // command, and its FILE_ID.DIZ is taken only once its copy has passed
    // the check: a damaged archive never reaches an archiver.
    bool archiveDescriptionWaiting = false;
};

// The TIC file at hand. The names are kept from one TIC file to the next
// (they show in the activity window); flags.fileNamed says whether they
// count.
struct TicState {
    dos::Handle file = dos::kNoHandle;
    FileVersion version;  // the TIC file as its open found it
    LineReader reader;
    std::string name;  // the directory entry name, in full
    std::string path;  // ticDirectory + name

    TicFlags flags;
    std::uint8_t signatureByte = 0;
    StatedIntegrity stated;  // Size and Crc lines, read only with /CHECKCRC
    EchoLines echo;          // From, Pw, Replaces, Lfile and Fullname lines
    char areaName[kAreaNameMax + 1] = {};  // as the list and the screen show it
    std::string area;                      // the whole AREA value, upper-cased
    char fileName[kFileNameMax + 1] = {};
    char description[kDescriptionSize] = {};
    bool descriptionFull = false;  // a line did not fit: later ones are dropped
    char lineBuffer[kLineSize] = {};
    // Where this TIC file's file goes, and what its area sets beyond that
    // (nullptr: placed as without settings).
    Destination* destination = nullptr;
    // Why its FILE value was refused by the name rules (empty: it was not).
    std::string refusedName;
    const EchoSettings* echoSettings = nullptr;

    // Empties the description buffer: all 2450 bytes zero, room for lines
    // again.
    void clearDescription() noexcept;
    // Gives the TIC file another extension (ARE, BAD, SEC), never replacing
    // a file, so that no run takes it up again.
    struct Renamed {
        std::string name;  // the entry name it was to take
        bool done = false;
        int error = 0;  // the host's reason when not done
        // "TIC file renamed to NAME", or "... not renamed to NAME: why".
        std::string text() const;
    };
    Renamed renameTo(const char* extension) const;
    // Resets the per-TIC state before a TIC file is read: the flags off,
    // the signature byte 0, nothing stated, no echo lines, every byte of the
    // description buffer zero.
    void reset() noexcept;
};

// The new-files list as the run holds it open.
struct ListState {
    dos::Handle handle = dos::kNoHandle;
    // Its identity, looked at once per run (a FILE value must not name it).
    bool known = false;
    FileIdentity identity;
    // The entries of a group could not be written (its journal stays): the
    // run places nothing more. error: the host's reason (errno).
    bool failed = false;
    int error = 0;
};

// The counts of the run: the progress line's, and one per outcome.
struct RunCounts {
    std::int32_t total = 0;
    std::int32_t processed = 0;
    std::array<std::int32_t, kTicOutcomeKinds> outcomes{};
    std::int32_t of(TicOutcomeKind kind) const noexcept { return outcomes[static_cast<std::size_t>(kind)]; }
};

struct RunHooks;

class Run {
public:
    explicit Run(RunVariant chosen = {});
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Runs ticproc in the current directory with this command line (run.h);
    // returns the exit code. A Run is run once.
    int execute(int argc, const char* const* argv, std::unique_ptr<ui::Backend> backend,
                const RunHooks& hooks) noexcept;

    // Keeps a TIC file's outcome (and counts it).
    void settled(TicOutcome outcome) noexcept;
    // The outcome of the TIC file at hand.
    TicOutcome ticOutcome(TicOutcomeKind kind, std::string reason = {}, long long size = -1) const;

    // The destination of a DOS directory text: the run's own for it, made
    // the first time it is asked for.
    Destination& destinationFor(const std::string& directory);
    // The destination of the areas that nothing else names: KORVELD.CFG's.
    Destination& defaultDestination();

    const RunVariant variant;
    RunOptions options;
    config::Record record{};
    // korveld.toml, when there is one (settings.present).
    Settings settings;
    // The file-echo settings of korveld.toml: links, and per area its
    // replacements, listing, hook and long names.
    EchoConfig echoConfig;

    // Start-up: the kinds with a configured command (their rows' bits), and
    // the command interpreter: COMSPEC, else the ticcmd installed beside
    // ticproc, else COMMAND.COM. Whether it is that ticcmd (whose steps the
    // run then takes itself), and whether it was told that it cannot run.
    unsigned archiveKindMask = 0;
    std::string commandInterpreter = "COMMAND.COM";
    OwnExtraction ownExtraction;
    bool interpreterProblemTold = false;

    RunCounts counts;
    std::vector<TicOutcome> outcomes;  // in the order they became final (RunVariant::keepOutcomes)
    ListState list;
    // The configuration as the run read it (a FILE value must not name it).
    bool configKnown = false;
    FileIdentity configIdentity;
    // Set when the run must stop before the next TIC file (a conflict of the
    // configuration found on the way): the message to show.
    std::string stopReason;
    // An allocation failed somewhere: the run ends with kExitOutOfMemory.
    bool outOfMemory = false;

    // Tells a failure of the host that leaves files waiting (a directory
    // missing, not writable or not searchable, a full disk, an I/O error):
    // once per cause, however many files it keeps waiting, in the activity
    // window and on standard error. The run then ends with
    // kExitHostFailure. Every such failure comes here (or to
    // tellHostFailure with its words made): it is the one point that
    // decides the exit code.
    void tellHostProblem(const HostProblem& problem) noexcept;
    void tellHostFailure(const std::string& text) noexcept;
    // A line for standard error, "ticproc: " before it: at once when no
    // terminal shows the screen, else once the screen is gone.
    void tell(const std::string& text) noexcept;
    // The lines kept for after the screen, told and forgotten.
    void tellKeptLines() noexcept;
    // A note of a settled group (a replaced file removed, a listing
    // unwritten, a hook's end): in the activity window and the log (a
    // failure marked as one), and with no terminal, when asked, on
    // standard error at once.
    void note(const std::string& text, bool failed, bool onStandardError) noexcept;
    bool hostFailed = false;
    // The causes told, and the lines waiting for the screen to go.
    std::vector<std::string> causesTold;
    std::vector<std::string> toldAfterTheScreen;
    // The TIC directory was held by another run for the whole wait.
    bool anotherRunAtWork = false;
    // A group could not be settled (a destination directory's commit
    // refused): nothing more is placed in this run.
    bool placingStopped = false;
    // TIC files that a placement journal names whose copies the run cannot
    // recognise (told): they are not taken up, so that their files are
    // never taken for duplicates of what may be their own copies.
    std::vector<std::string> heldTicFiles;

    TicState tic;

    // The locks of the run: the TIC directory's for its whole length, the
    // temporary directory's around each extraction.
    HeldDirectories heldDirectories;
    DirectoryLock ticDirectoryLock{heldDirectories};
    DirectoryLock tempDirectoryLock{heldDirectories};
    // The TIC, inbound and temporary directories and the list's, kept open
    // for the run (the destinations keep their own).
    std::optional<dos::KeptDirectories> keptDirectories;
    std::vector<std::unique_ptr<Destination>> destinations;
    // The areas of the settings file (upper-cased) and where they go.
    std::unordered_map<std::string, Destination*> areaDestinations;
    RunLog log;

    PlacementGroup group;
    Copier copier;
    unsigned long journalNames = 0;  // the journals this run wrote
    ListingNames& listingNames() noexcept { return listingNames_; }
    ProcessorScreen screen;

private:
    ListingNames listingNames_;
};

}  // namespace processor
