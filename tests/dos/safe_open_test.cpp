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
#include <ctime>
#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "dos/internal/safe_open.h"
#include "support/scratch_dir.h"

using korveld::test::CurrentDir;
using korveld::test::ScratchDir;

namespace {

namespace fs = std::filesystem;

constexpr int kHung = -2;

// The open's outcome: 0 when it gave a handle, else its errno; kHung when
// it had not returned after three seconds.
enum class Way { Dos, Host, Locked };

int openOutcome(const char* path, dos::Access access, dos::Links links, Way way = Way::Dos) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(3);
        dos::EntryStatus opened;
        const dos::Handle handle = way == Way::Host     ? dos::openHost(path, access, links)
                                   : way == Way::Locked ? dos::openLocked(path, access, links, opened)
                                                        : dos::open(path, access, links);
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
        EXPECT_EQ(shown(openOutcome(host.c_str(), dos::Access::Read, dos::Links::Follow, Way::Host)),
                  shown(kind.follow))
            << kind.name << " by its host path";
        // The locked open takes its lock before the check: the same rule.
        for (const dos::Links links : {dos::Links::Follow, dos::Links::Refuse})
            EXPECT_EQ(shown(openOutcome(kind.name, dos::Access::Read, links, Way::Locked)),
                      shown(links == dos::Links::Follow ? kind.follow : kind.refuse))
                << kind.name << " locked, links " << (links == dos::Links::Follow ? "followed" : "refused");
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

// A file the DOS layer reads is left with its access time where this
// process owns it (or is root): writing the time would make its inode
// dirty once more for every TIC and received file of a run. A file of
// another owner opens as before, and its time is written.
TEST(SafeOpenTest, AFileReadKeepsItsAccessTimeWhereTheReaderMayAskIt) {
    ScratchDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string path = (dir / "DATA.BIN").string();
    const auto readThrough = [&](bool dos) {
        dir.write("DATA.BIN", "abc");
        const timespec times[2] = {{::time(nullptr) - 3 * 86400, 0}, {0, UTIME_OMIT}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        char buffer[8] = {};
        if (dos) {
            const dos::Handle handle = dos::open(path.c_str(), dos::Access::Read);
            EXPECT_NE(handle, dos::kNoHandle);
            EXPECT_EQ(dos::read(handle, buffer, sizeof buffer), 3);
            dos::close(handle);
        } else {
            const int fd = ::open(path.c_str(), O_RDONLY);
            EXPECT_EQ(::read(fd, buffer, sizeof buffer), 3);
            ::close(fd);
        }
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_atim.tv_sec;
    };
    const time_t before = ::time(nullptr) - 3 * 86400;
    if (readThrough(false) == before) GTEST_SKIP() << "this file system writes no access times";
    EXPECT_EQ(readThrough(true), before);

    if (::geteuid() != 0) return;
    // Another owner's file: read by a child that is someone else.
    dir.write("DATA.BIN", "abc");
    const timespec times[2] = {{before, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(3);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        char buffer[8] = {};
        const dos::Handle handle = dos::open(path.c_str(), dos::Access::Read);
        ::_exit(handle != dos::kNoHandle && dos::read(handle, buffer, sizeof buffer) == 3 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another owner's file did not open and read";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_NE(st.st_atim.tv_sec, before);
}

// A locked open holds the file for the life of its handle: another locked
// open is refused (kErrorLocked) and still tells which file it found (a
// caller may need to know it is one of its own); after the close it is
// free again.
TEST(SafeOpenTest, ALockedOpenHoldsTheFileAndARefusedOneTellsWhatItFound) {
    ScratchDir dir;
    CurrentDir here(dir.path());
    dir.write("HELD.TIC", "AREA X\r\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "HELD.TIC").c_str(), &st), 0);
    dos::EntryStatus first;
    const dos::Handle holder = dos::openLocked("held.tic", dos::Access::Read, dos::Links::Refuse, first);
    ASSERT_NE(holder, dos::kNoHandle);
    EXPECT_EQ(first.inode, static_cast<std::uint64_t>(st.st_ino));
    EXPECT_EQ(first.size, 8);

    dos::EntryStatus second;
    errno = 0;
    EXPECT_EQ(dos::openLocked("HELD.TIC", dos::Access::Read, dos::Links::Refuse, second), dos::kNoHandle);
    EXPECT_EQ(errno, dos::kErrorLocked);
    EXPECT_TRUE(second.ordinary);
    EXPECT_EQ(second.inode, first.inode);
    // An open without the lock is not refused.
    const dos::Handle plain = dos::open("HELD.TIC", dos::Access::Read, dos::Links::Refuse);
    EXPECT_NE(plain, dos::kNoHandle);
    dos::close(plain);

    dos::close(holder);
    const dos::Handle again = dos::openLocked("HELD.TIC", dos::Access::Read, dos::Links::Refuse, second);
    EXPECT_NE(again, dos::kNoHandle);
    dos::close(again);
}

// A file that lost its last name before the lock was taken (the one that
// held it settled it and deleted it) is not there: ENOENT, not a handle on
// a file nobody can see. Reached here through the open file's own entry in
// /proc, which still leads to the deleted file.
TEST(SafeOpenTest, ALockedOpenOfAFileDeletedMeanwhileFindsNothing) {
    ScratchDir dir;
    dir.write("GONE.TIC", "AREA X\r\n");
    const int kept = ::open((dir / "GONE.TIC").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(kept, 0);
    ASSERT_EQ(::unlink((dir / "GONE.TIC").c_str()), 0);
    const std::string self = "/proc/self/fd/" + std::to_string(kept);
    if (::access(self.c_str(), R_OK) != 0) GTEST_SKIP() << "no /proc";
    struct stat opened {};
    errno = 0;
    EXPECT_EQ(dos::internal::openOrdinaryAt(AT_FDCWD, self.c_str(), O_RDONLY, dos::Links::Follow, &opened, true), -1);
    EXPECT_EQ(errno, ENOENT);
    // Without the lock the same open gives the file (nothing asks).
    const int fd = dos::internal::openOrdinaryAt(AT_FDCWD, self.c_str(), O_RDONLY, dos::Links::Follow, &opened);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    ::close(kept);
}

}  // namespace
