// FILES.BBS and DESCRIPT.ION: the entries' layout, the rewrite that drops
// and adds entries by name, and its write by a temporary file and a rename.
#include "processor/listing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/drive_mapping.h"
#include "support/scratch_dir.h"

namespace processor {
namespace {

using korveld::test::ScratchDir;

// Both lines end in CR LF. The byte \xB0 lies outside ASCII and has to come through the layout
// unchanged.
const std::string kTwoLines = "Weekly nodelist for the whole zone\r\nwith \xB0 fixes\r\n";

// In FILES.BBS the name is padded to 12 columns and one space follows, so the text starts after 13
// characters. A continuation line is indented so that its prefix ends at that same place: 12
// spaces before "+", 11 before "| ". A 23-character name moves the place to 24, and a 20-character
// prefix, too wide to fit, still gets one space. DESCRIPT.ION has no padding: the description's
// lines are joined by a space, and a name holding a space is quoted.
TEST(ListingEntry, FilesBbsPadsTheNameAndIndentsUnderTheDescription) {
    const struct {
        ListingFormat format;
        std::string name;
        std::string description;
        std::string prefix;
        std::string lines;
    } cases[] = {
        {ListingFormat::FilesBbs, "NODELIST.001", kTwoLines, "+",
         "NODELIST.001 Weekly nodelist for the whole zone\r\n            +with \xB0 fixes\r\n"},
        {ListingFormat::FilesBbs, "A.ZIP", "One line\r\n", "+", "A.ZIP        One line\r\n"},
        {ListingFormat::FilesBbs, "A.ZIP", kTwoLines, "| ",
         "A.ZIP        Weekly nodelist for the whole zone\r\n           | with \xB0 fixes\r\n"},
        {ListingFormat::FilesBbs, "a-long-file-name.tar.gz", kTwoLines, "+",
         "a-long-file-name.tar.gz Weekly nodelist for the whole zone\r\n"
         "                       +with \xB0 fixes\r\n"},
        {ListingFormat::FilesBbs, "EMPTY.ZIP", "", "+", "EMPTY.ZIP\r\n"},
        {ListingFormat::FilesBbs, "A.ZIP", kTwoLines, std::string(20, '-'),
         "A.ZIP        Weekly nodelist for the whole zone\r\n " + std::string(20, '-') + "with \xB0 fixes\r\n"},
        {ListingFormat::DescriptIon, "NODELIST.001", kTwoLines, "+",
         "NODELIST.001 Weekly nodelist for the whole zone with \xB0 fixes\r\n"},
        {ListingFormat::DescriptIon, "two words.zip", "Text\r\n", "+", "\"two words.zip\" Text\r\n"},
        {ListingFormat::DescriptIon, "EMPTY.ZIP", "", "+", "EMPTY.ZIP\r\n"},
    };
    for (const auto& c : cases) {
        const ListingEntry entry = listingEntry(c.format, c.name, c.description, c.prefix);
        EXPECT_EQ(entry.lines, c.lines) << c.name;
        // The name stays bare here even where the line quotes it, as for two words.zip.
        EXPECT_EQ(entry.name, c.name);
        // What is written is found again under its name.
        EXPECT_EQ(entryName(c.format, entry.lines), c.name) << c.name;
    }
}

// An entry is its name line plus the lines below it that begin with a space or a tab, and it is
// dropped as a whole. Comment lines and blank lines belong to no entry and stay.
TEST(RewrittenListing, DropsByNameKeepsTheRestAndAppends) {
    const std::string old =
        "; Files of the NODELIST area\r\n"
        "\r\n"
        "NODELIST.001 Old list\r\n"
        "            +its second line\r\n"
        "nodelist.008 Newer list\r\n"
        "\r\n"
        "OTHER.ZIP    Something else\r\n"
        "\tcontinued by a tab\r\n";
    const ListingEntry added = listingEntry(ListingFormat::FilesBbs, "NODELIST.015", "New list\r\n");
    // NODELIST.008 drops nodelist.008, so letter case does not count. The two blank lines in a row
    // are the one under the heading and the one that followed that entry.
    EXPECT_EQ(rewrittenListing(ListingFormat::FilesBbs, old, {"NODELIST.001", "NODELIST.008"}, {added}),
              "; Files of the NODELIST area\r\n"
              "\r\n"
              "\r\n"
              "OTHER.ZIP    Something else\r\n"
              "\tcontinued by a tab\r\n"
              "NODELIST.015 New list\r\n");
    // The same change again changes nothing: each entry stands once.
    const std::string once = rewrittenListing(ListingFormat::FilesBbs, old, {}, {added});
    // The drop list is empty, yet the old NODELIST.015 goes because the same name is being added;
    // without that the entry would stand twice.
    EXPECT_EQ(rewrittenListing(ListingFormat::FilesBbs, once, {}, {added}), once);
    // A name written anew takes the place of its old entry (a same-name
    // replacement), at the end.
    const ListingEntry again = listingEntry(ListingFormat::FilesBbs, "OTHER.ZIP", "Its new text\r\n");
    // The tab line goes with the old OTHER.ZIP; left behind, it would read as a continuation of
    // some other entry.
    EXPECT_EQ(
        rewrittenListing(ListingFormat::FilesBbs, "OTHER.ZIP    Old\r\n\tmore\r\nX.ZIP        x\r\n", {}, {again}),
        "X.ZIP        x\r\nOTHER.ZIP    Its new text\r\n");
    // A listing without a last line end gets one before the new entries;
    // LF-only lines of the sysop's stay as they are.
    EXPECT_EQ(rewrittenListing(ListingFormat::DescriptIon, "a.zip x\nb.zip y", {}, {added}),
              "a.zip x\nb.zip y\r\nNODELIST.015 New list\r\n");
    // The name is compared without its quotes and without regard to case.
    EXPECT_EQ(rewrittenListing(ListingFormat::DescriptIon, "\"two words.zip\" x\r\nb.zip y\r\n", {"TWO WORDS.ZIP"}, {}),
              "b.zip y\r\n");
    // With nothing to keep or add, the result stays empty and gets no line end of its own.
    EXPECT_EQ(rewrittenListing(ListingFormat::FilesBbs, "", {"A"}, {}), "");
}

class ListingRewriteTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    // Declared after scratch because it is built from scratch.path(); members are destroyed in
    // reverse, so the mapping ends before the directory object does.
    korveld::test::DriveMapping drive{'K', scratch.path()};
};

// The new text goes to a temporary file first and reaches FILES.BBS only at install(), so a reader
// finds either the old listing or the new one.
TEST_F(ListingRewriteTest, StagesCommitsAndInstallsInOneRename) {
    scratch.write("FILES.BBS", "OLD.ZIP      old\r\n");
    ::chmod((scratch / "FILES.BBS").c_str(), 0640);
    const ListingEntry entry = listingEntry(ListingFormat::FilesBbs, "NEW.ZIP", "new\r\n");
    ListingRewrite rewrite;
    ASSERT_TRUE(rewrite.stage("K:\\", ListingFormat::FilesBbs, {"OLD.ZIP"}, {entry}, ".%korveld-partial-1-L1").done());
    ASSERT_TRUE(rewrite.staged());
    EXPECT_EQ(scratch.read("FILES.BBS"), "OLD.ZIP      old\r\n");  // untouched until the rename
    ASSERT_TRUE(rewrite.commit().done());
    ASSERT_TRUE(rewrite.install().done());
    EXPECT_EQ(scratch.read("FILES.BBS"), "NEW.ZIP      new\r\n");
    EXPECT_FALSE(scratch.exists(".%korveld-partial-1-L1"));
    struct stat st {};
    ASSERT_EQ(::stat((scratch / "FILES.BBS").c_str(), &st), 0);
    // The renamed file is a new one, so the old listing's mode has to be carried over to it. The
    // mask leaves out the file type bits that stat also returns.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Written already: nothing is staged.
    ListingRewrite again;
    // OLD.ZIP is already gone and NEW.ZIP has the same text, so the rewrite equals the file. That
    // counts as done, with staged() telling that there is nothing to install.
    ASSERT_TRUE(again.stage("K:\\", ListingFormat::FilesBbs, {"OLD.ZIP"}, {entry}, ".%korveld-partial-1-L2").done());
    EXPECT_FALSE(again.staged());

    // A listing in another letter case is the one rewritten.
    scratch.write("descript.ion", "a.zip x\r\n");
    ListingRewrite lower;
    const ListingEntry described = listingEntry(ListingFormat::DescriptIon, "NEW.ZIP", "new\r\n");
    ASSERT_TRUE(lower.stage("K:\\", ListingFormat::DescriptIon, {}, {described}, ".%korveld-partial-1-L3").done());
    // The rename goes through without a commit() before it.
    ASSERT_TRUE(lower.install().done());
    EXPECT_EQ(scratch.read("descript.ion"), "a.zip x\r\nNEW.ZIP new\r\n");
    // Where the file system ignores case, both names exist and read the same; only a second,
    // differing listing fails this.
    EXPECT_FALSE(scratch.exists("DESCRIPT.ION") && scratch.read("DESCRIPT.ION") != scratch.read("descript.ion"));
}

TEST_F(ListingRewriteTest, AnAbandonedOneLeavesTheOldListing) {
    scratch.write("FILES.BBS", "OLD.ZIP      old\r\n");
    {
        // The inner block ends the object's life before install(), and its destructor has to
        // remove the temporary file.
        ListingRewrite rewrite;
        ASSERT_TRUE(rewrite.stage("K:\\", ListingFormat::FilesBbs, {"OLD.ZIP"}, {}, ".%korveld-partial-1-L1").done());
    }
    EXPECT_EQ(scratch.read("FILES.BBS"), "OLD.ZIP      old\r\n");
    EXPECT_FALSE(scratch.exists(".%korveld-partial-1-L1"));
}

TEST_F(ListingRewriteTest, ALinkOrADirectoryIsNoListing) {
    scratch.write("elsewhere", "SECRET\r\n");
    ASSERT_EQ(::symlink((scratch / "elsewhere").c_str(), (scratch / "FILES.BBS").c_str()), 0);
    const ListingEntry entry = listingEntry(ListingFormat::FilesBbs, "NEW.ZIP", "new\r\n");
    ListingRewrite rewrite;
    // A link is refused, not followed, so the file it points to keeps its bytes.
    EXPECT_TRUE(rewrite.stage("K:\\", ListingFormat::FilesBbs, {}, {entry}, ".%korveld-partial-1-L1").failed());
    EXPECT_EQ(scratch.read("elsewhere"), "SECRET\r\n");
    std::filesystem::create_directory(scratch / "DESCRIPT.ION");
    // The same object is used again after a failure, and a second failure must also leave nothing
    // staged.
    EXPECT_TRUE(rewrite.stage("K:\\", ListingFormat::DescriptIon, {}, {entry}, ".%korveld-partial-1-L2").failed());
    EXPECT_FALSE(rewrite.staged());
}

}  // namespace
}  // namespace processor
