// Child programs started by dos::runChild and dos::execInPlace: real
// programs (sh) in a scratch directory.
#include "dos/child.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir.h"

namespace {

using korveld::test::ScratchDir;

dos::ChildEnd sh(const std::string& script, const dos::ChildSetup& setup = {}) {
    return dos::runChild("/bin/sh", {"sh", "-c", script}, setup);
}

// Runs `body` in a process of its own that leads no session, in a session
// with a controlling terminal (a pseudo-terminal) or without one: its exit
// code, 90 and up when the set-up failed.
template <typename Body>
int inProcess(bool terminal, Body body) {
    const pid_t leader = ::fork();
    if (leader < 0) return 99;
    if (leader == 0) {
        ::setsid();
        if (terminal) {
            const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
            if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) ::_exit(90);
            if (::open(::ptsname(master), O_RDWR) < 0) ::_exit(91);  // the session's terminal now
        }
        const pid_t caller = ::fork();
        if (caller == 0) {
            const bool hasTerminal = ::open("/dev/tty", O_RDWR | O_NOCTTY) >= 0;
            if (hasTerminal != terminal) ::_exit(92);
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(caller, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 93);
    }
    int status = 0;
    if (::waitpid(leader, &status, 0) != leader || !WIFEXITED(status)) return 98;
    return WEXITSTATUS(status);
}

TEST(Child, HowItEnds) {
    struct Case {
        const char* script;
        bool signalled;
        int code;
        int status;
    };
    const Case cases[] = {
        {"exit 0", false, 0, 0},
        {"exit 7", false, 7, 7},
        {"kill -SEGV $$", true, SIGSEGV, 128 + SIGSEGV},
        {"kill -TERM $$", true, SIGTERM, 128 + SIGTERM},
    };
    for (const Case& c : cases) {
        const dos::ChildEnd end = sh(c.script);
        EXPECT_TRUE(end.started) << c.script;
        EXPECT_EQ(end.signalled, c.signalled) << c.script;
        EXPECT_EQ(end.code, c.code) << c.script;
        EXPECT_EQ(dos::shellStatus(end), c.status) << c.script;
    }
    ScratchDir scratch;
    scratch.write("plain", "not a program");
    const dos::ChildEnd missing = dos::runChild((scratch / "missing").string(), {"missing"});
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(dos::shellStatus(missing), dos::kExitNotFound);
    const dos::ChildEnd plain = dos::runChild((scratch / "plain").string(), {"plain"});
    EXPECT_FALSE(plain.started);
    EXPECT_EQ(dos::shellStatus(plain), dos::kExitNotRunnable);
}

// Nothing can wait for an answer and nothing reaches our output unless
// asked.
TEST(Child, InputOutputAndDirectory) {
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string probe =
        "readlink /proc/self/fd/0 > " + dir + "/stdin; "
        "echo OUT; echo ERR >&2; pwd > " + dir + "/cwd; echo \"$LC_ALL\" > " + dir + "/locale";

    // Default: both outputs to /dev/null.
    EXPECT_EQ(dos::shellStatus(sh(probe)), 0);
    EXPECT_EQ(scratch.read("stdin"), "/dev/null\n");

    // Output collected, errors to a file, another directory, the C locale.
    std::filesystem::create_directories(scratch / "WORK");
    const int errors = ::open((scratch / "errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(errors, 0);
    std::string collected;
    dos::ChildSetup setup;
    setup.output = dos::kChildCollect;
    setup.collected = &collected;
    setup.errors = errors;
    setup.directory = (scratch / "WORK").string();
    setup.plainLocale = true;
    EXPECT_EQ(dos::shellStatus(sh(probe, setup)), 0);
    ::close(errors);
    EXPECT_EQ(collected, "OUT\n");
    EXPECT_EQ(scratch.read("errors"), "ERR\n");
    EXPECT_EQ(scratch.read("cwd"), (scratch / "WORK").string() + "\n");
    EXPECT_EQ(scratch.read("locale"), "C\n");
}

// No terminal is the child's, whether or not its caller has one: a caller
// with a controlling terminal (a pseudo-terminal made the terminal of its
// session here) starts the child in a session of its own; a caller without
// one, which leads no session, can never gain one, and neither can its
// child. The caller is a process of its own in each case.
TEST(Child, NoTerminalIsTheChilds) {
    for (const bool terminal : {true, false}) {
        ScratchDir scratch;
        const std::string dir = scratch.path().string();
        const std::string probe = "(exec 3</dev/tty) 2>/dev/null && echo tty > " + dir +
                                  "/tty; ps -o sid= -p $$ | tr -d ' ' > " + dir + "/sid; echo $$ > " + dir + "/pid";
        EXPECT_EQ(inProcess(terminal, [&] { return dos::shellStatus(sh(probe)); }), 0) << "with a terminal: " << terminal;
        EXPECT_FALSE(scratch.exists("tty")) << "with a terminal: " << terminal;
        if (terminal) {
            EXPECT_EQ(scratch.read("sid"), scratch.read("pid"));
        }
    }
}

// The limit on the size of files the child writes: a file cut at the
// limit ends the child with a failure, never with success.
TEST(Child, FileSizeLimit) {
    ScratchDir scratch;
    const std::string file = (scratch / "big").string();
    dos::ChildSetup setup;
    setup.fileSizeLimit = 4096;
    const dos::ChildEnd end = sh("head -c 10000 /dev/zero > " + file, setup);
    EXPECT_NE(dos::shellStatus(end), 0);
    EXPECT_LE(std::filesystem::file_size(file), 4096u);
    // Our own limit is as it was.
    EXPECT_EQ(dos::shellStatus(sh("head -c 10000 /dev/zero > " + file)), 0);
    EXPECT_EQ(std::filesystem::file_size(file), 10000u);
}

// The interrupt signal that reaches the caller while it waits ends the
// child, not the caller.
TEST(Child, AnInterruptWhileWaitingEndsTheChild) {
    const pid_t self = ::getpid();
    const dos::ChildEnd end = sh("kill -INT " + std::to_string(self) + "; exec sleep 5");
    EXPECT_TRUE(end.signalled);
    EXPECT_EQ(end.code, SIGINT);
}

// execInPlace: the process becomes the program, set up as a child is.
TEST(Child, ExecInPlace) {
    // As a shell's job at a terminal (leading its process group, so no
    // session of its own can be made): EPERM, and nothing is changed.
    // Without a terminal there is none to keep away from: it execs.
    for (const bool terminal : {true, false}) {
        const int code = inProcess(terminal, [] {
            ::setpgid(0, 0);
            dos::ChildSetup setup;
            setup.output = dos::kChildInherit;
            if (dos::execInPlace("/bin/sh", {"sh", "-c", "exit 3"}, setup) != EPERM) return 90;
            return 4;
        });
        EXPECT_EQ(code, terminal ? 4 : 3) << "with a terminal: " << terminal;
    }

    // The program runs in this very process, with no terminal of its own.
    for (const bool terminal : {true, false}) {
        ScratchDir scratch;
        const std::string dir = scratch.path().string();
        const int code = inProcess(terminal, [&] {
            dos::ChildSetup setup;
            setup.fileSizeLimit = 1000;
            const std::string script = "echo $$ > " + dir + "/pid; readlink /proc/self/fd/0 > " + dir +
                                       "/stdin; (exec 3</dev/tty) 2>/dev/null && echo tty > " + dir +
                                       "/tty; ulimit -f > " + dir + "/limit; exit 4";
            const std::string self = std::to_string(::getpid()) + "\n";
            scratch.write("self", self);
            dos::execInPlace("/bin/sh", {"sh", "-c", script}, setup);
            return 95;
        });
        EXPECT_EQ(code, 4) << "with a terminal: " << terminal;
        EXPECT_EQ(scratch.read("pid"), scratch.read("self")) << "with a terminal: " << terminal;  // the same process
        EXPECT_FALSE(scratch.exists("tty")) << "with a terminal: " << terminal;
        EXPECT_EQ(scratch.read("stdin"), "/dev/null\n");
        EXPECT_EQ(scratch.read("limit"), "1\n");  // in 1024-byte blocks, rounded down
    }
}

// A pid written by a script into `path`, 0 when it is not (yet) there.
pid_t pidIn(const std::filesystem::path& path) {
    std::ifstream in(path);
    long pid = 0;
    return in >> pid ? static_cast<pid_t>(pid) : 0;
}

// True once `pid` is gone (or a zombie left to init), within a few seconds.
bool goneSoon(pid_t pid) {
    for (int i = 0; i < 300; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

double secondsOf(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A child past its time limit: SIGTERM to its whole group; one that ignores
// it gets SIGKILL once the grace time is over, and so does what it started
// in its group. Both with and without a session of its own.
TEST(Child, TimeLimitEndsTheChildsGroup) {
    struct Case {
        const char* script;
        bool killed;
    };
    const Case cases[] = {
        {"sleep 100 & echo $! > pid; wait", false},
        {"trap '' TERM; sleep 100 & echo $! > pid; wait; wait", true},
    };
    for (const bool session : {true, false}) {
        for (const Case& c : cases) {
            ScratchDir scratch;
            dos::ChildSetup setup;
            setup.directory = scratch.path().string();
            setup.ownSession = session;
            setup.timeLimitMs = 300;
            setup.killGraceMs = 300;
            const auto start = std::chrono::steady_clock::now();
            const dos::ChildEnd end = sh(c.script, setup);
            const double took = secondsOf(std::chrono::steady_clock::now() - start);
            EXPECT_TRUE(end.started) << c.script;
            EXPECT_TRUE(end.timedOut) << c.script;
            EXPECT_EQ(end.killed, c.killed) << c.script;
            EXPECT_TRUE(end.signalled) << c.script;
            EXPECT_EQ(end.code, c.killed ? SIGKILL : SIGTERM) << c.script;
            EXPECT_LT(took, 5.0) << c.script;
            const pid_t started = pidIn(scratch / "pid");
            ASSERT_GT(started, 0) << c.script;
            EXPECT_TRUE(goneSoon(started)) << c.script << ": what it started in its group stays";
        }
    }
}

// Within its time limit a child ends as it would without one, and what it
// wrote is collected.
TEST(Child, WithinTheTimeLimit) {
    std::string out;
    dos::ChildSetup setup;
    setup.timeLimitMs = 10000;
    setup.output = dos::kChildCollect;
    setup.collected = &out;
    const dos::ChildEnd end = sh("echo hello; exit 5", setup);
    EXPECT_FALSE(end.timedOut);
    EXPECT_FALSE(end.signalled);
    EXPECT_EQ(end.code, 5);
    EXPECT_EQ(out, "hello\n");
}

// A child that leaves a daemon behind (a session of its own, holding its
// output) is done when the child is: the daemon is not waited for, neither
// on a pipe nor on a file.
TEST(Child, ADaemonItLeavesIsNotWaitedFor) {
    for (const bool collect : {true, false}) {
        ScratchDir scratch;
        const int log = ::open((scratch / "log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(log, 0);
        std::string out;
        dos::ChildSetup setup;
        setup.directory = scratch.path().string();
        setup.timeLimitMs = 20000;
        setup.output = collect ? dos::kChildCollect : log;
        setup.errors = collect ? dos::kChildDiscard : log;
        setup.collected = &out;
        const auto start = std::chrono::steady_clock::now();
        const dos::ChildEnd end = sh("echo before; setsid sleep 30 & echo $! > pid; exit 0", setup);
        const double took = secondsOf(std::chrono::steady_clock::now() - start);
        ::close(log);
        EXPECT_FALSE(end.timedOut);
        EXPECT_EQ(end.code, 0);
        EXPECT_LT(took, 5.0) << "collect: " << collect;
        if (collect) {
            EXPECT_EQ(out, "before\n");
        }
        pid_t daemon = 0;
        for (int i = 0; i < 200 && daemon == 0; ++i) {
            daemon = pidIn(scratch / "pid");
            if (daemon == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GT(daemon, 0);
        EXPECT_EQ(::kill(daemon, 0), 0) << "the daemon lives on";
        ::kill(daemon, SIGKILL);
    }
}

}  // namespace
