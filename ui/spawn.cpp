#include "ui/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "dos/path.h"

extern char** environ;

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

// The swap file's full path: a name relative to the current directory is
// made absolute now, so that it is the directory of the call that counts.
std::string swapFilePath(const char* swapFile) {
    std::string path = dos::hostPath(swapFile ? swapFile : "");
    if (!path.empty() && path.front() == '/') return path;
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
    std::string full = cwd;
    if (full.back() != '/') full += '/';
    if (path.size() > 2 && path.compare(0, 2, "./") == 0) path.erase(0, 2);
    return full + path;
}

// Creates the swap file and writes the kit's record of this swap into it:
// who swapped, what runs, since when. -1 when the file cannot be made, which
// counts as a disk with no room.
int createSwapFile(const std::string& path, const char* program) noexcept {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    char record[512];
    const int length = std::snprintf(record, sizeof record,
                                     "KORVELD SWAP 1\r\nprocess %ld\r\nstarted %lld\r\nprogram %.400s\r\n",
                                     static_cast<long>(::getpid()),
                                     static_cast<long long>(std::time(nullptr)), program);
    const std::size_t size = length < 0 ? 0 : std::min(sizeof record - 1, static_cast<std::size_t>(length));
    const bool written = ::write(fd, record, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        return -1;
    }
    return 0;
}

// Signals the processor ignores while it waits, as system() does: the keys
// that raise them are meant for the child.
class WaitSignals {
public:
    WaitSignals() noexcept {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &oldInt_);
        ::sigaction(SIGQUIT, &ignore, &oldQuit_);
    }
    ~WaitSignals() {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGQUIT, &oldQuit_, nullptr);
    }
    WaitSignals(const WaitSignals&) = delete;
    WaitSignals& operator=(const WaitSignals&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldQuit_ {};
};

// Starts the child and waits for it. kSpawnRan with the exit code word set,
// or kSpawnNotLoaded with a DOS error code in it.
int runChild(const std::string& path, const std::vector<std::string>& args,
             std::uint16_t& code) noexcept {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child starts with the default handling of every signal and none
    // blocked, whatever the kit set for itself.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::fflush(nullptr);  // our buffered output comes before the child's
    WaitSignals quiet;
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (error != 0) {
        code = dosErrorOf(error);
        return kSpawnNotLoaded;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            code = kDosGeneralFailure;
            return kSpawnRan;
        }
    }
    if (WIFEXITED(status)) code = static_cast<std::uint16_t>(WEXITSTATUS(status));
    else if (WIFSIGNALED(status)) code = static_cast<std::uint16_t>(0x100 | (WTERMSIG(status) & 0xFF));
    else code = kDosGeneralFailure;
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

int spawnProgram(const char* program, const char* commandTail, std::uint16_t* exitCode,
                 const char* swapFile, std::uint16_t swapType) noexcept {
    std::uint16_t ignored = 0;
    std::uint16_t& code = exitCode ? *exitCode : ignored;
    if (swapType > kSwapDisk) swapType = kSwapAny;
    // This host has no expanded or extended memory to swap to.
    if (swapType == kSwapExpanded || swapType == kSwapExtended) return kSpawnNoMedium;

    try {
        const std::string swapPath = swapFilePath(swapFile);
        const char* name = program ? program : "";
        if (createSwapFile(swapPath, name) != 0) return kSpawnNoMedium;

        std::string path = dos::hostPath(name);
        // A name without a directory is a file in the current directory:
        // the loader never searches PATH for it.
        if (path.find('/') == std::string::npos) path = "./" + path;
        std::vector<std::string> args;
        args.emplace_back(name);
        for (std::string& word : splitCommandLine(commandTailSeen(commandTail)))
            args.push_back(std::move(word));

        int result = kSpawnNotLoaded;
        if (*name == '\0') code = kDosFileNotFound;
        else result = runChild(path, args, code);
        ::unlink(swapPath.c_str());
        return result;
    } catch (...) {
        code = kDosNoMemory;
        return kSpawnNotLoaded;
    }
}

}  // namespace ui
