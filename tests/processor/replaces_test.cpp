// Which files of an area's directory a new file replaces: Replaces
// patterns confined to that directory, and the N newest kept of a mask.
#include "processor/replaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace processor {
namespace {

using Names = std::vector<std::string>;

// The order of the pairs is kept, and the expected lists of replaced names below rely on it.
std::vector<AreaFile> area(const std::vector<std::pair<std::string, long long>>& files) {
    std::vector<AreaFile> out;
    for (const auto& [name, seconds] : files) out.push_back(AreaFile{name, seconds, 0});
    return out;
}

TEST(ReplacesPattern, OnlyOneNameOfTheAreaDirectory) {
    for (const char* good : {"NODELIST.*", "*.*", "*", "nodediff.a??", "INFO.ZIP"}) {
        EXPECT_TRUE(isReplacesPattern(good)) << good;
    }
    // The reason is compared word for word, so the table also fixes which one wins when several
    // apply: "..\*" is refused for its separator rather than its leading dot, and ".." as a
    // directory.
    const struct {
        const char* pattern;
        const char* why;
    } bad[] = {
        {"..\\*", "it holds a path separator"},
        {"../*", "it holds a path separator"},
        {"C:*.*", "it names a drive"},
        {"\\ETC\\*", "it holds a path separator"},
        {"..", "it names a directory"},
        {".", "it names a directory"},
        {".%korveld-*", "it begins with a dot"},
        {"A B", "it holds a blank or a control byte"},
        {"", "it is empty"},
    };
    for (const auto& c : bad) {
        // A fresh string for each pattern, so a reason left by the case before cannot pass for
        // this one.
        std::string why;
        EXPECT_FALSE(isReplacesPattern(c.pattern, &why)) << c.pattern;
        EXPECT_EQ(why, c.why) << c.pattern;
    }
}

TEST(ReplacedNames, EvenStarDotStarSparesTheRunsOwnFiles) {
    const auto files = area({{"NODELIST.001", 1},
                             {"nodelist.008", 2},
                             {"NODELIST.015", 3},
                             {"FILES.BBS", 4},
                             {"descript.ion", 5},
                             {".%korveld-journal-1-1", 6},
                             {".%korveld-partial-1-1", 6},
                             {"TEST0001.TIC", 7},
                             {"OTHER.ZIP", 8},
                             {"WIN$1.ZIP", 9}});
    // NODELIST.015 matches the pattern too but is the new file itself, so it stays. Matching
    // ignores case, and a name comes back as the directory spells it.
    EXPECT_EQ(replacedNames(files, {"NODELIST.*"}, "NODELIST.015"), (Names{"NODELIST.001", "nodelist.008"}));
    EXPECT_EQ(replacedNames(files, {"*.*"}, "NODELIST.022"),
              (Names{"NODELIST.001", "nodelist.008", "NODELIST.015", "OTHER.ZIP"}));
    // Names come in the directory's order, not the patterns': other.zip is asked for first but
    // comes last. The ? takes one character, so NODELIST.015 is not matched.
    EXPECT_EQ(replacedNames(files, {"other.zip", "NODELIST.00?"}, "NEW.ZIP"),
              (Names{"NODELIST.001", "nodelist.008", "OTHER.ZIP"}));
    EXPECT_EQ(replacedNames(files, {"NOTHING.*"}, "NEW.ZIP"), Names{});
}

TEST(NamesBeyondKeep, KeepsTheNewestOfTheMaskTheNewFileFirst) {
    // The stamps disagree with the names' order, so sorting by name would fail: by age, newest
    // first, it is 008, 015, 001.
    const auto files = area({{"NODELIST.001", 100}, {"NODELIST.008", 300}, {"NODELIST.015", 200}, {"OTHER.ZIP", 1}});
    // The new file counts as the newest, whatever its stamp.
    EXPECT_EQ(namesBeyondKeep(files, "NODELIST.*", 2, "NODELIST.022", {}), (Names{"NODELIST.015", "NODELIST.001"}));
    // Three old files and the new one make exactly four, so nothing goes.
    EXPECT_EQ(namesBeyondKeep(files, "NODELIST.*", 4, "NODELIST.022", {}), Names{});
    EXPECT_EQ(namesBeyondKeep(files, "NODELIST.*", 1, "NODELIST.022", {}),
              (Names{"NODELIST.008", "NODELIST.015", "NODELIST.001"}));
    // A new file outside the mask is not counted.
    EXPECT_EQ(namesBeyondKeep(files, "NODELIST.*", 2, "OTHER.ARJ", {}), (Names{"NODELIST.001"}));
    // What is replaced already is not counted again.
    EXPECT_EQ(namesBeyondKeep(files, "NODELIST.*", 2, "NODELIST.022", {"nodelist.008"}), (Names{"NODELIST.001"}));
    // A count of 0 turns the limit off instead of removing every match; an empty mask also selects
    // nothing.
    EXPECT_EQ(namesBeyondKeep(files, "NODELIST.*", 0, "NODELIST.022", {}), Names{});
    EXPECT_EQ(namesBeyondKeep(files, "", 1, "NODELIST.022", {}), Names{});
}

}  // namespace
}  // namespace processor
