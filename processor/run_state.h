#pragma once
// The state of one ticproc run.
//
// The processor is single-threaded and handles one TIC file at a time, so its
// state lives in one record for the whole run: the options read from the
// command line, the counts shown in the progress line, the per-TIC state
// (flags, names, signature byte, description buffer) and the open files.
// The fixed-size buffers keep the limits of the list format: an area name of
// at most 10 characters, a file name of at most 128, a description of at most
// 2449 characters of CR LF-terminated lines.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dos/dos.h"
#include "processor/directory_lock.h"
#include "processor/file_identity.h"
#include "processor/integrity.h"
#include "processor/line_reader.h"

namespace processor {

inline constexpr std::size_t kDescriptionSize = 2450;  // zero byte included
inline constexpr std::size_t kLineSize = 2048;         // 2047 characters and a zero byte
inline constexpr std::size_t kAreaNameMax = 10;
inline constexpr std::size_t kFileNameMax = 128;

// The archive kinds, one bit each in the archive-kind mask.
inline constexpr unsigned kKindZip = 1;
inline constexpr unsigned kKindArj = 2;
inline constexpr unsigned kKindLha = 4;
inline constexpr unsigned kKindArc = 8;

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

struct RunState {
    // Start-up.
    unsigned archiveKindMask = 0;
    std::string commandInterpreter = "COMMAND.COM";

    // Options of this run.
    bool closingLineEnabled = true;
    bool uploadedByWording = false;
    std::uint16_t swapType = 0;
    bool checkCrc = false;  // /CHECKCRC: the Size and Crc lines are checked

    // Progress.
    std::int32_t total = 0;
    std::int32_t processed = 0;

    // Open files.
    dos::Handle newFilesList = dos::kNoHandle;
    dos::Handle ticFile = dos::kNoHandle;
    FileVersion ticVersion;  // the TIC file as its open found it
    LineReader ticReader;
    std::string ticName;  // the directory entry name, in full
    std::string ticPath;  // ticDirectory + ticName
    // The run's own files that a FILE value must not name, known once per
    // run: the new-files list (its open handle) and the configuration.
    bool listKnown = false;
    FileIdentity listIdentity;
    bool configKnown = false;
    FileIdentity configIdentity;
    // The entries of a group could not be written (its journal stays): the
    // run places nothing more. listError: the host's reason (errno).
    bool listFailed = false;
    int listError = 0;
    // Set when the run must stop before the next TIC file (a conflict of the
    // configuration found on the way): the message to show.
    std::string stopReason;
    // An allocation failed somewhere: the run ends with kExitOutOfMemory.
    bool outOfMemory = false;

    // Per TIC file. The names are kept from one TIC file to the next (they
    // show in the activity window); fileNamed says whether they count.
    TicFlags tic;
    std::uint8_t signatureByte = 0;
    StatedIntegrity stated;  // Size and Crc lines, read only with /CHECKCRC
    char areaName[kAreaNameMax + 1] = {};
    char fileName[kFileNameMax + 1] = {};
    char description[kDescriptionSize] = {};
    bool descriptionFull = false;  // a line did not fit: later ones are dropped
    char lineBuffer[kLineSize] = {};

    // The temporary directory's lock, taken around each extraction.
    std::shared_ptr<DirectoryLock> tempDirectoryLock;

    // The date source of the new-files list; tests put a fixed date here.
    dos::Date (*today)() = dos::today;
};

// The one run state of the program.
RunState& runState();

// Puts the run state back to its start values (a fresh run; tests use it).
void resetRunState();

// Empties the description buffer: all 2450 bytes zero, room for lines again.
void clearDescription();

// Resets the per-TIC state before a TIC file is read: the four flags off,
// the signature byte 0, nothing stated, every byte of the description
// buffer zero.
void resetTicState();

}  // namespace processor
