// Child programs started by dos::runChild and dos::execInPlace: real
// programs (sh) in a scratch directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dos/child.h"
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

}  // namespace
