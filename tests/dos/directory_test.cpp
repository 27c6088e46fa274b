// Kept directories: every file operation on a path in one goes to the open
// directory, names are still matched as DOS does, and what the program
// itself changes is known to the listing.

#include "dos/directory.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "dos/dos.h"
#include "dos/find.h"
#include "dos/host.h"
#include "dos/internal/kept.h"
#include "dos/path.h"
#include "dos/unnamed.h"
#include "support/drive_mapping.h"
#include "support/scratch_dir.h"

using korveld::test::DriveMapping;
using korveld::test::ScratchDir;

namespace {

class KeptTest : public ::testing::Test {
protected:
    ScratchDir dir;
    DriveMapping drive{'C', dir.path()};
};

std::string readAll(const char* path) {
    const dos::Handle h = dos::open(path, dos::Access::Read);
    if (h == dos::kNoHandle) return "<none>";
    char buffer[64];
    const long got = dos::read(h, buffer, sizeof buffer);
    dos::close(h);
    return std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
}

TEST_F(KeptTest, OperationsInAKeptDirectoryMatchNamesAsDosDoes) {
    dir.write("Inbound/fsxinfo.zip", "PK");
    dir.write("Inbound/Other.Txt", "o");
    dos::KeptDirectories kept;
    ASSERT_TRUE(kept.keep("C:\\INBOUND\\"));
    EXPECT_FALSE(kept.keep("C:\\NOWHERE\\"));

    EXPECT_TRUE(dos::exists("C:\\INBOUND\\FSXINFO.ZIP"));
    EXPECT_TRUE(dos::isFile("c:/inbound/fsxinfo.ZIP"));
    EXPECT_EQ(readAll("C:\\INBOUND\\FSXINFO.ZIP"), "PK");
    EXPECT_EQ(dos::hostPath("C:\\INBOUND\\FSXINFO.ZIP"), (dir / "Inbound/fsxinfo.zip").string());
    EXPECT_EQ(dos::hostPath("C:\\INBOUND\\..\\INBOUND\\NEW.ZIP"), (dir / "Inbound/NEW.ZIP").string());
    EXPECT_TRUE(dos::sameFile("C:\\INBOUND\\FSXINFO.ZIP", (dir / "Inbound/fsxinfo.zip").c_str()));
    EXPECT_FALSE(dos::exists("C:\\INBOUND\\NONE.ZIP"));

    // Created, renamed and removed through the DOS layer: the host sees it,
    // and so do the lookups that follow.
    const dos::Handle made = dos::createNew("C:\\INBOUND\\Made.Zip");
    ASSERT_NE(made, dos::kNoHandle);
    dos::close(made);
    EXPECT_TRUE(dir.exists("Inbound/Made.Zip"));
    EXPECT_EQ(dos::createNew("C:\\INBOUND\\MADE.ZIP"), dos::kNoHandle);  // taken in another case
    EXPECT_EQ(dos::rename("C:\\INBOUND\\OTHER.TXT", "C:\\INBOUND\\made.zip"), -1);
    EXPECT_EQ(dos::rename("C:\\INBOUND\\OTHER.TXT", "C:\\INBOUND\\OTHER.FIL"), 0);
    EXPECT_TRUE(dir.exists("Inbound/OTHER.FIL"));
    EXPECT_FALSE(dos::exists("C:\\INBOUND\\OTHER.TXT"));
    EXPECT_EQ(dos::remove("C:\\INBOUND\\MADE.ZIP"), 0);
    EXPECT_FALSE(dir.exists("Inbound/Made.Zip"));
    EXPECT_FALSE(dos::exists("C:\\INBOUND\\made.zip"));
    EXPECT_EQ(dos::remove("C:\\INBOUND\\MADE.ZIP"), -1);

    // An unnamed file takes its name in the kept directory, never over a
    // name taken in another case.
    const dos::Handle unnamed = dos::createUnnamed("C:\\INBOUND\\");
    if (unnamed != dos::kNoHandle) {
        EXPECT_EQ(dos::write(unnamed, "new", 3), 3);
        EXPECT_EQ(dos::linkUnnamed(unnamed, "C:\\INBOUND\\FSXINFO.zip"), 1);
        EXPECT_EQ(dos::linkUnnamed(unnamed, "C:\\INBOUND\\LINKED.ZIP"), 0);
        dos::close(unnamed);
        EXPECT_EQ(dir.read("Inbound/LINKED.ZIP"), "new");
        EXPECT_TRUE(dos::exists("C:\\INBOUND\\linked.zip"));
    }
    EXPECT_EQ(dos::commitDirectory("C:\\INBOUND\\"), 0);
}

TEST_F(KeptTest, ChangesByOthersShowInTheirExactSpellingAndAfterAStaleEntry) {
    dir.write("Files/keep", "");
    dos::KeptDirectories kept;
    ASSERT_TRUE(kept.keep("C:\\FILES"));
    EXPECT_FALSE(dos::exists("C:\\FILES\\LATE.ZIP"));  // reads the listing
    dir.write("Files/LATE.ZIP", "x");                  // another program
    EXPECT_TRUE(dos::exists("C:\\FILES\\LATE.ZIP"));
    std::filesystem::remove(dir / "Files/LATE.ZIP");
    EXPECT_FALSE(dos::exists("C:\\FILES\\late.zip"));
    EXPECT_EQ(dos::open("C:\\FILES\\LATE.ZIP", dos::Access::Read), dos::kNoHandle);
    // Another spelling arrives: seen once the listing is read again, which
    // an entry of the listing found gone brings about.
    const dos::Handle ours = dos::createNew("C:\\FILES\\GONE.ZIP");
    ASSERT_NE(ours, dos::kNoHandle);
    dos::close(ours);
    dir.write("Files/late.zip", "y");
    std::filesystem::rename(dir / "Files/GONE.ZIP", dir / "Files/gone.zip");
    EXPECT_TRUE(dos::exists("C:\\FILES\\GONE.ZIP"));
    EXPECT_TRUE(dos::exists("C:\\FILES\\LATE.ZIP"));
    EXPECT_EQ(readAll("C:\\FILES\\LATE.ZIP"), "y");
}

TEST_F(KeptTest, ANameInAnotherCaseFromAnotherProgramDependsOnWhoWritesTheDirectory) {
    dir.write("Temp/x", "");
    dir.write("Files/x", "");
    dos::KeptDirectories kept;
    ASSERT_TRUE(kept.keep("C:\\TEMP\\", dos::Writers::Others));
    ASSERT_TRUE(kept.keep("C:\\FILES\\", dos::Writers::Program));
    EXPECT_FALSE(dos::exists("C:\\TEMP\\FILE_ID.DIZ"));  // the listing is read
    EXPECT_FALSE(dos::exists("C:\\FILES\\NEW.ZIP"));
    // An archiver writes file_id.diz: the temporary directory's changed
    // stamp has its listing read again.
    dir.write("Temp/file_id.diz", "d");
    EXPECT_EQ(readAll("C:\\TEMP\\FILE_ID.DIZ"), "d");
    // In a directory only the program writes, its own listing answers.
    dir.write("Files/new.zip", "n");
    EXPECT_FALSE(dos::exists("C:\\FILES\\NEW.ZIP"));
    EXPECT_TRUE(dos::exists("C:\\FILES\\new.zip"));  // the exact spelling is the host's answer
}

// Where only the program writes, whether a name may be there is the
// listing's answer, no question to the host: a name the program made is
// there, one another program gave a file since is missed (the caller's
// link, which never replaces, finds it). Where others write, and in a
// directory kept under a second path (changed through the other path
// too), the host answers.
TEST_F(KeptTest, MayExistAsksTheHostOnlyWhereTheListingCannotAnswer) {
    dir.write("Files/old.zip", "o");
    dir.write("Temp/x", "");
    std::filesystem::create_directory_symlink("Files", dir / "Also");
    {
        dos::KeptDirectories kept;
        ASSERT_TRUE(kept.keep("C:\\FILES\\", dos::Writers::Program));
        ASSERT_TRUE(kept.keep("C:\\TEMP\\", dos::Writers::Others));
        EXPECT_TRUE(dos::mayExist("C:\\FILES\\OLD.ZIP"));
        EXPECT_FALSE(dos::mayExist("C:\\FILES\\NEW.ZIP"));
        const dos::Handle made = dos::createNew("C:\\FILES\\NEW.ZIP");
        ASSERT_NE(made, dos::kNoHandle);
        dos::close(made);
        EXPECT_TRUE(dos::mayExist("C:\\FILES\\new.zip"));
        dir.write("Files/LATE.ZIP", "l");  // another program
        EXPECT_FALSE(dos::mayExist("C:\\FILES\\LATE.ZIP"));
        EXPECT_TRUE(dos::exists("C:\\FILES\\LATE.ZIP"));
        dir.write("Temp/LATE.ZIP", "l");
        EXPECT_TRUE(dos::mayExist("C:\\TEMP\\LATE.ZIP"));
        EXPECT_FALSE(dos::mayExist("C:\\TEMP\\NONE.ZIP"));
        EXPECT_FALSE(dos::mayExist("C:\\ELSEWHERE\\NONE.ZIP"));
    }
    {
        dos::KeptDirectories kept;
        ASSERT_TRUE(kept.keep("C:\\FILES\\", dos::Writers::Program));
        ASSERT_TRUE(kept.keep("C:\\ALSO\\", dos::Writers::Others));
        EXPECT_FALSE(dos::mayExist("C:\\FILES\\LATER.ZIP"));  // the listing is read
        dir.write("Files/LATER.ZIP", "l");  // arrives through the other path
        EXPECT_TRUE(dos::mayExist("C:\\FILES\\LATER.ZIP"));
    }
}

// A kept directory's listing holds a tag of each name, not the names, and
// answers as a list of them would: names in capitals, in small letters or
// mixed found in any case (two spellings of one name: the first in byte
// order), names the program adds and removes by the thousand followed as
// the listing is read anew at other sizes, a name taken in another case
// still taken.
TEST_F(KeptTest, ALargeDirectoryIsListedByTagsAndAnswersAsItsNamesWould) {
    constexpr int kNames = 5000;
    const auto name = [](const char* prefix, int i) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%05d.ZIP", prefix, i);
        return std::string(text);
    };
    for (int i = 0; i < kNames; ++i) {
        const std::string upper = name("F", i);
        std::string lower = upper;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        dir.write("Files/" + (i % 2 ? upper : lower), "");
    }
    dir.write("Files/Mixed.Zip", "m");
    dir.write("Files/twice.zip", "small");
    dir.write("Files/Twice.zip", "mixed");
    dos::KeptDirectories kept;
    ASSERT_TRUE(kept.keep("C:\\FILES\\", dos::Writers::Program));
    EXPECT_FALSE(dos::mayExist("C:\\FILES\\NONE.ZIP"));  // the listing is read
    const dos::internal::KeptDirectory* listed = dos::internal::keptAt("C:\\FILES\\");
    ASSERT_NE(listed, nullptr);
    EXPECT_LE(listed->names.bytes(), std::size_t{kNames} * 16);

    for (int i = 0; i < kNames; ++i) {
        const std::string path = "C:\\FILES\\" + name("f", i);  // neither spelling on disk
        ASSERT_TRUE(dos::mayExist(path.c_str())) << path;
        ASSERT_TRUE(dos::exists(path.c_str())) << path;
    }
    EXPECT_EQ(readAll("C:\\FILES\\MIXED.ZIP"), "m");
    EXPECT_EQ(readAll("C:\\FILES\\TWICE.ZIP"), "mixed");                 // "Twice.zip" comes first in byte order
    EXPECT_EQ(dos::createNew("C:\\FILES\\F00002.ZIP"), dos::kNoHandle);  // taken in small letters
    EXPECT_EQ(dos::createNew("C:\\FILES\\mixed.zip"), dos::kNoHandle);
    EXPECT_EQ(dos::rename("C:\\FILES\\MIXED.ZIP", "C:\\FILES\\f00003.zip"), -1);

    // Four times as many names made through the layer: each one known, and
    // the others still.
    for (int i = 0; i < 4 * kNames; ++i) {
        const std::string path = "C:\\FILES\\" + name("N", i);
        const dos::Handle made = dos::createNew(path.c_str());
        ASSERT_NE(made, dos::kNoHandle) << path;
        dos::close(made);
    }
    EXPECT_LE(listed->names.bytes(), std::size_t{5 * kNames} * 16);
    EXPECT_TRUE(dos::mayExist("C:\\FILES\\n12345.zip"));
    EXPECT_TRUE(dos::mayExist("C:\\FILES\\F04999.ZIP"));
    EXPECT_FALSE(dos::mayExist("C:\\FILES\\N999999.ZIP"));
    // Nearly all removed again: the listing shrinks with them.
    for (int i = 0; i < 4 * kNames; ++i) {
        const std::string path = "C:\\FILES\\" + name("n", i);
        ASSERT_EQ(dos::remove(path.c_str()), 0) << path;
    }
    for (int i = 0; i < kNames; ++i) ASSERT_EQ(dos::remove(("C:\\FILES\\" + name("F", i)).c_str()), 0) << i;
    EXPECT_LE(listed->names.bytes(), std::size_t{4096});
    EXPECT_FALSE(dos::mayExist("C:\\FILES\\N00001.ZIP"));
    EXPECT_FALSE(dos::exists("C:\\FILES\\F00001.ZIP"));
    EXPECT_TRUE(dos::mayExist("C:\\FILES\\TWICE.ZIP"));
    EXPECT_TRUE(dos::exists("C:\\FILES\\MIXED.ZIP"));
}

TEST_F(KeptTest, TheDirectoryIsResolvedOnceAndReleasedWithItsKeeper) {
    dir.write("Tic/a.tic", "a");
    {
        dos::KeptDirectories kept;
        ASSERT_TRUE(kept.keep("C:\\TIC\\"));
        // The sysop moves the directory away and puts another in its place:
        // the run goes on in the directory it resolved.
        std::filesystem::rename(dir / "Tic", dir / "Moved");
        dir.write("TIC/b.tic", "b");
        EXPECT_EQ(readAll("C:\\TIC\\A.TIC"), "a");
        EXPECT_FALSE(dos::exists("C:\\TIC\\B.TIC"));
        dos::FindData found;
        ASSERT_EQ(dos::findFirst("C:\\TIC\\*.TIC", dos::kAttrArchive, found), 0);
        EXPECT_EQ(found.name, "a.tic");
    }
    // Released: the path is resolved again.
    EXPECT_FALSE(dos::exists("C:\\TIC\\A.TIC"));
    EXPECT_EQ(readAll("C:\\TIC\\B.TIC"), "b");
}

}  // namespace

namespace {

// A directory is kept on the host in use when it is kept: another host
// knows nothing of it, and an owner that outlives its host gives nothing
// back to the host in use then.
TEST_F(KeptTest, ADirectoryIsKeptOnItsOwnHost) {
    dir.write("FILES/OLD.ZIP", "o");
    {
        dos::KeptDirectories kept;
        ASSERT_TRUE(kept.keep("C:\\FILES\\", dos::Writers::Program));
        EXPECT_FALSE(dos::mayExist("C:\\FILES\\LATE.ZIP"));
        dir.write("FILES/LATE.ZIP", "behind the listing's back");
        EXPECT_FALSE(dos::mayExist("C:\\FILES\\LATE.ZIP"));  // the listing is trusted
        {
            const dos::Host other(dos::HostOptions{"C=" + dir.path().string()});
            EXPECT_TRUE(dos::mayExist("C:\\FILES\\LATE.ZIP"));  // not kept there: asked
        }
        EXPECT_FALSE(dos::mayExist("C:\\FILES\\LATE.ZIP"));  // still kept here
    }
    EXPECT_TRUE(dos::mayExist("C:\\FILES\\LATE.ZIP"));

    std::optional<dos::KeptDirectories> outliving;
    {
        const dos::Host inner(dos::HostOptions{"C=" + dir.path().string()});
        outliving.emplace();
        ASSERT_TRUE(outliving->keep("C:\\FILES\\", dos::Writers::Program));
        dir.write("FILES/LATER.ZIP", "l");
        EXPECT_TRUE(dos::mayExist("C:\\FILES\\LATER.ZIP"));  // read with its listing
    }
    dos::KeptDirectories here;
    ASSERT_TRUE(here.keep("C:\\FILES\\", dos::Writers::Program));
    EXPECT_TRUE(dos::mayExist("C:\\FILES\\OLD.ZIP"));
    outliving.reset();  // its host is gone: this host's directory stays kept
    dir.write("FILES/LAST.ZIP", "x");
    EXPECT_FALSE(dos::mayExist("C:\\FILES\\LAST.ZIP"));
}

}  // namespace
