/*
 * Runs one program through posix_spawn and waits for it. The argument and environment arrays are
 * built first, then an optional pipe for its output, then the spawn settings; after the start the
 * pipe is read to its end before the wait status becomes an exit code. Meanwhile runningChild
 * holds the pid for the signal handler, which SignalRelay installs before the spawn and takes out
 * again on each return after it.
 */
#include "tools/ticcmd/child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace ticcmd {
namespace {

// The child in its own session does not get the terminal's signals; ticcmd
// hands on the ones that end a program.
volatile sig_atomic_t runningChild = 0;

void passOn(int signal) {
    const pid_t pid = runningChild;
    // Zero means no child; kill with pid 0 would signal ticcmd's own process group.
    if (pid > 0) ::kill(pid, signal);
}

constexpr int kPassedSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

class SignalRelay {
public:
    SignalRelay() {
        // SA_RESTART is not set: a passed signal can make read and waitpid return EINTR, and both
        // loops in runChild then try again.
        struct sigaction relay {};
        relay.sa_handler = passOn;
        sigemptyset(&relay.sa_mask);
        for (std::size_t i = 0; i < std::size(kPassedSignals); ++i)
            ::sigaction(kPassedSignals[i], &relay, &old_[i]);
    }
    ~SignalRelay() {
        for (std::size_t i = 0; i < std::size(kPassedSignals); ++i)
            ::sigaction(kPassedSignals[i], &old_[i], nullptr);
    }
    SignalRelay(const SignalRelay&) = delete;
    SignalRelay& operator=(const SignalRelay&) = delete;

private:
    struct sigaction old_[std::size(kPassedSignals)] {};
};

}  // namespace

int runChild(const std::string& path, const std::vector<std::string>& args, const ChildRun& how) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (how.plainLocale && std::strncmp(*entry, "LC_ALL=", 7) == 0) continue;
        environment.emplace_back(*entry);
    }
    if (how.plainLocale) environment.emplace_back("LC_ALL=C");
    std::vector<char*> envp;
    // Pointers are taken only once the list is complete, since growing it could move the strings.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (how.output && ::pipe2(pipeFds, O_CLOEXEC) != 0) return kExitNotRunnable;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copy made by dup2 loses close-on-exec, so the child keeps its standard output but
    // neither original pipe end.
    if (how.output) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (!how.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, how.directory.c_str());
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    // Signals ignored in ticcmd would stay ignored across exec; they go back to their defaults,
    // and the child starts with none blocked.
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::fflush(nullptr);
    SignalRelay relay;
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // With our write end still open, the read loop would never see end of file.
    if (how.output) ::close(pipeFds[1]);
    if (error != 0) {
        if (how.output) ::close(pipeFds[0]);
        return error == ENOENT || error == ENOTDIR ? kExitNotFound : kExitNotRunnable;
    }
    runningChild = pid;

    // Reading comes before waiting: a child that fills the pipe blocks until someone reads.
    if (how.output) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
            if (got > 0) how.output->append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR) break;
        }
        ::close(pipeFds[0]);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            runningChild = 0;
            return kExitNotRunnable;
        }
    }
    runningChild = 0;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGTERM (15) gives 143.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return kExitNotRunnable;
}

}  // namespace ticcmd
