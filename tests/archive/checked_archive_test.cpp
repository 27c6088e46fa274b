// /CHECKCRC with archives: a received archive reaches its archiver only once
// its copy has passed the check, also when the Size and Crc lines come after
// the FILE line (as real TIC files have them). The archives are made by the
// real zip and read by the real unzip through ticcmd; their CRCs come from
// gzip (the CRC-32 in a gzip file's trailer), a program outside the project.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>

#include "archive_tools.h"
#include "processor_fixture.h"

namespace korveld::test {
namespace {

const std::string kDiz = "Checked archive: from its FILE_ID.DIZ\r\n";

// The standard CRC-32 of a file as gzip computes it (the first four of the
// eight bytes that end its output, least significant first), as 8 hex digits.
std::string gzipCrc(const std::filesystem::path& file) {
    const std::string gzip = installed("gzip");
    if (gzip.empty()) return "";
    const Collected run = runCollected(gzip, {"gzip", "-c", "-n", file.string()}, file.parent_path());
    const std::string& output = run.output;
    if (run.status != 0 || output.size() < 8) return "";
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(output[output.size() - 8 + i]); };
    const unsigned crc = byte(0) | byte(1) << 8 | byte(2) << 16 | static_cast<unsigned>(byte(3)) << 24;
    char text[9];
    std::snprintf(text, sizeof text, "%08X", crc);
    return text;
}

class CheckedArchiveTest : public ProcessorTest {
protected:
    void SetUp() override {
        ProcessorTest::SetUp();
        if (installed("zip").empty() || installed("unzip").empty() || installed("gzip").empty())
            GTEST_SKIP() << "zip, unzip or gzip is not installed";
        const char* comspec = std::getenv("COMSPEC");
        hadComspec_ = comspec != nullptr;
        if (comspec) savedComspec_ = comspec;
        ::setenv("COMSPEC", ticcmdPath().c_str(), 1);
        // Every member into the temporary directory: FILE_ID.DIZ is taken
        // and deleted there, README12.TXT stays as the mark of a run of the
        // archiver.
        config::setField(configuration().zipCommand, "unzip -Cjoqq %1 -d %3");
        writeConfig();
    }
    void TearDown() override {
        if (hadComspec_) ::setenv("COMSPEC", savedComspec_.c_str(), 1);
        else ::unsetenv("COMSPEC");
        ProcessorTest::TearDown();
    }
    bool hadComspec_ = false;
    std::string savedComspec_;
};

TEST_F(CheckedArchiveTest, DamagedArchiveNeverReachesTheArchiver) {
    ASSERT_EQ(makeArchive(Kind::Zip, scratch().path() / "INBOUND", "GOOD.ZIP", {{"FILE_ID.DIZ", kDiz}}), 0);
    const std::string crc = gzipCrc(scratch() / "INBOUND" / "GOOD.ZIP");
    ASSERT_EQ(crc.size(), 8u);
    const std::string size = std::to_string(std::filesystem::file_size(scratch() / "INBOUND" / "GOOD.ZIP"));

    // The same archive damaged on the way: one byte in its middle changed,
    // its TIC file stating the size and CRC of the whole one.
    std::string damaged = scratch().read("INBOUND/GOOD.ZIP");
    damaged[damaged.size() / 2] ^= 0x20;
    writeInbound("DAMAGED.ZIP", damaged);
    writeTic("A1.TIC", crlfLines({"Area TESTS", "File damaged.zip", "Desc From the TIC", "Size " + size,
                                  "Crc " + crc}));
    ASSERT_EQ(run({"/CHECKCRC"}), 0);
    EXPECT_EQ(namesIn("TEMP"), std::vector<std::string>{});  // no archiver ran
    EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{"A1.BAD"});
    EXPECT_EQ(namesIn("FILES"), std::vector<std::string>{});
    EXPECT_EQ(scratch().read("INBOUND/DAMAGED.ZIP"), damaged);
    EXPECT_EQ(list(), "");

    // The whole one passes, and only then its archiver gives the
    // description, which beats the TIC lines before and after it.
    writeTic("A2.TIC", crlfLines({"Area TESTS", "Desc From the TIC", "File good.zip", "Size " + size,
                                  "Crc " + crc, "LDesc Also from the TIC"}));
    ASSERT_EQ(run({"/CHECKCRC"}), 0);
    EXPECT_EQ(namesIn("TEMP"), std::vector<std::string>{"README12.TXT"});
    EXPECT_TRUE(placed("GOOD.ZIP"));
    const std::string listed = list();
    EXPECT_NE(listed.find("Checked archive: from its FILE_ID.DIZ"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("from the TIC"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("From the TIC"), std::string::npos) << listed;
}

TEST_F(CheckedArchiveTest, DuplicateArchiveIsNeitherCopiedNorExtracted) {
    // With the check the archiver runs after the copy: a file that is not
    // copied (already in the destination) is not extracted either.
    ASSERT_EQ(makeArchive(Kind::Zip, scratch().path() / "INBOUND", "TWICE.ZIP", {{"FILE_ID.DIZ", kDiz}}), 0);
    scratch().write("FILES/TWICE.ZIP", "placed earlier");
    writeTic("A1.TIC", crlfLines({"Area TESTS", "File twice.zip"}));
    ASSERT_EQ(run({"/CHECKCRC"}), 0);
    EXPECT_EQ(namesIn("TEMP"), std::vector<std::string>{});
    EXPECT_EQ(scratch().read("FILES/TWICE.ZIP"), "placed earlier");
    EXPECT_EQ(list(), "");
}

}  // namespace
}  // namespace korveld::test
