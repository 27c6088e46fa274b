#include "processor/archive.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "config/archive_kind.h"
#include "config/config.h"
#include "dos/dos.h"
#include "dos/escape.h"
#include "dos/host_files.h"
#include "dos/path.h"
#include "dos/unnamed.h"
#include "processor/file_name.h"
#include "processor/run_log.h"
#include "processor/run_state.h"
#include "processor/screen.h"
#include "ui/kit.h"
#include "ui/spawn.h"

namespace processor {
namespace {

// Appends to the command tail; false (and nothing written) when the text
// would not fit in its 127 characters.
class TailWriter {
public:
    explicit TailWriter(char (&tail)[kCommandTailSize]) : tail_(tail) { tail_[0] = '\0'; }

    bool append(std::string_view text) noexcept {
        if (length_ + text.size() > kCommandTailSize - 1) {
            overflow_ = true;
            return false;
        }
        std::memcpy(tail_ + length_, text.data(), text.size());
        length_ += text.size();
        tail_[length_] = '\0';
        return true;
    }
    bool overflowed() const noexcept { return overflow_; }

private:
    char (&tail_)[kCommandTailSize];
    std::size_t length_ = 0;
    bool overflow_ = false;
};

// Tells what keeps every archive (of a kind) from its description, once a
// run: on the screen, and on standard error (in a terminal once the screen
// is gone).
void tellOnce(Run& run, const std::string& problem) {
    run.screen.showActivityNote(problem);
    run.tell(problem);
}

// The command interpreter cannot be run: no archive's description can be
// taken.
void tellInterpreterProblem(Run& run, std::uint16_t dosError) {
    if (run.interpreterProblemTold) return;
    run.interpreterProblemTold = true;
    const char* why = dosError == ui::kDosFileNotFound   ? "not found"
                      : dosError == ui::kDosAccessDenied ? "access denied"
                      : dosError == ui::kDosBadFormat    ? "not a program that can be run"
                      : dosError == ui::kDosNoMemory     ? "not enough memory"
                                                         : "it could not be started";
    // The host file that was looked for (a name without a directory is the
    // current directory's).
    const std::string host = dos::absoluteHostPath(dos::hostPath(run.commandInterpreter));
    std::string problem = "the command interpreter " + dos::escapeControls(run.commandInterpreter);
    if (!host.empty() && host != run.commandInterpreter) problem += " (" + dos::escapeControls(host) + ")";
    problem += std::string(" cannot be run: ") + why + "; archives keep their TIC descriptions";
    tellOnce(run, problem);
}

}  // namespace

int buildCommandTail(char* command, const CommandValues& values, char (&tail)[kCommandTailSize]) noexcept {
    TailWriter out(tail);
    out.append("/c ");
    bool first = true;
    char* at = command;
    for (;;) {
        while (*at == ' ') *at++ = '\0';
        if (*at == '\0') break;
        char* word = at;
        while (*at != '\0' && *at != ' ') ++at;
        if (*at == ' ') *at++ = '\0';

        const std::string_view text = word;
        if (first) {
            out.append(text);  // the archiver itself, never a placeholder
            first = false;
        } else if (text.rfind("%1", 0) == 0) {
            out.append(values.inboundDirectory);
            out.append(values.fileName);
            out.append(text.substr(2));
        } else if (text.rfind("%2", 0) == 0) {
            out.append(kArchiveMemberName);
            out.append(text.substr(2));
        } else if (text.rfind("%3", 0) == 0) {
            std::string_view directory = values.tempDirectory;
            if (!directory.empty()) directory.remove_suffix(1);  // its trailing backslash
            out.append(directory);
            out.append(text.substr(2));
        } else {
            out.append(text);
        }
        out.append(" ");
        if (out.overflowed()) break;
    }
    if (out.overflowed()) {
        tail[0] = '\0';
        return kTailTooLong;
    }
    if (first) {
        tail[0] = '\0';
        return kTailNoCommand;
    }
    return kTailBuilt;
}

bool fileNameFitsCommand(std::string_view fileName, std::string_view inboundDirectory) noexcept {
    // Brackets are wildcards to some archivers (they would read another
    // file of the inbound directory); a leading dash would make the archive
    // a switch when nothing stands before the name.
    if (!isPlainFileName(fileName) || fileName.find_first_of("[]") != std::string_view::npos) return false;
    return !(inboundDirectory.empty() && fileName.front() == '-');
}

bool extractArchiveDescription(Run& run) {
    TicState& tic = run.tic;
    const config::Record& rec = run.record;
    const std::string_view tempDirectory = config::fieldText(rec.tempDirectory);
    const std::string description = std::string(tempDirectory) + kArchiveMemberName;
    dos::remove(description.c_str());

    const config::ArchiveKind* kind = config::archiveKindOfSignature(tic.signatureByte);
    if (kind == nullptr) return false;
    char* field = run.record.*kind->command;
    // The FILE value came from outside: it reaches the command line only as
    // a plain file name of this TIC file.
    const std::string_view fileName = config::fieldText(tic.fileName);
    const std::string_view inboundDirectory = config::fieldText(rec.inboundDirectory);
    if (!tic.flags.fileNamed || !fileNameFitsCommand(fileName, inboundDirectory)) return false;

    const std::string_view command = config::fieldText(field, config::kCommandSize);
    std::memcpy(tic.lineBuffer, command.data(), command.size());
    tic.lineBuffer[command.size()] = '\0';
    char tail[kCommandTailSize];
    const CommandValues values{inboundDirectory, fileName, tempDirectory};
    if (buildCommandTail(tic.lineBuffer, values, tail) != kTailBuilt) return false;

    char swapFile[config::kPathSize];
    std::strcpy(swapFile, kSwapFileName);
    std::uint16_t exitCode = 0xFFFF;

    // With a settings file the archiver log's time has the run log's form;
    // without one it stays as it always was (seconds since the epoch).
    // Made before the kit is suspended: nothing may fail between that and
    // its resumption.
    const std::string stamp = run.settings.present ? isoLocalTime(std::time(nullptr)) : std::string();
    ui::activateWindow(run.screen.windows().spawnScreen);
    ui::setCursor(0, 0);  // the child's output begins at the top-left corner
    ui::suspendKit();
    // The steps of the ticcmd beside us taken here, its archiver our one
    // child; else (another interpreter, or a command ticcmd must run
    // itself) the interpreter.
    const OwnExtraction::Result own = run.ownExtraction.extract(tail, swapFile, run.options.swapType, stamp);
    int spawned = ui::kSpawnRan;
    if (own == OwnExtraction::Result::NotOurs)
        spawned =
            ui::spawnProgram(run.commandInterpreter.c_str(), tail, &exitCode, swapFile, run.options.swapType, stamp);
    ui::resumeKit();
    // The spawn removed its own swap file; a TICSWAP.SWP it did not create
    // (a received file of that name) is left alone.
    run.screen.redraw();
    ui::flushKeys();
    if (const std::string problem = run.ownExtraction.takeProblem(); !problem.empty()) tellOnce(run, problem);
    if (own != OwnExtraction::Result::NotOurs) return own == OwnExtraction::Result::Extracted;
    if (spawned == ui::kSpawnNotLoaded) tellInterpreterProblem(run, exitCode);
    if (spawned != ui::kSpawnRan) return false;
    // 0 is success; 1 is the archivers' word for a warning after a good
    // extraction, and counts where a FILE_ID.DIZ came out (the reader takes
    // it only when it is whole text within the limit). A signal (0x100 and
    // up) or any other code keeps the TIC description.
    return exitCode == 0 || (exitCode == 1 && dos::isFile(description.c_str()));
}

}  // namespace processor
