// The case-insensitive entry lookup and the search along PATH, on real
// directories.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "dos/ascii.h"
#include "dos/lookup.h"
#include "support/scratch_dir.h"

using korveld::test::ScratchDir;

namespace {

// Runs the entry lookup, the search along PATH and the in-memory listing against names that differ
// only in case. findEntry and findAlongPath are handed two functions, isRegular (or a stricter
// test) to accept or refuse a candidate path and dos::equalFolded to compare names, while Listing
// is fed by hand and touches no disk. The scratch directory has to be on a case-sensitive file
// system, or the spellings would fall together into one file.
bool isRegular(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TEST(Lookup, ExactSpellingFirstElseTheFirstFoldedMatchInByteOrder) {
    ScratchDir dir;
    dir.write("Readme.Txt", "b");
    dir.write("README.txt", "a");
    dir.write("readme.TXT", "c");
    const std::string d = dir.path().string();
    EXPECT_EQ(dos::findEntry(d, "readme.TXT", isRegular, dos::equalFolded), d + "/readme.TXT");
    // No entry is spelled exactly so; README.txt wins because 'E' (0x45) sorts before 'e' (0x65).
    EXPECT_EQ(dos::findEntry(d, "README.TXT", isRegular, dos::equalFolded), d + "/README.txt");
    EXPECT_EQ(dos::findEntry(d, "NONE.TXT", isRegular, dos::equalFolded), "");
    EXPECT_EQ(dos::matchingEntries(d, "readme.txt", dos::equalFolded),
              (std::vector<std::string>{"README.txt", "Readme.Txt", "readme.TXT"}));
}

TEST(Lookup, AnEntryTheTestRefusesIsPassedOver) {
    ScratchDir dir;
    // The directory has the exact spelling asked for, so only isRegular's refusal lets the folded
    // match through.
    std::filesystem::create_directory(dir / "DATA.MSG");
    dir.write("data.msg", "x");
    const std::string d = dir.path().string();
    EXPECT_EQ(dos::findEntry(d, "DATA.MSG", isRegular, dos::equalFolded), d + "/data.msg");
}

TEST(Lookup, AlongPathInOrderOfTheDirectories) {
    ScratchDir dir;
    dir.write("one/other", "");
    dir.write("two/Korveld.msg", "");
    dir.write("three/KORVELD.MSG", "");
    // The first directory is never created: the search must go past it.
    const std::string path = (dir / "missing").string() + ":" + (dir / "one").string() + ":" +
                             (dir / "two").string() + ":" + (dir / "three").string();
    // The folded match in two beats the exact spelling in three, as directory order counts before
    // spelling.
    EXPECT_EQ(dos::findAlongPath("KORVELD.MSG", path, isRegular, dos::equalFolded),
              (dir / "two").string() + "/Korveld.msg");
    // The test can refuse what the first directory offers: the search goes on.
    const auto notTwo = [&](const std::string& p) { return isRegular(p) && p.find("/two/") == std::string::npos; };
    EXPECT_EQ(dos::findAlongPath("korveld.msg", path, notTwo, dos::equalFolded),
              (dir / "three").string() + "/KORVELD.MSG");
    EXPECT_EQ(dos::findAlongPath("NONE", path, isRegular, dos::equalFolded), "");
}

TEST(Lookup, ListingAnswersByTheFoldedName) {
    dos::Listing listing;
    listing.add("b.TIC");
    listing.add("B.tic");
    listing.add("B.tic");
    ASSERT_NE(listing.find("b.tic"), nullptr);
    EXPECT_EQ(*listing.find("b.tic"), "B.tic");
    // One remove is enough although the name was added twice, so a repeated add leaves a single
    // entry.
    listing.remove("B.tic");
    EXPECT_EQ(*listing.find("B.TIC"), "b.TIC");
    listing.remove("b.TIC");
    EXPECT_EQ(listing.find("b.tic"), nullptr);
    EXPECT_EQ(listing.size(), 0u);
}

}  // namespace
