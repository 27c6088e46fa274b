// The resource area at the end of a program file: reading it back, refusing
// areas that do not fit the file, and binding (and binding again).

#include <gtest/gtest.h>

#include <filesystem>

#include "msgbase/base_fixture.h"
#include "msgbase/message_base.h"
#include "msgbase/resource.h"
#include "support/scratch_dir.h"

namespace {

using korveld::test::poke16;
using korveld::test::poke32;
using msgbase::readResources;
using msgbase::Resource;
using msgbase::ResourceData;

const std::string kProgram = std::string("\x7f" "ELF program bytes", 18);

TEST(Resources, AreaReadsBack) {
    const std::string file = kProgram + msgbase::buildResourceArea({{"icon", 3, "ICON"}, {"message", 13, "BASE DATA"}});
    std::vector<Resource> found;
    std::uint64_t start = 0;
    ASSERT_EQ(readResources(file, found, &start), 0);
    // The start of the area is where the program's own bytes end, which is what a new binding has
    // to keep.
    EXPECT_EQ(start, kProgram.size());
    ASSERT_EQ(found.size(), 2u);
    Resource message;
    ASSERT_TRUE(msgbase::findResource(found, "message", 13, message));
    // A found offset counts from the start of the file, not of the area, so it can be used on the
    // file directly.
    EXPECT_EQ(file.substr(message.offset, message.length), "BASE DATA");
    EXPECT_FALSE(msgbase::findResource(found, "message", 3, message)) << "the kind counts";
    EXPECT_FALSE(msgbase::findResource(found, "messages", 13, message));
}

TEST(Resources, AreasThatDoNotFitAreRefused) {
    const std::string area = msgbase::buildResourceArea({{"message", 13, "BASE DATA"}});
    const std::string good = kProgram + area;
    const std::size_t trailer = good.size() - msgbase::kTrailerSize;
    const std::size_t entry = kProgram.size();
    struct Case {
        const char* what;
        std::size_t at;
        bool wide;
        std::uint32_t value;
    };
    // The good area is 40 bytes of directory, 9 of data and a 14-byte trailer, 63 in all. So a
    // size of 13 cannot hold the trailer, 20 leaves 6 bytes for a 40-byte entry, and a count of 2
    // needs 80 + 14 = 94. A data length of 10 is one too many. The huge values catch sums done in
    // 32 bits: 0xFFFFFFF0 plus the 18 program bytes would wrap to 2.
    const Case cases[] = {
        {"area starts before the file", trailer + 8, true, static_cast<std::uint32_t>(good.size() + 1)},
        {"area of 4 GiB", trailer + 8, true, 0xFFFFFFFFu},
        {"area smaller than its trailer", trailer + 8, true, 13},
        {"area smaller than its directory", trailer + 8, true, 20},
        {"directory past the area", trailer + 12, false, 2},
        {"count of 65535", trailer + 12, false, 0xFFFF},
        {"data past the trailer", entry + 32, true, 1},
        {"data length past the trailer", entry + 36, true, 10},
        {"data offset far out", entry + 32, true, 0xFFFFFFF0u},
        {"data length far out", entry + 36, true, 0xFFFFFFFFu},
        {"magic", trailer + 6, true, 0x01},
    };
    for (const auto& c : cases) {
        std::string bad = good;
        // Sizes and offsets are 32-bit fields, the entry count is 16 bits; a wide write on the
        // count would run over the bytes after it.
        if (c.wide) {
            poke32(bad, c.at, c.value);
        } else {
            poke16(bad, c.at, static_cast<std::uint16_t>(c.value));
        }
        std::vector<Resource> found;
        EXPECT_EQ(readResources(bad, found), -1) << c.what;
        // A refused area must not leave half a list behind for a caller that goes on to search it.
        EXPECT_TRUE(found.empty()) << c.what;
    }
    std::vector<Resource> found;
    // Cuts the file at each shorter length, from empty to one byte missing. The trailer must stand
    // at the very end, so no shortened file may pass, including the bare program at 18 bytes.
    for (std::size_t length = 0; length < good.size(); ++length) {
        EXPECT_EQ(readResources(good.substr(0, length), found), -1) << "cut to " << length;
    }
    // Here the area starts at offset 0, the lowest start that is still valid.
    EXPECT_EQ(readResources(area, found), 0) << "an area that is the whole file";
}

TEST(Resources, BindingReplacesAnEarlierArea) {
    korveld::test::ScratchDir dir;
    dir.write("prog", kProgram);
    // Sets the execute bits so that the check further down can tell whether binding kept them.
    std::filesystem::permissions(dir / "prog", std::filesystem::perms(0755));
    std::string error;
    // The first payload is longer than the second on purpose: if the old area were overwritten in
    // place, its tail would remain and the size check would fail.
    ASSERT_EQ(msgbase::bindResources((dir / "prog").string(), {{"message", 13, "FIRST BASE, LONGER"}}, error), 0) << error;
    ASSERT_EQ(msgbase::bindResources((dir / "prog").string(), {{"message", 13, "SECOND"}}, error), 0) << error;
    const std::string bound = dir.read("prog");
    EXPECT_EQ(bound.substr(0, kProgram.size()), kProgram);
    std::vector<Resource> found;
    ASSERT_EQ(readResources(bound, found), 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(bound.substr(found[0].offset, found[0].length), "SECOND");
    // One directory entry of 40 bytes, the 6 bytes of "SECOND" and the 14-byte trailer follow the
    // program: 18 + 60 = 78.
    EXPECT_EQ(bound.size(), kProgram.size() + 40 + 6 + 14);
    EXPECT_EQ(std::filesystem::status(dir / "prog").permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::owner_exec);
    // Binding reports failure as a nonzero code, here for a program file that does not exist and
    // then for a name of 31 characters.
    EXPECT_NE(msgbase::bindResources((dir / "none").string(), {{"message", 13, "x"}}, error), 0);
    EXPECT_NE(msgbase::bindResources((dir / "prog").string(), {{std::string(31, 'n'), 13, "x"}}, error), 0);
}

TEST(Resources, BoundBaseOpensFromTheProgramFileAndItsResourceFile) {
    korveld::test::ScratchDir dir;
    const std::string base = korveld::test::buildImage({{35, "bound text"}});
    dir.write("prog", kProgram + msgbase::buildResourceArea({{"message", 13, base}}));
    // This file is the area alone, so its base lies at another offset than in prog; openBound has
    // to take both.
    dir.write("PROG.TRF", msgbase::buildResourceArea({{"message", 13, base}}));
    dir.write("plain", kProgram);
    for (const char* name : {"prog", "PROG.TRF"}) {
        msgbase::MessageBase bound;
        ASSERT_EQ(bound.openBound((dir / name).string()), 0) << name;
        EXPECT_STREQ(bound.text(35), "bound text");
        // The switch must load the base from its place inside the host file, not from the file's
        // first byte.
        ASSERT_EQ(bound.setReadMode(msgbase::ReadMode::InMemory), 0);
        EXPECT_STREQ(bound.text(35), "bound text");
    }
    msgbase::MessageBase none;
    // A program without an area gives the same code as a file that cannot be opened.
    EXPECT_EQ(none.openBound((dir / "plain").string()), msgbase::kErrorCannotOpen);
}

}  // namespace
