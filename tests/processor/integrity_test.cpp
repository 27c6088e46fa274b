// /CHECKCRC: the Size and Crc lines of TIC files checked against the received
// files during their copy, on real directories. Every CRC here was computed
// outside the project (Python's zlib.crc32 over the same bytes), so the tests
// cannot agree with a wrong CRC.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "processor/file_copy.h"
#include "processor/integrity.h"
#include "processor/options.h"
#include "processor/placement.h"
#include "processor/run_state.h"
#include "processor_fixture.h"
#include "ui/kit.h"
#include "support/pattern.h"

namespace korveld::test {
namespace {

// zlib.crc32(b"hello world\n") == 0xAF083B2D: a TIC file that travels with
// these bytes says Size 12 and Crc AF083B2D.
const std::string kHello = "hello world\n";
// zlib.crc32(b"received file 1422\r\n") == 0x0003C287: a CRC with leading
// zeros, which some senders drop.
const std::string kLeadingZeros = "received file 1422\r\n";

// patternBytes(600000) has the CRC-32 0x6C43193F, patternBytes(40000)
// 0x47F96D75.

// The text of the activity window (rows 7 to 15, columns 9 to 70), rows
// joined with '|'.
std::string activityText() {
    std::string text;
    for (int row = 7; row <= 15; ++row) text += ui::rowBytes(ui::kitScreen(), row, 9, 62) + "|";
    return text;
}

class IntegrityTest : public ProcessorTest {
protected:
    void clearDirectories() {
        for (const char* directory : {"TIC", "INBOUND", "FILES"}) {
            std::filesystem::remove_all(scratch() / directory);
            std::filesystem::create_directories(scratch() / directory);
        }
        std::filesystem::remove(scratch() / "NEWFILES.TXT");
    }
    // Runs with the arguments and keeps the activity window's text as it
    // stood after the last TIC file.
    int runKeepingActivity(std::vector<std::string> arguments) {
        processor::RunHooks hooks;
        hooks.afterEachTic = [this] { activity_ = activityText(); };
        return run(std::move(arguments), nullptr, hooks);
    }
    std::string activity_;
};

struct CheckCase {
    const char* what;
    std::vector<std::string> lines;  // the TIC file's lines besides Area and File
    std::string bytes;               // the received file
    bool option;                     // /CHECKCRC given
    bool placed;
    const char* shown;               // in the activity window when not placed
};

TEST_F(IntegrityTest, SizeAndCrcLinesDecideWhetherTheFileIsPlaced) {
    const std::string big = patternBytes(600000);
    const CheckCase cases[] = {
        {"matching Size and Crc", {"Size 12", "Crc AF083B2D"}, kHello, true, true, ""},
        {"wrong Crc", {"Size 12", "Crc AF083B2E"}, kHello, true, false,
         "Not placed: CRC AF083B2D, the TIC file says AF083B2E"},
        {"wrong Size", {"Size 13", "Crc AF083B2D"}, kHello, true, false,
         "Not placed: size 12, the TIC file says 13"},
        {"both wrong", {"Size 11", "Crc 00000000"}, kHello, true, false, "Not placed: size 12"},
        {"Crc not hex", {"Crc AF08XB2D"}, kHello, true, false,
         "Not placed: the TIC file's Crc AF08XB2D is not a CRC-32"},
        {"Crc of nine digits", {"Crc 0AF083B2D"}, kHello, true, false, "is not a CRC-32"},
        {"Crc with 0x", {"Crc 0xAF083B2D"}, kHello, true, false, "is not a CRC-32"},
        {"Crc empty", {"Crc "}, kHello, true, false, "is not a CRC-32"},
        {"Size not a number", {"Size 12 bytes"}, kHello, true, false, "Size 12 bytes is not a size"},
        {"Size past any file", {"Size 99999999999999999999999"}, kHello, true, false, "Size 9999999999999"},
        {"lower case keywords and digits", {"size 12", "crc af083b2d"}, kHello, true, true, ""},
        {"leading zeros dropped", {"Crc 3C287"}, kLeadingZeros, true, true, ""},
        {"leading zeros kept", {"Crc 0003C287"}, kLeadingZeros, true, true, ""},
        {"blanks around the value", {"Crc    AF083B2D  ", "Size  12 "}, kHello, true, true, ""},
        {"no Size or Crc line", {"Desc nothing stated"}, kHello, true, true, ""},
        {"Size alone, right", {"Size 12"}, kHello, true, true, ""},
        {"Size alone, wrong", {"Size 0"}, kHello, true, false, "size 12, the TIC file says 0"},
        {"the last Crc line counts", {"Crc 00000000", "Crc AF083B2D"}, kHello, true, true, ""},
        {"a tab after the keyword is no Crc line", {"Crc\tAF083B2E", "CrcAF083B2E"}, kHello, true, true, ""},
        {"without /CHECKCRC a wrong Crc is placed", {"Size 99", "Crc 12345678"}, kHello, false, true, ""},
        {"several blocks, right", {"Size 600000", "Crc 6C43193F"}, big, true, true, ""},
        {"several blocks, wrong", {"Size 600000", "Crc 6C43193E"}, big, true, false, "CRC 6C43193F"},
        {"empty file", {"Size 0", "Crc 0"}, "", true, true, ""},
    };
    for (const bool unnamed : {true, false}) {
        variant().unnamedCopies = unnamed;
        for (const CheckCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (unnamed ? " (unnamed copy)" : " (temporary name)"));
            clearDirectories();
            std::vector<std::string_view> lines{"Area CHECKS", "File test.bin"};
            lines.insert(lines.end(), c.lines.begin(), c.lines.end());
            std::string tic;
            for (std::string_view line : lines) tic += std::string(line) + "\r\n";
            writeTic("TEST0001.TIC", tic);
            writeInbound("TEST.BIN", c.bytes);
            ASSERT_EQ(runKeepingActivity(c.option ? std::vector<std::string>{"/checkcrc"}
                                                  : std::vector<std::string>{}),
                      0);
            if (c.placed) {
                EXPECT_EQ(placedBytes("TEST.BIN"), c.bytes);
                EXPECT_TRUE(list().starts_with("TEST.BIN ")) << list();
                EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{});
                EXPECT_FALSE(inboundThere("TEST.BIN"));
                EXPECT_EQ(activity_.find("Not placed"), std::string::npos) << activity_;
            } else {
                EXPECT_EQ(namesIn("FILES"), std::vector<std::string>{});
                EXPECT_EQ(list(), "");
                EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{"TEST0001.BAD"});
                EXPECT_EQ(scratch().read("TIC/TEST0001.BAD"), tic);
                EXPECT_EQ(scratch().read("INBOUND/TEST.BIN"), c.bytes);
                EXPECT_NE(activity_.find(c.shown), std::string::npos) << activity_;
            }
        }
    }
}

TEST_F(IntegrityTest, BadRenameNeverReplacesAnEarlierBadFile) {
    const std::string earlier = crlfLines({"Area EARLIER", "File test.bin", "Crc 11111111"});
    const std::string tic = crlfLines({"Area CHECKS", "File test.bin", "Crc AF083B2E"});
    scratch().write("TIC/TEST0001.BAD", earlier);
    writeTic("TEST0001.TIC", tic);
    writeInbound("TEST.BIN", kHello);
    ASSERT_EQ(runKeepingActivity({"/CHECKCRC"}), 0);
    // The rename failed: both TIC files stay as they were, the received file
    // stays, nothing is placed or listed, and the window says so.
    EXPECT_EQ(scratch().read("TIC/TEST0001.BAD"), earlier);
    EXPECT_EQ(scratch().read("TIC/TEST0001.TIC"), tic);
    EXPECT_EQ(scratch().read("INBOUND/TEST.BIN"), kHello);
    EXPECT_EQ(namesIn("FILES"), std::vector<std::string>{});
    EXPECT_EQ(list(), "");
    EXPECT_NE(activity_.find("Not placed: CRC AF083B2D, the TIC file says AF083B2E"), std::string::npos)
        << activity_;
    EXPECT_NE(activity_.find("Not renamed to TEST0001.BAD: File exists"), std::string::npos) << activity_;
}

TEST_F(IntegrityTest, FailedFileAmongGoodOnesOnlyItStays) {
    writeTic("A.TIC", crlfLines({"Area ONE", "File a.bin", "Size 40000", "Crc 47F96D75"}));
    writeTic("B.TIC", crlfLines({"Area TWO", "File b.bin", "Size 40000", "Crc 47F96D75"}));
    writeTic("C.TIC", crlfLines({"Area THREE", "File c.bin", "Crc AF083B2D", "Size 12"}));
    writeInbound("A.BIN", patternBytes(40000));
    std::string damaged = patternBytes(40000);
    damaged[20000] ^= 0x01;  // one bit changed on the way
    writeInbound("B.BIN", damaged);
    writeInbound("C.BIN", kHello);
    ASSERT_EQ(run({"/CHECKCRC"}), 0);
    EXPECT_EQ(namesIn("FILES"), (std::vector<std::string>{"A.BIN", "C.BIN"}));
    EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{"B.BAD"});
    EXPECT_EQ(namesIn("INBOUND"), std::vector<std::string>{"B.BIN"});
    EXPECT_NE(list().find("A.BIN "), std::string::npos);
    EXPECT_EQ(list().find("B.BIN "), std::string::npos);
    EXPECT_NE(list().find("C.BIN "), std::string::npos);
}

TEST(CheckCrcOption, WholeArgumentInAnyCaseAnywhere) {
    const struct {
        std::vector<const char*> arguments;
        bool checkCrc;
    } cases[] = {
        {{}, false},
        {{"/CHECKCRC"}, true},
        {{"/checkcrc"}, true},
        {{"/NORECEIVEDBY", "/CheckCrc", "/SWAPTYPE:D"}, true},
        {{"/CHECKCRCX"}, false},
        {{"CHECKCRC"}, false},
        {{"/CHECK"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "none" : c.arguments.front());
        processor::RunOptions options;
        std::vector<const char*> argv{"ticproc"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        processor::readOptions(options, static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(options.checkCrc, c.checkCrc);
    }
}

TEST(Crc32, TheStandardCrcOfKnownBytes) {
    // zlib.crc32 outside the project gave each value; a block split in
    // pieces gives the same CRC as the whole.
    EXPECT_EQ(processor::crc32Of(0, kHello.data(), kHello.size()), 0xAF083B2Du);
    EXPECT_EQ(processor::crc32Of(0, "", 0), 0u);
    const std::string big = patternBytes(600000);
    EXPECT_EQ(processor::crc32Of(0, big.data(), big.size()), 0x6C43193Fu);
    std::uint32_t pieces = 0;
    for (std::size_t at = 0; at < big.size(); at += 77777)
        pieces = processor::crc32Of(pieces, big.data() + at, std::min<std::size_t>(77777, big.size() - at));
    EXPECT_EQ(pieces, 0x6C43193Fu);
}

}  // namespace
}  // namespace korveld::test
