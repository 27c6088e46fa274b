// Wildcard search: DOS matching without regard to case, regular files only
// for attribute 0x20, a snapshot in byte order.

#include <gtest/gtest.h>

#include <vector>

#include "dos/dos.h"
#include "dos/find.h"
#include "support/scratch_dir.h"

using korveld::test::CurrentDir;
using korveld::test::ScratchDir;

namespace {

// One row of a table: the pattern, the name tried against it and the expected answer, used for
// plain names and for member paths.
struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(Wildcard, MatchesAsDosDoes) {
    const MatchCase cases[] = {
        {"*.TIC", "test0001.tic", true},
        {"*.TIC", "TEST0001.TIC", true},
        {"*.TIC", "test0001.tix", false},
        {"*.TIC", "test0001.ticx", false},
        {"*.TIC", "tic", false},
        {"*.TIC", "a.b.tic", true},              // a long name: the last dot splits
        {"*.TIC", "verylongname12345.tic", true},
        {"TEST????.TIC", "test0001.tic", true},
        {"TEST????.TIC", "test1.tic", true},     // ? matches nothing at the end
        {"TEST????.TIC", "test00001.tic", false},
        {"T?ST.*", "TEST.ZIP", true},
        {"T?ST.*", "TST.ZIP", false},
        {"*.*", "README", true},
        {"*", "a.b", true},
        {"README", "readme", true},
        {"README", "readme.txt", false},
        {"READ*", "readme.txt", true},
        {"*.", "README", true},
        {"*.", "readme.txt", false},
        {"?.ZIP", "a.zip", true},
        {"?.ZIP", "ab.zip", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dos::wildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

TEST(Wildcard, ArchiveMemberPathsMatchComponentByComponent) {
    const MatchCase cases[] = {
        {"FILE_ID.DIZ", "file_id.diz", true},
        {"*.diz", "FILE_ID.DIZ", true},
        {"FILE_??.DIZ", "FILE_ID.DIZ", true},
        {"DOCS\\FILE_ID.DIZ", "docs/file_id.diz", true},
        {"DOCS/*.*", "docs/file_id.diz", true},
        {"FILE_ID.DIZ", "docs/file_id.diz", false},
        {"*.DIZ", "docs/file_id.diz", false},
        {"DOCS\\FILE_ID.DIZ", "file_id.diz", false},
        {"FILE_ID.DIZ", "FILE_ID.DIZ.BAK", false},
        {"DOCS\\", "docs/", true},
        {"", "", true},
        {"*", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dos::wildcardMatchPath(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

// Collects the names in the order the search gives them. A search that fails at once returns an
// empty list, so a missing directory and one without matches look alike here; findNames below
// tells a missing directory by its -1.
std::vector<std::string> findAll(const char* pattern, unsigned attributes) {
    std::vector<std::string> names;
    dos::FindData data;
    for (int r = dos::findFirst(pattern, attributes, data); r == 0; r = dos::findNext(data))
        names.push_back(data.name);
    return names;
}

TEST(Find, OrdinaryFilesOnlyInByteOrder) {
    ScratchDir dir;
    dir.write("tic/b.tic", "1");
    dir.write("tic/A.TIC", "22");
    dir.write("tic/c.txt", "");
    dir.write("tic/.hidden.tic", "");
    std::filesystem::create_directory(dir / "tic/dir.tic");
    std::filesystem::create_symlink(dir / "tic/dir.tic", dir / "tic/link.tic");
    std::filesystem::create_symlink(dir / "tic/b.tic", dir / "tic/filelink.tic");
    CurrentDir here(dir.path());
    // Byte order puts "A" (0x41) before "b" (0x62). The dot file is left out because hidden files
    // were not asked for, and dir.tic and link.tic because both are directories once the link is
    // followed. filelink.tic leads to a regular file and stays.
    EXPECT_EQ(findAll("TIC\\*.TIC", dos::kAttrArchive), (std::vector<std::string>{"A.TIC", "b.tic", "filelink.tic"}));
    // Asking for directories adds them to the ordinary files rather than replacing them, and the
    // link to a directory counts as one.
    EXPECT_EQ(findAll("tic/*.tic", dos::kAttrArchive | dos::kAttrDirectory),
              (std::vector<std::string>{"A.TIC", "b.tic", "dir.tic", "filelink.tic", "link.tic"}));
    EXPECT_TRUE(findAll("TIC\\*.ARJ", dos::kAttrArchive).empty());
    EXPECT_TRUE(findAll("NONE\\*.TIC", dos::kAttrArchive).empty());

    dos::FindData data;
    ASSERT_EQ(dos::findFirst("TIC\\A.TIC", dos::kAttrArchive, data), 0);
    EXPECT_EQ(data.size, 2);

    // The names alone: the same snapshot.
    std::vector<std::string> names;
    ASSERT_EQ(dos::findNames("TIC\\*.TIC", dos::kAttrArchive, names), 0);
    EXPECT_EQ(names, findAll("TIC\\*.TIC", dos::kAttrArchive));
    ASSERT_EQ(dos::findNames("tic/*.tic", dos::kAttrArchive | dos::kAttrDirectory, names), 0);
    EXPECT_EQ(names, findAll("tic/*.tic", dos::kAttrArchive | dos::kAttrDirectory));
    // The vector still holds the five names of the search before, so the empty result shows that a
    // failed call clears it.
    EXPECT_EQ(dos::findNames("NONE\\*.TIC", dos::kAttrArchive, names), -1);
    EXPECT_TRUE(names.empty());
}

TEST(Find, EachEntryComesWithItsOwnAttributesAndSize) {
    ScratchDir dir;
    dir.write("a.tic", "four");
    dir.write("b.tic", "");
    dir.write("c.tic", "seven..");
    dir.write(".d.tic", "xx");
    std::filesystem::create_directory(dir / "e.tic");
    // Without write permission the file is reported with the read-only attribute.
    std::filesystem::permissions(dir / "c.tic", std::filesystem::perms::owner_read);
    CurrentDir here(dir.path());
    struct Entry {
        std::string name;
        unsigned attributes;
        long long size;
    };
    std::vector<Entry> seen;
    dos::FindData data;
    // One FindData serves the whole search, so a value left over from the entry before would show
    // up in the comparison: e.tic, for instance, must not inherit the size 7 of c.tic.
    for (int r = dos::findFirst("*.TIC", dos::kAttrArchive | dos::kAttrHidden | dos::kAttrDirectory, data); r == 0;
         r = dos::findNext(data))
        seen.push_back({data.name, data.attributes, data.size});
    // Put back before the checks, since a failing ASSERT leaves the test at once.
    std::filesystem::permissions(dir / "c.tic", std::filesystem::perms::owner_all);
    // The dot (0x2E) sorts before the letters, so the hidden file comes first. A directory is
    // listed with size 0, whatever the host says.
    const std::vector<Entry> expected = {
        {".d.tic", dos::kAttrArchive | dos::kAttrHidden, 2},
        {"a.tic", dos::kAttrArchive, 4},
        {"b.tic", dos::kAttrArchive, 0},
        {"c.tic", dos::kAttrArchive | dos::kAttrReadOnly, 7},
        {"e.tic", dos::kAttrDirectory, 0},
    };
    // An ASSERT, because the loop below indexes both vectors with the same i and must not run when
    // their lengths differ.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].name, expected[i].name);
        EXPECT_EQ(seen[i].attributes, expected[i].attributes) << seen[i].name;
        EXPECT_EQ(seen[i].size, expected[i].size) << seen[i].name;
    }
}

TEST(Find, TheSnapshotOutlivesChangesDuringTheSearch) {
    ScratchDir dir;
    for (const char* name : {"1.tic", "2.tic", "3.tic"}) dir.write(name, "x");
    CurrentDir here(dir.path());
    dos::FindData data;
    // The names are fixed here as 1, 2 and 3; the steps that follow change the directory but not
    // this list.
    ASSERT_EQ(dos::findFirst("*.TIC", dos::kAttrArchive, data), 0);
    EXPECT_EQ(data.name, "1.tic");
    // Processing renames the current one and removes a later one; a new one
    // arrives. The search goes on over what it saw at its start.
    ASSERT_EQ(dos::rename("1.TIC", "1.FIL"), 0);
    ASSERT_EQ(dos::remove("3.TIC"), 0);
    // Would sort before all the others, yet the running search does not return it.
    dir.write("0.tic", "x");
    ASSERT_EQ(dos::findNext(data), 0);
    EXPECT_EQ(data.name, "2.tic");
    ASSERT_EQ(dos::findNext(data), 0);
    // The removed file is still returned by name, so a caller has to expect that opening a found
    // name can fail, as it does below.
    EXPECT_EQ(data.name, "3.tic");
    EXPECT_EQ(data.attributes, 0u);  // removed: its own (empty) data
    EXPECT_EQ(data.size, 0);
    EXPECT_EQ(dos::open("3.TIC", dos::Access::Read), dos::kNoHandle);
    EXPECT_EQ(dos::findNext(data), -1);
    // A new search reads the directory afresh: 0.tic has arrived, 3.tic is gone, and 1.FIL no
    // longer fits the pattern.
    EXPECT_EQ(findAll("*.TIC", dos::kAttrArchive), (std::vector<std::string>{"0.tic", "2.tic"}));
}

}  // namespace
