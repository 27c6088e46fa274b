// KORVELD.CFG: the defaults, reads of any length, the 833-byte write and
// trimming.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "config/config.h"
#include "support/scratch_dir.h"

using korveld::test::CurrentDir;
using korveld::test::ScratchDir;

namespace {

// Takes the raw bytes, NULs and all, so comparing two images covers the unused tail of each text
// field too, which fieldText would hide.
std::string image(const config::Record& rec) { return {reinterpret_cast<const char*>(&rec), sizeof rec}; }

class ConfigTest : public ::testing::Test {
protected:
    ScratchDir dir;
    // Built from dir, so it must stay declared after it; members are destroyed in reverse order,
    // so this one goes before the directory does. The config calls take no path and work on the
    // current directory.
    CurrentDir here{dir.path()};
};

TEST_F(ConfigTest, MissingFileGivesTheDefaults) {
    config::Record rec;
    // Filled with 0x55 so that an empty field or a zero flag below must come from the read; four
    // flags left alone would add up to 4 * 85 = 340.
    std::memset(&rec, 0x55, sizeof rec);
    config::readConfiguration(rec);
    EXPECT_EQ(config::fieldText(rec.ticDirectory), "");
    EXPECT_EQ(config::fieldText(rec.inboundDirectory), "");
    EXPECT_EQ(config::fieldText(rec.newFilesList), "");
    EXPECT_EQ(config::fieldText(rec.destinationDirectory), "");
    EXPECT_EQ(rec.deleteTicAfterPlacing + rec.deleteInboundAfterPlacing + rec.renameTicWhenMissing +
                  rec.renameTicWhenDuplicate,
              0);
    EXPECT_EQ(config::fieldText(rec.zipCommand), "PKUNZIP.EXE %1 %2 %3");
    EXPECT_EQ(config::fieldText(rec.arjCommand), "ARJ.EXE e %1 %3\\ %2");
    EXPECT_EQ(config::fieldText(rec.lhaCommand), "LHA.EXE e %1 %3\\ %2");
    EXPECT_EQ(config::fieldText(rec.arcCommand), "PKXARC.COM %1 %2 %3");
    EXPECT_EQ(config::fieldText(rec.tempDirectory), "C:\\TEMP\\");

    // Saving the defaults writes exactly them: every other byte zero.
    ASSERT_EQ(config::writeConfiguration(rec), 0);
    const std::string file = dir.read("KORVELD.CFG");
    ASSERT_EQ(file.size(), 833u);
    std::string expected(833, '\0');
    expected.replace(520, 20, "PKUNZIP.EXE %1 %2 %3");
    expected.replace(566, 19, "ARJ.EXE e %1 %3\\ %2");
    expected.replace(612, 19, "LHA.EXE e %1 %3\\ %2");
    expected.replace(658, 19, "PKXARC.COM %1 %2 %3");
    expected.replace(704, 8, "C:\\TEMP\\");
    EXPECT_EQ(file, expected);

    // The processor stops on a missing file instead.
    std::filesystem::remove(dir / "KORVELD.CFG");
    config::Record untouched{};
    EXPECT_EQ(config::readProcessorConfiguration(untouched), -1);
}

TEST_F(ConfigTest, ShortAndLongFilesAreTakenAsTheyStand) {
    // Short: an empty zipCommand stays empty, fields past the end read empty.
    std::string shortFile = "C:\\TIC\\";
    // Ends three bytes into zipCommand, which starts at 520. The file exists, so the default
    // command must not be filled in for the empty one.
    shortFile.resize(520 + 3, '\0');
    shortFile[516] = 2;  // a flag byte of 2 is yes, and stays 2
    dir.write("KORVELD.CFG", shortFile);
    config::Record rec{};
    config::readConfiguration(rec);
    EXPECT_EQ(config::fieldText(rec.ticDirectory), "C:\\TIC\\");
    EXPECT_EQ(rec.deleteTicAfterPlacing, 2);
    EXPECT_EQ(config::fieldText(rec.zipCommand), "");
    EXPECT_EQ(config::fieldText(rec.tempDirectory), "");

    // Long: only the first 833 bytes count.
    std::string longFile(833, 'x');
    // A different letter, so a byte taken from past the record would show.
    longFile += std::string(1000, 'y');
    dir.write("KORVELD.CFG", longFile);
    config::Record full{};
    ASSERT_EQ(config::readProcessorConfiguration(full), 0);
    EXPECT_EQ(image(full), std::string(833, 'x'));
    // A text field without a NUL ends at the end of its field.
    EXPECT_EQ(config::fieldText(full.ticDirectory), std::string(129, 'x'));
    // The next field is all x as well, so only the field's own size can stop the text at 46.
    EXPECT_EQ(config::fieldText(full.zipCommand), std::string(46, 'x'));
}

TEST_F(ConfigTest, AWriteAlwaysGivesExactly833Bytes) {
    dir.write("korveld.cfg", std::string(5000, 'z'));  // an older, longer file in lower case
    config::Record rec{};
    config::setDefaults(rec);
    // The field has 129 bytes, so 128 characters leave room for the NUL checked below.
    config::setField(rec.ticDirectory, std::string(300, 'T'));  // cut to 128
    ASSERT_EQ(config::writeConfiguration(rec), 0);
    const std::string file = dir.read("korveld.cfg");
    ASSERT_EQ(file.size(), 833u);
    EXPECT_EQ(file.substr(0, 129), std::string(128, 'T') + '\0');
    // The save found the old file whatever its case and kept its spelling; a second file would
    // mean the lookup missed it.
    EXPECT_FALSE(dir.exists("KORVELD.CFG"));
}

TEST_F(ConfigTest, AnyContentNeverCrashesEitherReader) {
    std::mt19937 random(1234);
    // The lengths sit on the edges: an empty file, either side of the end of ticDirectory (128,
    // 129), just past the first flag (517), and around the whole record (832 to 834).
    for (int length : {0, 1, 128, 129, 517, 832, 833, 834, 4096}) {
        std::string bytes(static_cast<std::size_t>(length), '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        dir.write("KORVELD.CFG", bytes);
        config::Record a{}, b{};
        config::readConfiguration(a);
        // Even the empty file gives 0 here; the -1 above was for a missing one.
        ASSERT_EQ(config::readProcessorConfiguration(b), 0);
        EXPECT_EQ(image(a), image(b));
    }
}

struct TrimCase {
    std::string in;
    std::string out;
};

// Bytes from 0x80 up need an unsigned comparison: as a signed char 0xDB is -37, which is below 33
// and would be cut from the end.
TEST(Trim, LeadingOneTo32AndTrailingBelow33) {
    const TrimCase cases[] = {
        {"", ""},
        {"   ", ""},
        {" \t NODEDIFF  ", "NODEDIFF"},
        {"a b", "a b"},
        {"\r\nText\r\n", "Text"},
        {"\xB0\xDB art \xDB", "\xB0\xDB art \xDB"},  // bytes from 0x80 up stay
        {"\x1Atext\x1A", "text"},                     // 0x1A is a control byte at both ends
    };
    for (const auto& c : cases) {
        std::string buffer = c.in;
        // trimInPlace gets no length, so the NUL ends its input; the result is then read up to the
        // NUL it leaves.
        buffer.push_back('\0');
        const std::size_t kept = config::trimInPlace(buffer.data());
        EXPECT_EQ(std::string(buffer.c_str()), c.out) << '"' << c.in << '"';
        EXPECT_EQ(kept, c.out.size());
    }
}

TEST(Trim, AFullFieldWithoutNul) {
    char field[8];
    // Copies the eight characters without the literal's own NUL, so the field is full.
    std::memcpy(field, "  abcdef", 8);
    EXPECT_EQ(config::trimField(field, sizeof field), 6u);
    // Moving the text two places left frees two bytes; without a NUL at index 6 the old "ef" would
    // still follow and this would read "abcdefef".
    EXPECT_EQ(config::fieldText(field), "abcdef");
}

}  // namespace
