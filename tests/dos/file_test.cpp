// Binary files, deletion, renaming that never replaces, directories.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "support/scratch_dir.h"

using korveld::test::CurrentDir;
using korveld::test::ScratchDir;

namespace {

// Works inside a scratch directory made the current one, so that bare names such as "DATA.BIN"
// land there and dir can look at the host's side of them. The order of the members matters: here
// is built from dir.path(), so dir must be declared first, and it is then destroyed last.
class FileTest : public ::testing::Test {
protected:
    ScratchDir dir;
    CurrentDir here{dir.path()};
};

TEST_F(FileTest, WriteSeekReadLengthInBinary) {
    const dos::Handle h = dos::create("DATA.BIN");
    ASSERT_NE(h, dos::kNoHandle);
    // The length is given because the bytes hold a NUL: without it the string would end after
    // "a\r\nb", 4 bytes instead of 7.
    const std::string bytes("a\r\nb\0c\x1a", 7);
    EXPECT_EQ(dos::write(h, bytes.data(), bytes.size()), 7);
    EXPECT_EQ(dos::length(h), 7);
    EXPECT_EQ(dos::seek(h, 2, dos::Seek::Set), 2);
    char got[8] = {};
    // Eight bytes are asked for, but from offset 2 only 7 - 2 = 5 are left. They include the NUL
    // and 0x1a, DOS's end-of-file mark, and neither ends the read.
    EXPECT_EQ(dos::read(h, got, sizeof got), 5);
    EXPECT_EQ(std::string(got, 5), bytes.substr(2));
    EXPECT_EQ(dos::read(h, got, sizeof got), 0);
    // A seek returns the new position counted from the start, so offset 0 from the end tells the
    // length.
    EXPECT_EQ(dos::seek(h, 0, dos::Seek::End), 7);
    EXPECT_EQ(dos::commit(h), 0);
    EXPECT_EQ(dos::close(h), 0);
    EXPECT_EQ(dir.read("DATA.BIN"), bytes);
}

TEST_F(FileTest, CreateCutsAnExistingFileAndCreateNewNeverTouchesOne) {
    dir.write("list.txt", "old contents");
    const dos::Handle cut = dos::create("LIST.TXT");
    ASSERT_NE(cut, dos::kNoHandle);
    dos::close(cut);
    EXPECT_EQ(dir.read("list.txt"), "");
    EXPECT_FALSE(dir.exists("LIST.TXT"));  // the same file, not a second one

    dir.write("keep.zip", "precious");
    // On a host that tells case apart, an exclusive create of "KEEP.ZIP" would succeed beside
    // keep.zip; the name has to be matched without regard to case first.
    EXPECT_EQ(dos::createNew("KEEP.ZIP"), dos::kNoHandle);
    EXPECT_EQ(dir.read("keep.zip"), "precious");
}

TEST_F(FileTest, OpenFailsOnMissingFilesAndDirectories) {
    std::filesystem::create_directory(dir / "sub");
    EXPECT_EQ(dos::open("MISSING", dos::Access::Read), dos::kNoHandle);
    // A POSIX open for reading succeeds on a directory, so this refusal doesn't come from the host
    // by itself.
    EXPECT_EQ(dos::open("SUB", dos::Access::Read), dos::kNoHandle);
    EXPECT_FALSE(dos::exists("MISSING"));
    EXPECT_TRUE(dos::exists("SUB"));
    EXPECT_TRUE(dos::isDirectory("sub"));
    EXPECT_EQ(dos::remove("SUB"), -1);
    EXPECT_EQ(dos::remove("MISSING"), -1);
}

TEST_F(FileTest, RenameNeverReplacesAFile) {
    dir.write("test0001.tic", "tic");
    dir.write("TEST0001.FIL", "older");
    // The host's plain rename would silently replace the target; here it must fail and leave both
    // files as they were.
    EXPECT_EQ(dos::rename("TEST0001.TIC", "TEST0001.FIL"), -1);
    EXPECT_EQ(dir.read("test0001.tic"), "tic");
    EXPECT_EQ(dir.read("TEST0001.FIL"), "older");
    // A case variant of an existing name is that name.
    EXPECT_EQ(dos::rename("TEST0001.TIC", "test0001.fil"), -1);
    // The source is found in any case, while a free target name is created just as it is spelled
    // here.
    EXPECT_EQ(dos::rename("TEST0001.TIC", "TEST0001.EXT"), 0);
    EXPECT_EQ(dir.read("TEST0001.EXT"), "tic");
    EXPECT_FALSE(dir.exists("test0001.tic"));
}

TEST_F(FileTest, SameFileThroughTwoSpellings) {
    dir.write("in/a.zip", "x");
    std::filesystem::create_symlink(dir / "in", dir / "alias");
    EXPECT_TRUE(dos::sameFile("IN\\A.ZIP", "alias\\a.zip"));
    dir.write("in/b.zip", "x");
    // Both files hold "x", so equal contents don't make them the same file; a missing one (next
    // line) matches nothing.
    EXPECT_FALSE(dos::sameFile("IN\\A.ZIP", "IN\\B.ZIP"));
    EXPECT_FALSE(dos::sameFile("IN\\A.ZIP", "IN\\NONE.ZIP"));
}

TEST_F(FileTest, FileTimesCarryOver) {
    dir.write("a", "x");
    dir.write("b", "y");
    const dos::Handle a = dos::open("A", dos::Access::Read);
    const dos::Handle b = dos::open("B", dos::Access::ReadWrite);
    timespec when{};
    ASSERT_EQ(dos::getFileTime(a, when), 0);
    // A day is taken off so that the time differs from the one b got when it was written a moment
    // ago; otherwise a setFileTime that did nothing could pass.
    when.tv_sec -= 86400;
    ASSERT_EQ(dos::setFileTime(b, when), 0);
    timespec back{};
    dos::getFileTime(b, back);
    EXPECT_EQ(back.tv_sec, when.tv_sec);
    EXPECT_EQ(back.tv_nsec, when.tv_nsec);
    dos::close(a);
    dos::close(b);
}

TEST_F(FileTest, MakeDirectoryNeedsItsParent) {
    EXPECT_EQ(dos::makeDirectory("BBS"), 0);
    EXPECT_EQ(dos::makeDirectory("BBS\\TIC"), 0);
    EXPECT_EQ(dos::makeDirectory("bbs"), -1);  // there already
    EXPECT_EQ(dos::makeDirectory("NONE\\TIC"), -1);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "BBS/TIC"));
    EXPECT_EQ(dos::commitDirectory("BBS"), 0);
}

TEST_F(FileTest, EnvironmentAndDate) {
    setenv("KORVELD_TEST_VAR", "value", 1);
    EXPECT_STREQ(dos::getEnvironment("KORVELD_TEST_VAR"), "value");
    EXPECT_EQ(dos::getEnvironment("KORVELD_TEST_UNSET"), nullptr);
    std::tm local{};
    ASSERT_TRUE(dos::localTime(86400 * 365, local));
    EXPECT_EQ(local.tm_year + 1900, 1971);
    const dos::Date d = dos::today();
    EXPECT_GE(d.year, 2000);
    EXPECT_GE(d.month, 1);
    EXPECT_LE(d.month, 12);
    EXPECT_GE(d.day, 1);
    EXPECT_LE(d.day, 31);
}

TEST_F(FileTest, ReadAtReadsWhereAskedAndLeavesThePosition) {
    dir.write("BASE.MSG", "0123456789");
    const dos::Handle h = dos::open("BASE.MSG", dos::Access::Read);
    ASSERT_NE(h, dos::kNoHandle);
    // The position is moved off 0 first, so that the checks at the end can tell an untouched
    // position from one that was reset.
    ASSERT_EQ(dos::seek(h, 3, dos::Seek::Set), 3);
    char got[8] = {};
    EXPECT_EQ(dos::readAt(h, 5, got, 3), 3);
    EXPECT_EQ(std::string(got, 3), "567");
    EXPECT_EQ(dos::readAt(h, 8, got, 5), 2);  // short only where the file ends
    EXPECT_EQ(std::string(got, 2), "89");
    // Starting at the end (10) or beyond it (40) reads 0 bytes and is no error; only a negative
    // offset is.
    EXPECT_EQ(dos::readAt(h, 10, got, 5), 0);
    EXPECT_EQ(dos::readAt(h, 40, got, 5), 0);
    EXPECT_EQ(dos::readAt(h, -1, got, 5), -1);
    EXPECT_EQ(dos::seek(h, 0, dos::Seek::Current), 3);
    EXPECT_EQ(dos::read(h, got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "34");
    dos::close(h);
    // Nothing may be opened between the close and this call: the host could give the same
    // descriptor number to the new file.
    EXPECT_EQ(dos::readAt(h, 0, got, 1), -1);  // closed
    EXPECT_EQ(dos::readAt(dos::kNoHandle, 0, got, 1), -1);
}

TEST_F(FileTest, CurrentDirectoryIsTheHostPath) {
    EXPECT_EQ(std::filesystem::path(dos::currentDirectory()), std::filesystem::canonical(dir.path()));
    // A current directory that is gone has no path to tell.
    ScratchDir gone;
    // Declared after gone, so it is destroyed before it. The directory is removed while it is
    // still the current one, which leaves the process without a path to report.
    CurrentDir there(gone.path());
    std::filesystem::remove(gone.path());
    EXPECT_EQ(dos::currentDirectory(), "");
}

TEST_F(FileTest, ALockIsHeldAgainstOtherHandlesUntilUnlocked) {
    dir.write("NEWFILES.TXT", "");
    const dos::Handle mine = dos::open("NEWFILES.TXT", dos::Access::Write);
    // A second open of the same file in the same process must conflict with the first. POSIX
    // record locks belong to the process and would let both through.
    const dos::Handle other = dos::open("newfiles.txt", dos::Access::Write);
    ASSERT_NE(mine, dos::kNoHandle);
    ASSERT_NE(other, dos::kNoHandle);
    EXPECT_EQ(dos::lock(mine, false), 0);
    EXPECT_EQ(dos::lock(other, false), -1);
    EXPECT_EQ(errno, dos::kErrorLocked);
    EXPECT_EQ(dos::unlock(mine), 0);
    EXPECT_EQ(dos::lock(other, true), 0);
    dos::close(other);  // the lock goes with the handle
    EXPECT_EQ(dos::lock(mine, false), 0);
    dos::close(mine);
    EXPECT_EQ(dos::lock(dos::kNoHandle, false), -1);
}

TEST_F(FileTest, ADirectoryOpensForItsLock) {
    std::filesystem::create_directories(dir / "tic");
    // The same directory is named twice, with and without the closing backslash and in another
    // case, to show that the lock is on the directory and not on its spelling.
    const dos::Handle tic = dos::openDirectory("TIC\\");
    const dos::Handle again = dos::openDirectory("tic");
    const dos::Handle current = dos::openDirectory("");
    ASSERT_NE(tic, dos::kNoHandle);
    ASSERT_NE(again, dos::kNoHandle);
    ASSERT_NE(current, dos::kNoHandle);
    EXPECT_EQ(dos::lock(tic, false), 0);
    EXPECT_EQ(dos::lock(again, false), -1);
    EXPECT_EQ(dos::lock(current, false), 0);  // another directory
    dir.write("FILE.ZIP", "x");
    EXPECT_EQ(dos::openDirectory("FILE.ZIP"), dos::kNoHandle);
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_EQ(dos::openDirectory("NONE\\"), dos::kNoHandle);
    for (const dos::Handle h : {tic, again, current}) dos::close(h);
}

TEST_F(FileTest, DirectoryAccessTellsWhatStandsInTheWay) {
    std::filesystem::create_directories(dir / "Inbound");
    dir.write("FILE.ZIP", "x");
    EXPECT_EQ(dos::directoryAccess("INBOUND\\", true), 0);
    EXPECT_EQ(dos::directoryAccess("", true), 0);
    EXPECT_EQ(dos::directoryAccess("NONE\\", false), ENOENT);
    EXPECT_EQ(dos::directoryAccess("FILE.ZIP", false), ENOTDIR);
    // Permission bits don't hold root back, so the EACCES expected below would not come; the
    // checks above have run by then.
    if (::geteuid() == 0) GTEST_SKIP() << "root may search and list any directory";
    // Execute alone lets the owner reach names in the directory but not list them: the answer is 0
    // without the listing asked for (false) and EACCES with it (true).
    std::filesystem::permissions(dir / "Inbound", std::filesystem::perms::owner_exec);
    EXPECT_EQ(dos::directoryAccess("INBOUND\\", false), 0);
    EXPECT_EQ(dos::directoryAccess("INBOUND\\", true), EACCES);
    std::filesystem::permissions(dir / "Inbound", std::filesystem::perms::owner_all);
}

TEST_F(FileTest, ATerminalIsTold) {
    const dos::Handle file = dos::create("NOTATTY");
    EXPECT_FALSE(dos::isTerminal(file));
    dos::close(file);
    EXPECT_FALSE(dos::isTerminal(dos::kNoHandle));
    // A pseudo-terminal of the test's own.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // The other side opens only after grantpt and unlockpt. O_NOCTTY keeps it from becoming the
    // controlling terminal of the test's session.
    const dos::Handle tty = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(tty, 0);
    EXPECT_TRUE(dos::isTerminal(tty));
    ::close(tty);
    ::close(master);
}

TEST_F(FileTest, ProcessesAndTheRoomForOpenFiles) {
    EXPECT_GT(dos::processIdentity(), 0);
    EXPECT_TRUE(dos::processLives(dos::processIdentity()));
    EXPECT_TRUE(dos::processLives(1));  // init lives, whoever owns it
    // To the host's kill, 0 and negative numbers mean process groups, so they must not be taken
    // for a living process.
    EXPECT_FALSE(dos::processLives(0));
    EXPECT_FALSE(dos::processLives(-5));
    // Too large for a 32-bit pid: cut down to 32 bits it would turn into 1215752191, another
    // process's number.
    EXPECT_FALSE(dos::processLives(99999999999L));
    EXPECT_EQ(dos::openFileRoom(16), 16u);
    // How far the room can grow depends on the host's limit, so only a lower bound is checked
    // here.
    EXPECT_GE(dos::openFileRoom(4096), 16u);
}

}  // namespace
