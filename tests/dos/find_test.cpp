// Wildcard search: DOS matching without regard to case, regular files only
// for attribute 0x20, in the directory's own order as the search reads it.

#include "dos/find.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <vector>

#include "dos/dos.h"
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

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> searchNames(const char* pattern, unsigned attributes) {
    std::vector<std::string> names;
    dos::NameSearch search;
    if (search.start(pattern, attributes) != 0) return names;
    for (std::string name; search.next(name);) names.push_back(name);
    return names;
}

TEST(Find, OrdinaryFilesOnly) {
    ScratchDir dir;
    dir.write("tic/b.tic", "1");
    dir.write("tic/A.TIC", "22");
    dir.write("tic/c.txt", "");
    dir.write("tic/.hidden.tic", "");
    std::filesystem::create_directory(dir / "tic/dir.tic");
    std::filesystem::create_symlink(dir / "tic/dir.tic", dir / "tic/link.tic");
    std::filesystem::create_symlink(dir / "tic/b.tic", dir / "tic/filelink.tic");
    CurrentDir here(dir.path());
    EXPECT_EQ(sorted(findAll("TIC\\*.TIC", dos::kAttrArchive)),
              (std::vector<std::string>{"A.TIC", "b.tic", "filelink.tic"}));
    EXPECT_EQ(sorted(findAll("tic/*.tic", dos::kAttrArchive | dos::kAttrDirectory)),
              (std::vector<std::string>{"A.TIC", "b.tic", "dir.tic", "filelink.tic", "link.tic"}));
    EXPECT_TRUE(findAll("TIC\\*.ARJ", dos::kAttrArchive).empty());
    EXPECT_TRUE(findAll("NONE\\*.TIC", dos::kAttrArchive).empty());

    dos::FindData data;
    ASSERT_EQ(dos::findFirst("TIC\\A.TIC", dos::kAttrArchive, data), 0);
    EXPECT_EQ(data.size, 2);

    // The names alone: the same names in the same order.
    EXPECT_EQ(searchNames("TIC\\*.TIC", dos::kAttrArchive), findAll("TIC\\*.TIC", dos::kAttrArchive));
    EXPECT_EQ(searchNames("tic/*.tic", dos::kAttrArchive | dos::kAttrDirectory),
              findAll("tic/*.tic", dos::kAttrArchive | dos::kAttrDirectory));
    dos::NameSearch none;
    EXPECT_EQ(none.start("NONE\\*.TIC", dos::kAttrArchive), -1);
    std::string name;
    EXPECT_FALSE(none.next(name));

    // All the names at once: the same names, in byte order.
    std::vector<std::string> names;
    ASSERT_EQ(dos::findNames("TIC\\*.TIC", dos::kAttrArchive, names), 0);
    EXPECT_EQ(names, sorted(findAll("TIC\\*.TIC", dos::kAttrArchive)));
    ASSERT_EQ(dos::findNames("tic/*.tic", dos::kAttrArchive | dos::kAttrDirectory, names), 0);
    EXPECT_EQ(names, sorted(findAll("tic/*.tic", dos::kAttrArchive | dos::kAttrDirectory)));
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
    std::filesystem::permissions(dir / "c.tic", std::filesystem::perms::owner_read);
    CurrentDir here(dir.path());
    struct Entry {
        std::string name;
        unsigned attributes;
        long long size;
    };
    std::vector<Entry> seen;
    dos::FindData data;
    for (int r = dos::findFirst("*.TIC", dos::kAttrArchive | dos::kAttrHidden | dos::kAttrDirectory, data); r == 0;
         r = dos::findNext(data))
        seen.push_back({data.name, data.attributes, data.size});
    std::filesystem::permissions(dir / "c.tic", std::filesystem::perms::owner_all);
    std::sort(seen.begin(), seen.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    const std::vector<Entry> expected = {
        {".d.tic", dos::kAttrArchive | dos::kAttrHidden, 2},
        {"a.tic", dos::kAttrArchive, 4},
        {"b.tic", dos::kAttrArchive, 0},
        {"c.tic", dos::kAttrArchive | dos::kAttrReadOnly, 7},
        {"e.tic", dos::kAttrDirectory, 0},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].name, expected[i].name);
        EXPECT_EQ(seen[i].attributes, expected[i].attributes) << seen[i].name;
        EXPECT_EQ(seen[i].size, expected[i].size) << seen[i].name;
    }
}

// The search reads the directory as it goes: what it has not reached yet it
// sees as it is then. Processing renames the current TIC file and removes
// others; none of them comes back, and each name that stays is returned
// exactly once.
TEST(Find, TheSearchReadsTheDirectoryAsItGoes) {
    ScratchDir dir;
    // Enough entries that the directory is read in several batches.
    constexpr int kFiles = 5000;
    for (int i = 0; i < kFiles; ++i) dir.write("T" + std::to_string(100000 + i) + ".TIC", "x");
    CurrentDir here(dir.path());
    const std::vector<std::string> order = findAll("*.TIC", dos::kAttrArchive);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kFiles));

    dos::FindData data;
    ASSERT_EQ(dos::findFirst("*.TIC", dos::kAttrArchive, data), 0);
    EXPECT_EQ(data.name, order.front());
    ASSERT_EQ(dos::rename(data.name.c_str(), (data.name.substr(0, data.name.size() - 3) + "FIL").c_str()), 0);
    // The last hundred in the directory's order go before the search
    // reaches them; a removed one was never returned.
    std::set<std::string> removed;
    for (std::size_t i = order.size() - 100; i < order.size(); ++i) {
        ASSERT_EQ(dos::remove(order[i].c_str()), 0);
        removed.insert(order[i]);
    }
    std::vector<std::string> rest;
    while (dos::findNext(data) == 0) rest.push_back(data.name);
    const std::vector<std::string> expected(order.begin() + 1, order.end() - 100);
    EXPECT_EQ(rest, expected);
    for (const std::string& name : rest) EXPECT_EQ(removed.count(name), 0u) << name;
    EXPECT_EQ(dos::findNext(data), -1);
}

// A run takes its TIC files in their inode order, a window of names per
// pass over the directory: every name once (two names of one file too),
// in that order across the windows, though files go meanwhile.
TEST(Find, TheDiskOrderSearchGivesEveryNameInInodeOrder) {
    ScratchDir dir;
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i) dir.write("T" + std::to_string(100000 + i) + ".TIC", "x");
    // Two names of one file, one window's size apart.
    for (int i = 0; i < kFiles; i += 699)
        ASSERT_EQ(::link((dir / ("T" + std::to_string(100000 + i) + ".TIC")).c_str(),
                         (dir / ("L" + std::to_string(100000 + i) + ".TIC")).c_str()),
                  0);
    CurrentDir here(dir.path());
    std::vector<std::pair<ino_t, std::string>> expected;
    for (const std::string& name : findAll("*.TIC", dos::kAttrArchive)) {
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0) << name;
        expected.emplace_back(st.st_ino, name);
    }
    std::sort(expected.begin(), expected.end());

    for (const std::size_t window : {std::size_t{700}, std::size_t{7}, dos::kDiskOrderWindow}) {
        SCOPED_TRACE("window " + std::to_string(window));
        dos::DiskOrderSearch search(window);
        ASSERT_EQ(search.start("*.TIC", dos::kAttrArchive), 0);
        std::vector<std::string> given;
        for (std::string name; search.next(name);) {
            given.push_back(name);
            // The run renames what it took as it goes.
            if (given.size() % 2 == 0) {
                ASSERT_EQ(dos::rename(name.c_str(), (name.substr(0, name.size() - 3) + "TOC").c_str()), 0);
            }
        }
        std::string none;
        EXPECT_FALSE(search.next(none));
        ASSERT_EQ(given.size(), expected.size());
        for (std::size_t i = 0; i < given.size(); ++i) ASSERT_EQ(given[i], expected[i].second) << i;
        for (const auto& [inode, name] : expected)
            ::rename((name.substr(0, name.size() - 3) + "TOC").c_str(), name.c_str());
    }
}

}  // namespace
