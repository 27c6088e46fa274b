// The open rule for files named from outside: never blocks, only ordinary
// files, no link where links are refused, and a file swapped in after a test
// is what gets checked. Each open runs in a child with an alarm, so an open
// that blocks shows as a hang instead of stopping the test program.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "support/scratch_dir.h"

using korveld::test::CurrentDir;
using korveld::test::ScratchDir;

namespace {

namespace fs = std::filesystem;

constexpr int kHung = -2;

// The open's outcome: 0 when it gave a handle, else its errno; kHung when
// it had not returned after three seconds.
int openOutcome(const char* path, dos::Access access, dos::Links links, bool host = false) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(3);
        const dos::Handle handle = host ? dos::openHost(path, access, links) : dos::open(path, access, links);
        ::_exit(handle != dos::kNoHandle ? 0 : (errno > 0 && errno < 250 ? errno : 250));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return kHung;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 251;
}

std::string shown(int outcome) {
    if (outcome == kHung) return "hung";
    if (outcome == 0) return "opened";
    return dos::errorText(outcome);
}

struct Kind {
    const char* name;       // the file under test in the scratch directory
    int follow;             // outcome with Links::Follow
    int refuse;             // outcome with Links::Refuse
};

TEST(SafeOpenTest, OnlyOrdinaryFilesOpenAndNothingBlocks) {
    ScratchDir dir;
    CurrentDir here(dir.path());
    dir.write("PLAIN.TIC", "AREA X\r\n");
    ASSERT_EQ(::mkfifo((dir / "PIPE.TIC").c_str(), 0644), 0);
    fs::create_directory(dir / "DIR.TIC");
    fs::create_symlink("PLAIN.TIC", dir / "LINK.TIC");
    fs::create_symlink("PIPE.TIC", dir / "PIPELINK.TIC");
    fs::create_symlink("/dev/zero", dir / "ZERO.TIC");
    fs::create_symlink("MISSING.TIC", dir / "DANGLING.TIC");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (dir / "SOCKET.TIC").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const int notOrdinary = dos::kErrorNotOrdinaryFile;
    const Kind kinds[] = {
        {"PLAIN.TIC", 0, 0},
        {"PIPE.TIC", notOrdinary, notOrdinary},
        {"DIR.TIC", EISDIR, EISDIR},
        {"LINK.TIC", 0, notOrdinary},
        {"PIPELINK.TIC", notOrdinary, notOrdinary},
        {"ZERO.TIC", notOrdinary, notOrdinary},
        {"DANGLING.TIC", ENOENT, notOrdinary},
        {"SOCKET.TIC", notOrdinary, notOrdinary},
        {"MISSING.TIC", ENOENT, ENOENT},
    };
    for (const Kind& kind : kinds) {
        for (const dos::Access access : {dos::Access::Read, dos::Access::Write, dos::Access::ReadWrite}) {
            const int through = static_cast<int>(access);
            // A directory never opens for writing; the host says EISDIR.
            EXPECT_EQ(shown(openOutcome(kind.name, access, dos::Links::Follow)), shown(kind.follow))
                << kind.name << " access " << through << ", links followed";
            EXPECT_EQ(shown(openOutcome(kind.name, access, dos::Links::Refuse)), shown(kind.refuse))
                << kind.name << " access " << through << ", links refused";
        }
        const std::string host = (dir / kind.name).string();
        EXPECT_EQ(shown(openOutcome(host.c_str(), dos::Access::Read, dos::Links::Follow, true)), shown(kind.follow))
            << kind.name << " by its host path";
    }
    ::close(sock);
}

TEST(SafeOpenTest, AnOrdinaryFileReadsAndWritesAsUsualAfterTheCheck) {
    ScratchDir dir;
    CurrentDir here(dir.path());
    dir.write("DATA.BIN", "abc");
    const dos::Handle handle = dos::open("data.bin", dos::Access::ReadWrite, dos::Links::Refuse);
    ASSERT_NE(handle, dos::kNoHandle);
    EXPECT_EQ(::fcntl(handle, F_GETFL) & O_NONBLOCK, 0) << "left non-blocking";
    EXPECT_NE(::fcntl(handle, F_GETFD) & FD_CLOEXEC, 0) << "would reach a child";
    EXPECT_EQ(dos::seek(handle, 0, dos::Seek::End), 3);
    EXPECT_EQ(dos::write(handle, "d", 1), 1);
    dos::close(handle);
    EXPECT_EQ(dir.read("DATA.BIN"), "abcd");
}

}  // namespace
