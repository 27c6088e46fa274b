#include "ui/spawn.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string_view>

#include "dos/child.h"
#include "dos/dos.h"
#include "dos/host_files.h"
#include "dos/path.h"
#include "dos/unnamed.h"
#include "ui/internal/kit_state.h"

namespace ui {
namespace {

// The errno of a failed load, as the DOS error code a spawn kit reports.
std::uint16_t dosErrorOf(int error) noexcept {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return kDosFileNotFound;
        case EACCES:
        case EPERM:
        case EISDIR: return kDosAccessDenied;
        case ENOMEM:
        case E2BIG:
        case EAGAIN: return kDosNoMemory;
        case ENOEXEC: return kDosBadFormat;
        default: return kDosGeneralFailure;
    }
}

// The host path of the program, a DOS path resolved through the drive map
// (a name without a directory is a file in the current directory: the
// loader never searches PATH for it). The interpreter is the same for every
// archive of a run, so the last resolution is kept; `fresh` resolves again.
std::string programPath(const char* program, bool fresh) {
    internal::LastProgram& last = internal::kit().lastProgram;
    std::string& lastProgram = last.program;
    std::string& lastPath = last.path;
    std::string& lastDirectory = last.directory;
    // A host path from the root does not depend on the current directory.
    const bool rooted = !lastPath.empty() && lastPath.front() == '/';
    if (!fresh && rooted && lastProgram == program) return lastPath;
    const std::string directory = dos::currentDirectory();
    if (!fresh && !lastPath.empty() && lastProgram == program && lastDirectory == directory) return lastPath;
    std::string path = dos::hostPath(program);
    if (path.find('/') == std::string::npos) path = "./" + path;
    lastProgram = program;
    lastPath = path;
    lastDirectory = directory;
    return path;
}

// How the kit's swap record begins; the process's number follows.
constexpr std::string_view kSwapRecordStart = "KORVELD SWAP 1\r\nprocess ";

// A swap record of a run that is gone: killed while its child ran, it
// could not remove it. Only a record in our own form naming a process
// that no longer exists; a process of that number that lives (even one
// that got the number since) keeps it. A record is whole before it has its
// name, so an empty one, or one whose bytes are NULs or a start of our form
// with NULs after it, is what a power cut left of a record (its name on
// the disk, its bytes not): it is left behind too.
bool swapRecordLeftBehind(std::string_view record) {
    const std::size_t written = record.find_last_not_of('\0');
    const std::string_view kept = record.substr(0, written == std::string_view::npos ? 0 : written + 1);
    if (kept.size() < record.size() || kept.empty()) {
        const std::size_t start = std::min(kept.size(), kSwapRecordStart.size());
        if (kept.substr(0, start) == kSwapRecordStart.substr(0, start)) return true;
    }
    if (!record.starts_with(kSwapRecordStart)) return false;
    record.remove_prefix(kSwapRecordStart.size());
    long process = 0;
    std::size_t digits = 0;
    while (digits < record.size() && digits < 10 && record[digits] >= '0' && record[digits] <= '9')
        process = process * 10 + (record[digits++] - '0');
    if (digits == 0 || record.substr(digits, 2) != "\r\n" || process <= 0 || process == dos::processIdentity())
        return false;
    return !dos::processLives(process);
}

// The kit's record of the swap (who swapped, what runs, since when), kept
// in the swap file for the time of the child: a record file of the DOS
// layer, so a received file that happens to be called TICSWAP.SWP, or
// another run's swap file, is never truncated, replaced or removed (the
// record is then kept without a name).
bool createSwapRecord(dos::RecordFile& swap, const char* swapFile, const char* program) noexcept {
    char record[512];
    const int length = std::snprintf(record, sizeof record, "%.*s%ld\r\nstarted %lld\r\nprogram %.400s\r\n",
                                     static_cast<int>(kSwapRecordStart.size()), kSwapRecordStart.data(),
                                     dos::processIdentity(), static_cast<long long>(std::time(nullptr)), program);
    const std::size_t size = length < 0 ? 0 : std::min(sizeof record - 1, static_cast<std::size_t>(length));
    try {
        return swap.create(swapFile, record, size, swapRecordLeftBehind);
    } catch (const std::bad_alloc&) {  // no record, as for a swap file that cannot be made
        return false;
    }
}

}  // namespace

// Where the child's output goes: the log file named by KORVELD_ARCHIVER_LOG
// (appended to, created when missing, never through a link, and only when
// it is an ordinary file, so that the terminal can never be named), else
// nowhere: -1.
int openChildLog() noexcept {
    const char* name = dos::getEnvironment(kChildLogVariable);
    return name == nullptr ? -1 : dos::openLog(name);
}

namespace {

// The children's log for one spawn (-1: none), closed on every way out of
// it, a failed allocation's too.
class SpawnLog {
public:
    SpawnLog() noexcept : fd_(openChildLog()) {}
    SpawnLog(const SpawnLog&) = delete;
    SpawnLog& operator=(const SpawnLog&) = delete;
    ~SpawnLog() {
        if (fd_ >= 0) dos::close(fd_);
    }
    int fd() const noexcept { return fd_; }

private:
    int fd_;
};

}  // namespace

// The line that tells, in the log, which command the output after it
// belongs to; control bytes are shown as '?'. The time is the caller's
// stamp, or the seconds since the epoch without one.
void logChildCommand(int log, const char* program, std::string_view tail, std::string_view stamp) noexcept {
    char line[600];
    const std::string seconds = stamp.empty() ? std::to_string(static_cast<long long>(std::time(nullptr))) : "";
    if (stamp.empty()) stamp = seconds;
    const int length = std::snprintf(line, sizeof line, "==== %.*s %.200s %.*s", static_cast<int>(stamp.size()),
                                     stamp.data(), program, static_cast<int>(tail.size()), tail.data());
    if (length <= 0) return;
    std::size_t size = std::min(sizeof line - 2, static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char>(line[i]) < 32 || line[i] == 127) line[i] = '?';
    line[size++] = '\n';
    dos::writeLog(log, std::string_view(line, size));
}

namespace {

// Starts the child, its output to `log` (or nowhere when -1), and waits for
// it. kSpawnRan with the exit code word set, or kSpawnNotLoaded with a DOS
// error code in it.
int runChild(const std::string& path, const std::vector<std::string>& args, int log, std::uint16_t& code) {
    dos::ChildSetup setup;
    setup.output = log >= 0 ? log : dos::kChildDiscard;
    setup.errors = setup.output;
    const dos::ChildEnd end = dos::runChild(path, args, setup);
    if (!end.started) {
        code = dosErrorOf(end.error);
        return kSpawnNotLoaded;
    }
    code = end.signalled ? static_cast<std::uint16_t>(0x100 | (end.code & 0xFF))
                         : static_cast<std::uint16_t>(end.code & 0xFF);
    return kSpawnRan;
}

}  // namespace

std::string_view commandTailSeen(const char* commandTail) noexcept {
    if (commandTail == nullptr) return {};
    std::size_t length = 0;
    while (length < kCommandTailMax && commandTail[length] != '\0' && commandTail[length] != '\r' &&
           commandTail[length] != '\n')
        ++length;
    return {commandTail, length};
}

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    std::size_t at = 0;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    for (;;) {
        while (at < line.size() && isBlank(line[at])) ++at;
        if (at >= line.size()) break;
        std::string arg;
        bool quoted = false;
        while (at < line.size() && (quoted || !isBlank(line[at]))) {
            if (line[at] == '\\') {
                std::size_t slashes = 0;
                while (at < line.size() && line[at] == '\\') ++slashes, ++at;
                if (at < line.size() && line[at] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg += '"';
                        ++at;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (line[at] == '"') {
                // Inside quotes, a doubled quote stands for one quote.
                if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
                    arg += '"';
                    at += 2;
                } else {
                    quoted = !quoted;
                    ++at;
                }
            } else {
                arg += line[at++];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

int spawnHostProgram(const HostProgram& program, const char* shownProgram, std::string_view shownTail,
                     dos::ChildEnd& end, const char* swapFile, std::uint16_t swapType,
                     std::string_view logStamp) noexcept {
    end = dos::ChildEnd{};
    if (swapType > kSwapDisk) swapType = kSwapAny;
    if (swapType == kSwapExpanded || swapType == kSwapExtended) return kSpawnNoMedium;
    try {
        dos::RecordFile swap;
        if (!createSwapRecord(swap, swapFile, shownProgram)) return kSpawnNoMedium;
        const SpawnLog log;
        if (log.fd() >= 0) logChildCommand(log.fd(), shownProgram, shownTail, logStamp.substr(0, 64));
        dos::ChildSetup setup;
        setup.output = log.fd() >= 0 ? log.fd() : dos::kChildDiscard;
        setup.errors = setup.output;
        setup.directory = program.directory;
        setup.fileSizeLimit = program.fileSizeLimit;
        end = dos::runChild(program.path, program.args, setup);
        return end.started ? kSpawnRan : kSpawnNotLoaded;
    } catch (const std::bad_alloc&) {  // the spawn is noexcept: not loaded, for want of memory
        end.error = ENOMEM;
        return kSpawnNotLoaded;
    }
}

void logChildMessage(std::string_view text) noexcept {
    // One write per line, as the children's output is appended.
    std::string line;
    try {
        line.assign(text);
        line += '\n';
    } catch (const std::bad_alloc&) {  // the call is noexcept: the line is left out
        return;
    }
    const SpawnLog log;
    if (log.fd() >= 0) dos::writeLog(log.fd(), line);
}

int spawnProgram(const char* program, const char* commandTail, std::uint16_t* exitCode, const char* swapFile,
                 std::uint16_t swapType, std::string_view logStamp) noexcept {
    std::uint16_t ignored = 0;
    std::uint16_t& code = exitCode ? *exitCode : ignored;
    if (swapType > kSwapDisk) swapType = kSwapAny;
    // This host has no expanded or extended memory to swap to.
    if (swapType == kSwapExpanded || swapType == kSwapExtended) return kSpawnNoMedium;

    try {
        const char* name = program ? program : "";
        dos::RecordFile swap;
        if (!createSwapRecord(swap, swapFile, name)) return kSpawnNoMedium;

        std::string path = programPath(name, false);
        std::vector<std::string> args;
        args.emplace_back(name);
        for (std::string& word : splitCommandLine(commandTailSeen(commandTail)))
            args.push_back(std::move(word));

        if (*name == '\0') {
            code = kDosFileNotFound;
            return kSpawnNotLoaded;
        }
        const SpawnLog log;
        if (log.fd() >= 0) logChildCommand(log.fd(), name, commandTailSeen(commandTail), logStamp.substr(0, 64));
        int result = runChild(path, args, log.fd(), code);
        if (result == kSpawnNotLoaded && code == kDosFileNotFound) {
            // The program's file was found under another name last time:
            // look for it afresh.
            const std::string fresh = programPath(name, true);
            if (fresh != path) result = runChild(fresh, args, log.fd(), code);
        }
        return result;
    } catch (const std::bad_alloc&) {  // the spawn is noexcept: not loaded, for want of memory
        code = kDosNoMemory;
        return kSpawnNotLoaded;
    }
}

}  // namespace ui
