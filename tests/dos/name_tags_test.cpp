// The tags a kept directory keeps of its names: every name added is
// there, in each of its spellings, and a fold never added almost never is.

#include "dos/internal/name_tags.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

using dos::internal::NameTags;

std::string nameOf(int i) { return "F" + std::to_string(i) + ".ZIP"; }

TEST(NameTagsTest, EveryNameAddedIsThereAndFoldsNeverAddedAlmostNeverAre) {
    NameTags tags;
    constexpr int kNames = 200000;
    tags.reset(kNames);
    for (int i = 0; i < kNames; ++i) ASSERT_TRUE(tags.add(nameOf(i)));
    EXPECT_EQ(tags.size(), static_cast<std::size_t>(kNames));
    EXPECT_FALSE(tags.misfit());
    EXPECT_LE(tags.bytes(), static_cast<std::size_t>(kNames) * 4 * 4);  // 4 bytes a name, the table half full at most
    int missed = 0;
    int falsePositives = 0;
    for (int i = 0; i < kNames; ++i) {
        std::string lower = nameOf(i);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tags.spellings(lower) != 1 || !tags.contains(nameOf(i))) ++missed;
        if (tags.spellings(nameOf(kNames + i)) != 0) ++falsePositives;
    }
    EXPECT_EQ(missed, 0);
    // One fold in about a million shares its tag with a neighbour's.
    EXPECT_LE(falsePositives, 5);
}

TEST(NameTagsTest, SpellingsOfOneFoldAreCountedAndRemovedOneByOne) {
    NameTags tags;
    tags.reset(4);
    ASSERT_TRUE(tags.add("README.TXT"));
    ASSERT_TRUE(tags.add("readme.txt"));
    ASSERT_TRUE(tags.add("readme.txt"));  // held already: not counted again
    EXPECT_EQ(tags.spellings("ReadMe.Txt"), 2u);
    EXPECT_FALSE(tags.contains("ReadMe.Txt"));
    // The spelling in capitals and the one in small letters are never
    // taken for a mixed one.
    for (const char* mixed : {"Readme.txt", "rEADME.TXT", "README.TXt", "readme.txT"}) {
        SCOPED_TRACE(mixed);
        ASSERT_TRUE(tags.add(mixed));
        EXPECT_EQ(tags.spellings("readme.txt"), 3u);
        tags.remove(mixed);
    }
    tags.remove("ReadMe.Txt");  // not held: nothing
    EXPECT_EQ(tags.spellings("README.TXT"), 2u);
    tags.remove("readme.txt");
    EXPECT_EQ(tags.spellings("README.TXT"), 1u);
    EXPECT_TRUE(tags.contains("README.TXT"));
    tags.remove("README.TXT");
    EXPECT_EQ(tags.spellings("README.TXT"), 0u);
    EXPECT_EQ(tags.size(), 0u);
    // A name added again takes a removed name's slot.
    ASSERT_TRUE(tags.add("README.TXT"));
    EXPECT_EQ(tags.spellings("readme.txt"), 1u);
}

// The table cannot grow by itself: it says when it should be read anew
// (crowded, or mostly empty), and refuses a name only when one empty slot
// would be left, where every search ends.
TEST(NameTagsTest, ItSaysWhenItShouldBeReadAnewAndNeverFillsUp) {
    NameTags tags;
    tags.reset(0);
    const std::size_t slots = tags.bytes() / 4;
    std::size_t added = 0;
    while (!tags.misfit()) ASSERT_TRUE(tags.add(nameOf(static_cast<int>(added++))));
    EXPECT_GT(added * 4, slots * 3 - 4);  // crowded at three quarters
    while (tags.add(nameOf(static_cast<int>(added)))) ++added;
    EXPECT_EQ(added, slots - 1);
    EXPECT_EQ(tags.spellings("NOT.THERE"), 0u);  // the search still ends
    for (std::size_t i = 0; i < added; ++i) EXPECT_EQ(tags.spellings(nameOf(static_cast<int>(i))), 1u);

    tags.reset(10000);
    for (int i = 0; i < 10000; ++i) ASSERT_TRUE(tags.add(nameOf(i)));
    int removed = 0;
    while (!tags.misfit()) tags.remove(nameOf(removed++));
    EXPECT_LT(tags.size() * 8, tags.bytes() / 4);  // mostly empty: below an eighth
    EXPECT_GT(removed, 5000);
}

}  // namespace
