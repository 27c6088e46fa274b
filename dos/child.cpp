#include "dos/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "dos/internal/host_ops.h"
#include "dos/internal/host_state.h"

extern char** environ;

namespace dos {
namespace {

// The most of a child's standard output kept for the caller; the rest is
// read and dropped, so that the child never blocks on a full pipe.
constexpr std::size_t kCollectLimit = 16u << 20;

volatile sig_atomic_t waitedChild = 0;

void passOn(int signal) {
    const pid_t pid = waitedChild;
    if (pid > 0) ::kill(pid, signal);
}

// For the time of a wait: the interrupt and quit signals (and the ending
// ones when asked) are passed on to the child instead of acting here. They
// are held back from the start until the child is known, so that one that
// comes while the child starts is passed on too, not lost.
class SignalRelay {
public:
    explicit SignalRelay(bool ending) : count_(ending ? std::size(kSignals) : 2) {
        sigset_t relayed;
        sigemptyset(&relayed);
        for (std::size_t i = 0; i < count_; ++i) sigaddset(&relayed, kSignals[i]);
        ::sigprocmask(SIG_BLOCK, &relayed, &oldMask_);
        struct sigaction relay {};
        relay.sa_handler = passOn;
        sigemptyset(&relay.sa_mask);
        for (std::size_t i = 0; i < count_; ++i) ::sigaction(kSignals[i], &relay, &old_[i]);
    }
    ~SignalRelay() {
        waitedChild = 0;
        for (std::size_t i = 0; i < count_; ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
        ::sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    }
    SignalRelay(const SignalRelay&) = delete;
    SignalRelay& operator=(const SignalRelay&) = delete;

    // The child is there (or none could be started: 0): what was held back
    // comes through now.
    void watch(pid_t pid) {
        waitedChild = pid;
        ::sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    }

private:
    static constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
    std::size_t count_;
    sigset_t oldMask_ {};
    struct sigaction old_[std::size(kSignals)] {};
};

// The limit on the size of files written, set for as long as it lives (a
// child started meanwhile inherits it).
class FileSizeLimit {
public:
    explicit FileSizeLimit(long bytes) {
        if (bytes <= 0 || ::getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
        struct rlimit limit = old_;
        const rlim_t wanted = static_cast<rlim_t>(bytes);
        if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > wanted) limit.rlim_cur = wanted;
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        if (set_) ::setrlimit(RLIMIT_FSIZE, &old_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return set_; }

private:
    struct rlimit old_ {};
    bool set_ = false;
};

// The environment of the child: ours, with LC_ALL=C when asked.
class Environment {
public:
    explicit Environment(bool plainLocale) {
        if (!plainLocale) return;
        for (char** entry = environ; entry && *entry; ++entry)
            if (std::strncmp(*entry, "LC_ALL=", 7) != 0) entries_.push_back(*entry);
        entries_.push_back(const_cast<char*>("LC_ALL=C"));
        entries_.push_back(nullptr);
    }
    char** get() { return entries_.empty() ? environ : entries_.data(); }

private:
    std::vector<char*> entries_;
};

std::vector<char*> argumentVector(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

ChildEnd endOf(int status) {
    ChildEnd end;
    end.started = true;
    if (WIFEXITED(status)) {
        end.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signalled = true;
        end.code = WTERMSIG(status);
    }
    return end;
}

// Points `target` at `fd`, or at /dev/null for kChildDiscard; kChildInherit
// leaves it.
bool redirect(int target, int fd) {
    if (fd == kChildInherit) return true;
    if (fd == kChildDiscard) {
        const int null = ::open("/dev/null", target == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null < 0) return false;
        if (null != target) {
            const bool moved = ::dup2(null, target) >= 0;
            ::close(null);
            return moved;
        }
        return true;
    }
    return fd == target || ::dup2(fd, target) >= 0;
}

// /dev/null, open for reading and writing for the life of the process (not
// inherited by children): each child's standard input, and its outputs when
// they are discarded, are copies of it, so no child looks the device up
// again. -1 when it cannot be had that way (then each child opens it).
int nullDevice() {
    static const int fd = [] {
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0 && null <= STDERR_FILENO) {
            // A standard descriptor that was closed: never taken for this.
            ::close(null);
            return -1;
        }
        return null;
    }();
    return fd;
}

// False only when this process can have no controlling terminal now or
// later: it has none (/dev/tty is no device for it) and it leads no session,
// so it can never gain one. Its children then have none either, and a
// session of their own (whose making costs the kernel a scheduling group
// each time) adds nothing.
bool mayHaveTerminal() {
    bool& none = internal::host().noTerminal;
    if (::getsid(0) == ::getpid()) return true;
    if (none) return false;
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (tty >= 0) {
        ::close(tty);
        return true;
    }
    none = errno == ENXIO;
    return !none;
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, at least 0, at most what poll takes.
int msUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > 1000000 ? 1000000 : static_cast<int>(left);
}

// Waits for the child `pid` until `deadline`: true when it has ended (its
// status in `status`). `collect` is the read end of its output pipe, or -1;
// what comes through it meanwhile goes to `collected`. The child is watched
// through a pidfd, so that its end is seen at once, whoever else holds its
// pipe; where there is none, by a short poll of waitpid.
bool waitUntil(pid_t pid, int pidfd, Clock::time_point deadline, int& collect, std::string* collected, int& status) {
    char buffer[8192];
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) {
            status = SIGKILL;  // lost: taken as killed
            return true;
        }
        const int wait = msUntil(deadline);
        if (wait == 0) return false;
        pollfd fds[2];
        nfds_t count = 0;
        if (pidfd >= 0) fds[count++] = pollfd{pidfd, POLLIN, 0};
        if (collect >= 0) fds[count++] = pollfd{collect, POLLIN, 0};
        const int ready = ::poll(fds, count, pidfd >= 0 ? wait : std::min(wait, 20));
        if (ready < 0 && errno != EINTR) ::usleep(20000);
        if (collect >= 0 && count > 0 && (fds[count - 1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t got = ::read(collect, buffer, sizeof buffer);
            if (got > 0) {
                if (collected && collected->size() < kCollectLimit)
                    collected->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(collect);
                collect = -1;
            }
        }
    }
}

// Waits for a child that has a time limit: SIGTERM to its process group
// when the limit passes, SIGKILL when the grace time passes too. The output
// that is still in its pipe when it ends is taken; a process it left
// holding the pipe is not waited for.
ChildEnd waitWithLimit(pid_t pid, const ChildSetup& setup, int collect) {
    // A pidfd, where the kernel has them (-1: the poll of waitpid does).
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    const Clock::time_point start = Clock::now();
    bool timedOut = false, killed = false;
    if (!waitUntil(pid, pidfd, start + std::chrono::milliseconds(setup.timeLimitMs), collect, setup.collected,
                   status)) {
        timedOut = true;
        ::kill(-pid, SIGTERM);
        ::kill(pid, SIGTERM);  // should it have left its group
        const long grace = setup.killGraceMs > 0 ? setup.killGraceMs : 0;
        if (!waitUntil(pid, pidfd, Clock::now() + std::chrono::milliseconds(grace), collect, setup.collected, status)) {
            killed = true;
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    if (collect >= 0) {
        // What it wrote before its end, without waiting for anyone else.
        ::fcntl(collect, F_SETFL, ::fcntl(collect, F_GETFL) | O_NONBLOCK);
        char buffer[8192];
        ssize_t got;
        while ((got = ::read(collect, buffer, sizeof buffer)) > 0)
            if (setup.collected && setup.collected->size() < kCollectLimit)
                setup.collected->append(buffer, static_cast<std::size_t>(got));
        ::close(collect);
    }
    ChildEnd end = endOf(status);
    end.timedOut = timedOut;
    end.killed = killed;
    return end;
}

}  // namespace

int shareWithChildren(int handle) {
    const int flags = ::fcntl(handle, F_GETFD);
    return flags >= 0 && ::fcntl(handle, F_SETFD, flags & ~FD_CLOEXEC) == 0 ? 0 : -1;
}

std::string handlePath(int handle) { return internal::openFilePath(handle, true); }

ChildEnd runChild(const std::string& path, const std::vector<std::string>& args, const ChildSetup& setup) {
    std::vector<char*> argv = argumentVector(args);
    Environment environment(setup.plainLocale);

    const bool collect = setup.output == kChildCollect;
    int pipeFds[2] = {-1, -1};
    if (collect && ::pipe2(pipeFds, O_CLOEXEC) != 0) return ChildEnd{false, errno, false, 0, false, false};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    const int null = nullDevice();
    if (null >= 0) posix_spawn_file_actions_adddup2(&actions, null, STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const auto point = [&](int target, int fd) {
        if (fd == kChildInherit) return;
        if (fd == kChildDiscard && null >= 0) posix_spawn_file_actions_adddup2(&actions, null, target);
        else if (fd == kChildDiscard) posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
        else posix_spawn_file_actions_adddup2(&actions, fd, target);
    };
    point(STDOUT_FILENO, collect ? pipeFds[1] : setup.output);
    point(STDERR_FILENO, setup.errors);
    if (!setup.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.directory.c_str());
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (setup.ownSession && mayHaveTerminal()) {
        flags |= POSIX_SPAWN_SETSID;
    } else if (setup.timeLimitMs > 0) {
        // A group of its own, which the time limit ends as a whole.
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, flags);

    std::fflush(nullptr);  // our buffered output comes before the child's
    SignalRelay relay(setup.passEndingSignals);
    pid_t pid = -1;
    int error = 0;
    {
        FileSizeLimit limit(setup.fileSizeLimit);
        if (setup.fileSizeLimit > 0 && !limit.set()) error = errno ? errno : EINVAL;
        else error = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environment.get());
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (collect) ::close(pipeFds[1]);
    relay.watch(error == 0 ? pid : 0);
    if (error != 0) {
        if (collect) ::close(pipeFds[0]);
        return ChildEnd{false, error, false, 0, false, false};
    }
    if (setup.timeLimitMs > 0) return waitWithLimit(pid, setup, collect ? pipeFds[0] : -1);

    if (collect) {
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
            if (got > 0) {
                if (setup.collected && setup.collected->size() < kCollectLimit)
                    setup.collected->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
        ::close(pipeFds[0]);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return ChildEnd{true, errno, true, SIGKILL, false, false};
    }
    return endOf(status);
}

int shellStatus(const ChildEnd& end) noexcept {
    if (!end.started) return end.error == ENOENT || end.error == ENOTDIR ? kExitNotFound : kExitNotRunnable;
    return end.signalled ? 128 + end.code : end.code;
}

int execInPlace(const std::string& path, const std::vector<std::string>& args, const ChildSetup& setup) {
    if (setup.output == kChildCollect) return EINVAL;
    if (setup.ownSession && mayHaveTerminal() && ::setsid() < 0 && ::getsid(0) != ::getpid()) return EPERM;
    std::vector<char*> argv = argumentVector(args);
    Environment environment(setup.plainLocale);
    if (!redirect(STDIN_FILENO, kChildDiscard) || !redirect(STDOUT_FILENO, setup.output) ||
        !redirect(STDERR_FILENO, setup.errors))
        return errno ? errno : EIO;
    if (!setup.directory.empty() && ::chdir(setup.directory.c_str()) != 0) return errno;
    if (setup.fileSizeLimit > 0) {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return errno;
        const rlim_t wanted = static_cast<rlim_t>(setup.fileSizeLimit);
        if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > wanted) limit.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return errno;
    }
    // Handled signals go back to their default with the exec itself; these
    // are the ones a caller may have set to be ignored.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGXFSZ, SIGTSTP, SIGTTOU, SIGTTIN})
        ::sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::fflush(nullptr);
    ::execve(path.c_str(), argv.data(), environment.get());
    return errno;
}

}  // namespace dos
