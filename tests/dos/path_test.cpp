// DOS paths on a real scratch directory: separators, the drive map, and
// names found without regard to case.

#include "dos/path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "dos/dos.h"
#include "dos/host.h"
#include "support/environment.h"
#include "support/scratch_dir.h"

using korveld::test::CurrentDir;
using korveld::test::ScratchDir;

namespace {

class DrivesTest : public ::testing::Test {
protected:
    void mapDrives(const std::string& map) {
        host_.reset();
        host_.emplace(dos::HostOptions{map});
    }
    std::optional<dos::Host> host_;
    ScratchDir dir;
};

TEST_F(DrivesTest, DriveMapPlacesDrivesOnTheHost) {
    // One entry ends in a slash and the other has a lower-case letter; the roots below come out
    // without the slash, and either case of the letter names the drive.
    mapDrives("C=" + dir.path().string() + "/c/;d=" + dir.path().string() + "/cdrom");
    dir.write("c/BBS/TIC/a.tic", "x");
    EXPECT_EQ(dos::driveRoot('C'), (dir / "c").string());
    EXPECT_EQ(dos::driveRoot('d'), (dir / "cdrom").string());
    EXPECT_EQ(dos::driveRoot('E'), "/");
    EXPECT_EQ(dos::hostPath("C:\\BBS\\TIC\\a.tic"), (dir / "c/BBS/TIC/a.tic").string());
    EXPECT_EQ(dos::hostPath("c:/BBS/TIC/a.tic"), (dir / "c/BBS/TIC/a.tic").string());
    // Without a separator after the colon the path still starts at the drive's root; there is no
    // current directory per drive.
    EXPECT_EQ(dos::hostPath("C:BBS"), (dir / "c/BBS").string());
    EXPECT_EQ(dos::driveOf("c:\\x"), 'C');
    EXPECT_EQ(dos::driveOf("\\x"), 0);
}

TEST_F(DrivesTest, UnmappedDriveAndRootedPathsStartAtTheHostRoot) {
    mapDrives("");
    EXPECT_EQ(dos::hostPath("Q:\\tmp"), "/tmp");
    EXPECT_EQ(dos::hostPath("\\tmp\\"), "/tmp");
    EXPECT_EQ(dos::hostPath("/tmp"), "/tmp");
}

TEST_F(DrivesTest, MixedCaseNamesAreFoundAndNewNamesKeepTheirSpelling) {
    mapDrives("C=" + dir.path().string());
    dir.write("Inbound/fsxinfo.zip", "PK");
    dir.write("Inbound/README", "r");
    EXPECT_EQ(dos::hostPath("C:\\INBOUND\\FSXINFO.ZIP"), (dir / "Inbound/fsxinfo.zip").string());
    EXPECT_TRUE(dos::exists("C:\\inbound\\readme"));
    // Missing components keep their spelling, and nothing below them is
    // looked up.
    EXPECT_EQ(dos::hostPath("C:\\INBOUND\\NEW.ZIP"), (dir / "Inbound/NEW.ZIP").string());
    EXPECT_EQ(dos::hostPath("C:\\NOWHERE\\fsxinfo.zip"), (dir / "NOWHERE/fsxinfo.zip").string());
}

TEST_F(DrivesTest, SeveralSpellingsPickTheFirstInByteOrder) {
    dir.write("Tic", "1");
    dir.write("tIC", "2");
    CurrentDir here(dir.path());
    // 'T' (0x54) sorts before 't' (0x74), so Tic comes ahead of tIC.
    EXPECT_EQ(dos::hostPath("TIC"), "Tic");
    EXPECT_EQ(dos::hostPath("tIC"), "tIC");  // the exact spelling first
}

TEST_F(DrivesTest, RelativePathsStayRelative) {
    dir.write("sub/Name.Txt", "x");
    CurrentDir here(dir.path());
    EXPECT_EQ(dos::hostPath("SUB\\NAME.TXT"), "sub/Name.Txt");
    EXPECT_EQ(dos::hostPath(".\\sub\\..\\SUB"), "sub");
    // The first .. cancels SUB; the second has nothing left to cancel and stays, because a
    // relative path has no root to stop at.
    EXPECT_EQ(dos::hostPath("SUB\\..\\..\\x"), "../x");
    EXPECT_EQ(dos::hostPath("..\\..\\x"), "../../x");
    EXPECT_EQ(dos::hostPath(""), ".");
}

TEST_F(DrivesTest, DotAndDotDotFollowTheDosRuleInsideTheDrivesRoot) {
    // With C: on /srv/c, C:\..\..\etc\passwd is /srv/c/etc/passwd: on DOS
    // C:\.. is C:\, so a path never leaves the place its drive maps to.
    const std::string c = (dir / "srv/c").string();
    mapDrives("C=" + c);
    dir.write("srv/c/BBS/x", "");
    // This file lies exactly where the host itself would take srv/c/../../etc/passwd, so a .. that
    // got through would find it.
    dir.write("etc/passwd", "not ours");
    struct Case {
        const char* dosPath;
        std::string host;
    } cases[] = {
        {"C:\\..\\..\\etc\\passwd", c + "/etc/passwd"},
        {"C:/../../../etc/passwd", c + "/etc/passwd"},
        {"C:..\\etc\\passwd", c + "/etc/passwd"},
        {"C:\\BBS\\..\\..\\..\\BBS\\.\\X", c + "/BBS/x"},
        {"C:\\NOWHERE\\..\\bbs\\X", c + "/BBS/x"},
        {"C:\\BBS\\..", c},
        {"C:\\..", c},
        {"\\..\\..\\tmp", "/tmp"},
    };
    // In the fourth case the first .. cancels BBS, the next two do nothing at the root, and X is
    // found as x. NOWHERE\.. cancels out before any lookup, so the missing directory does no harm.
    for (const auto& k : cases) EXPECT_EQ(dos::hostPath(k.dosPath), k.host) << k.dosPath;
    EXPECT_FALSE(dos::exists("C:\\..\\..\\etc\\passwd"));
    EXPECT_EQ(dos::open("C:\\..\\..\\etc\\passwd", dos::Access::Read), dos::kNoHandle);

    // A is cancelled by the first .., the second is dropped at the root and so is the dot, which
    // leaves B and C; the drive letter comes back in upper case.
    const dos::DosPath parsed = dos::parseDosPath("d:\\A\\..\\..\\B\\.\\C");
    EXPECT_EQ(parsed.drive, 'D');
    EXPECT_TRUE(parsed.rooted);
    EXPECT_EQ(parsed.components, (std::vector<std::string>{"B", "C"}));
}

TEST_F(DrivesTest, LookupsFollowChangesMadeByOthersAndByUs) {
    mapDrives("C=" + dir.path().string());
    dir.write("dest/keep", "");
    // This miss comes first on purpose: an answer remembered from it must not hide the file added
    // next.
    EXPECT_FALSE(dos::exists("C:\\DEST\\LATE.ZIP"));
    // Another program adds a file: the directory's stamp changes.
    dir.write("dest/late.zip", "x");
    EXPECT_TRUE(dos::exists("C:\\DEST\\LATE.ZIP"));
    // We add and remove through the DOS layer: the cache follows.
    const dos::Handle h = dos::createNew("C:\\DEST\\Ours.Zip");
    ASSERT_NE(h, dos::kNoHandle);
    dos::close(h);
    EXPECT_TRUE(dos::exists("C:\\DEST\\OURS.ZIP"));
    // The name is given in another case than the file was created with, so remove has to look up
    // the real spelling too.
    EXPECT_EQ(dos::remove("C:\\DEST\\ours.zip"), 0);
    EXPECT_FALSE(dos::exists("C:\\DEST\\OURS.ZIP"));
    // Asks the host directly, so a cache that merely forgot the name would not pass.
    EXPECT_FALSE(dir.exists("dest/Ours.Zip"));
}

TEST_F(DrivesTest, LongHostNamesAreHandledInFull) {
    // With its extension the name has 204 characters, far beyond DOS's 8.3 form but within the 255
    // bytes Linux file systems usually allow.
    const std::string longName(200, 'n');
    dir.write(longName + ".tic", "x");
    CurrentDir here(dir.path());
    std::string upper(200, 'N');
    EXPECT_EQ(dos::hostPath(upper + ".TIC"), longName + ".tic");
}

TEST(DriveSpecTest, ALetterAndAColonBeginADrive) {
    const struct {
        const char* text;
        bool drive;
    } cases[] = {
        {"C:", true},      {"c:\\TIC\\", true}, {"Z:NAME", true}, {"a:", true},
        {"", false},       {"C", false},        {"1:", false},    {":C", false},
        {"CC:", false},    {"@:", false},       {"[:", false},    {"\\C:", false},
        {"\x83:", false},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::isDriveSpec(c.text), c.drive) << '"' << c.text << '"';
    EXPECT_EQ(dos::driveOf("d:\\FILES"), 'D');
    EXPECT_EQ(dos::driveOf("1:\\FILES"), 0);
}

}  // namespace

namespace {

// Each host reads its drive map once, from its options or else from the
// environment as it is when the host is made; when it ends, the host made
// before it is in use again, whatever order the hosts end in.
TEST(HostTest, EachHostHasItsOwnDriveMap) {
    const korveld::test::EnvironmentGuard environment("KORVELD_DRIVES", std::string("C=/srv/a"));
    const dos::Host fromEnvironment;
    EXPECT_EQ(dos::driveRoot('C'), "/srv/a");
    {
        const dos::Host given(dos::HostOptions{"C=/srv/b/;d=/mnt"});
        const korveld::test::EnvironmentGuard later("KORVELD_DRIVES", std::string("C=/srv/c"));
        EXPECT_EQ(dos::driveRoot('C'), "/srv/b");
        EXPECT_EQ(dos::driveRoot('D'), "/mnt");
        EXPECT_EQ(dos::hostPath("D:\\X"), "/mnt/X");
    }
    EXPECT_EQ(dos::driveRoot('C'), "/srv/a");
    EXPECT_EQ(dos::driveRoot('D'), "/");

    auto first = std::make_unique<dos::Host>(dos::HostOptions{"C=/first"});
    auto second = std::make_unique<dos::Host>(dos::HostOptions{"C=/second"});
    first.reset();  // the older one ends first
    EXPECT_EQ(dos::driveRoot('C'), "/second");
    second.reset();
    EXPECT_EQ(dos::driveRoot('C'), "/srv/a");
}

}  // namespace
