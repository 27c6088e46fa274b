#include "processor/archive.h"

#include <cstring>
#include <string>

#include "config/config.h"
#include "dos/dos.h"
#include "processor/file_name.h"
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

// The command field of the kind that a signature byte marks, nullptr for none.
char* commandFieldFor(config::Record& rec, unsigned char signatureByte) noexcept {
    switch (archiveKindOf(signatureByte)) {
        case kKindZip: return rec.zipCommand;
        case kKindArj: return rec.arjCommand;
        case kKindLha: return rec.lhaCommand;
        case kKindArc: return rec.arcCommand;
        default: return nullptr;
    }
}

}  // namespace

unsigned archiveKindOf(unsigned char signatureByte) noexcept {
    // The first byte of each archive kind's files. An LHA archive starts with
    // its first header's length: 0x22 for a level-0 header with a full 8.3
    // name, the form this kind is recognised by.
    switch (signatureByte) {
        case 0x50: return kKindZip;  // "P" of "PK"
        case 0x60: return kKindArj;
        case 0x22: return kKindLha;
        case 0x1A: return kKindArc;
        default: return 0;
    }
}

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

bool extractArchiveDescription(Run& run) noexcept {
    TicState& tic = run.tic;
    const config::Record& rec = run.record;
    const std::string_view tempDirectory = config::fieldText(rec.tempDirectory);
    try {
        const std::string description = std::string(tempDirectory) + kArchiveMemberName;
        dos::remove(description.c_str());
    } catch (...) {
        return false;
    }

    char* field = commandFieldFor(run.record, tic.signatureByte);
    if (field == nullptr) return false;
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

    ui::activateWindow(run.screen.windows().spawnScreen);
    ui::setCursor(0, 0);  // the child's output begins at the top-left corner
    ui::suspendKit();
    const int spawned =
        ui::spawnProgram(run.commandInterpreter.c_str(), tail, &exitCode, swapFile, run.options.swapType);
    ui::resumeKit();
    // The spawn removed its own swap file; a TICSWAP.SWP it did not create
    // (a received file of that name) is left alone.
    run.screen.redraw();
    ui::flushKeys();
    return spawned == ui::kSpawnRan && exitCode == 0;
}

}  // namespace processor
