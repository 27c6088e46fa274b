// Where a base is found: names matched without regard to case in the current
// directory and along PATH, DOS paths, the default names, and a program that
// carries its own base (run as a real process).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dos/host.h"
#include "dos/path.h"
#include "msgbase/base_fixture.h"
#include "msgbase/message_base.h"
#include "msgbase/resource.h"
#include "support/environment.h"
#include "support/scratch_dir.h"

namespace {

using korveld::test::buildImage;
using korveld::test::CurrentDir;
using korveld::test::EnvironmentGuard;
using korveld::test::runProgram;
using korveld::test::ScratchDir;
using msgbase::MessageBase;

TEST(Locate, CurrentDirectoryWithoutRegardToCase) {
    ScratchDir dir;
    dir.write("korveld.hlp", buildImage({{35, "from the current directory"}}));
    CurrentDir here(dir.path());
    const dos::Host freshHost;  // nothing known yet of what the test wrote
    MessageBase base;
    ASSERT_EQ(base.open("KORVELD.HLP"), 0);
    EXPECT_STREQ(base.text(35), "from the current directory");
}

TEST(Locate, AlongPathAfterTheCurrentDirectory) {
    ScratchDir dir;
    dir.write("bin1/other", "x");
    dir.write("bin2/Korveld.Hlp", buildImage({{35, "from PATH"}}));
    dir.write("work/readme", "x");
    CurrentDir here(dir / "work");
    EnvironmentGuard path("PATH", (dir / "bin1").string() + ":" + (dir / "bin2").string());
    MessageBase base;
    ASSERT_EQ(base.open("KORVELD.HLP"), 0);
    EXPECT_STREQ(base.text(35), "from PATH");

    dir.write("work/KORVELD.HLP", buildImage({{35, "current first"}}));
    const dos::Host freshHost;  // nothing known yet of what the test wrote
    ASSERT_EQ(base.open("KORVELD.HLP"), 0);
    EXPECT_STREQ(base.text(35), "current first");
}

TEST(Locate, ADamagedBaseDoesNotHideAGoodOneButItsErrorIsKept) {
    ScratchDir dir;
    dir.write("work/TESTBASE.HLP", "IDCMK\0 not a base at all, version wrong and far too short"
                                  "....................................................................");
    dir.write("bin/TESTBASE.HLP", buildImage({{35, "the good one"}}));
    CurrentDir here(dir / "work");
    EnvironmentGuard path("PATH", (dir / "bin").string());
    MessageBase base;
    ASSERT_EQ(base.open("TESTBASE.HLP"), 0);
    EXPECT_STREQ(base.text(35), "the good one");

    std::filesystem::remove(dir / "bin/TESTBASE.HLP");
    std::string wrongVersion = buildImage({{35, "x"}});
    wrongVersion[6] = 1;
    dir.write("work/TESTBASE.HLP", wrongVersion);
    EXPECT_EQ(base.open("TESTBASE.HLP"), msgbase::kErrorVersion);
    EXPECT_STREQ(base.text(35), msgbase::kNoBaseText);
}

TEST(Locate, ANameWithADirectoryIsADosPath) {
    ScratchDir dir;
    dir.write("Data/Texts.Hlp", buildImage({{35, "by DOS path"}}));
    dir.write("Texts.Hlp", buildImage({{35, "not this one"}}));
    CurrentDir here(dir.path());
    const dos::Host freshHost;  // nothing known yet of what the test wrote
    MessageBase base;
    ASSERT_EQ(base.open("DATA\\TEXTS.HLP"), 0);
    EXPECT_STREQ(base.text(35), "by DOS path");
    EXPECT_EQ(base.open("NODIR\\TEXTS.HLP"), msgbase::kErrorCannotOpen);
}

TEST(Locate, NoNameTriesDefaultMsg) {
    ScratchDir dir;
    dir.write("DEFAULT.MSG", buildImage({{35, "the default base"}}));
    CurrentDir here(dir.path());
    const dos::Host freshHost;  // nothing known yet of what the test wrote
    MessageBase base;
    ASSERT_EQ(base.open(nullptr), 0);
    EXPECT_STREQ(base.text(35), "the default base");
    ASSERT_EQ(base.open(""), 0);
}

// A program that carries its base finds it with no base file anywhere near:
// copies of a small program, bound here with msgbind, run in an empty
// directory. Unbound, the same program falls back to its .TRF file.
TEST(Locate, BoundProgramFindsItsOwnBase) {
    ScratchDir dir;
    const auto program = dir / "probe";
    std::filesystem::copy_file(PROBE_PATH, program);
    dir.write("base.hlp", buildImage({{35, "bound into the program"}, {36, "second text"}}));
    std::string output;
    ASSERT_EQ(runProgram(std::string(MSGBIND_PATH) + " " + program.string() + " " + (dir / "base.hlp").string() + " 2>&1", output), 0)
        << output;
    dir.write("empty/readme", "x");
    const std::string run = "cd " + (dir / "empty").string() + " && PATH=/nonexistent " + program.string();
    ASSERT_EQ(runProgram(run + " KORVELD.HLP 35 36 99", output), 0);
    EXPECT_EQ(output, "open 0 " + program.string() + "\nbound into the program\nsecond text\n" +
                          msgbase::kNoBaseText + "\n");

    // Bound again: the new base replaces the old one.
    dir.write("base.hlp", buildImage({{35, "bound a second time"}}));
    ASSERT_EQ(runProgram(std::string(MSGBIND_PATH) + " " + program.string() + " " + (dir / "base.hlp").string(), output), 0);
    ASSERT_EQ(runProgram(run + " KORVELD.HLP 35 36", output), 0);
    EXPECT_EQ(output, "open 0 " + program.string() + "\nbound a second time\n" + msgbase::kNoBaseText + "\n");

    // msgbind refuses what is not a base.
    dir.write("junk.hlp", "not a base");
    EXPECT_NE(runProgram(std::string(MSGBIND_PATH) + " " + program.string() + " " + (dir / "junk.hlp").string() + " 2>&1", output), 0);
}

TEST(Locate, UnboundProgramUsesItsResourceFile) {
    ScratchDir dir;
    const auto program = dir / "probe";
    std::filesystem::copy_file(PROBE_PATH, program);
    std::string output;
    dir.write("base.hlp", buildImage({{35, "from the resource file"}}));
    dir.write("carrier", "");
    ASSERT_EQ(runProgram(std::string(MSGBIND_PATH) + " " + (dir / "carrier").string() + " " + (dir / "base.hlp").string(), output), 0);
    std::filesystem::rename(dir / "carrier", dir / "Probe.trf");
    dir.write("empty/readme", "x");
    ASSERT_EQ(runProgram("cd " + (dir / "empty").string() + " && PATH=/nonexistent " + program.string() + " KORVELD.HLP 35", output), 0);
    EXPECT_EQ(output, "open 0 " + (dir / "Probe.trf").string() + "\nfrom the resource file\n");
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A program with a base compiled in (the probe built with KORVELD.HLP as
// constant data) takes a base bound to it with msgbind first (a translated
// base would never show otherwise), and falls back on the compiled-in one
// once strip has cut off what msgbind appended.
TEST(Locate, BoundBaseComesBeforeTheBuiltInOneWhichSurvivesStrip) {
    ScratchDir dir;
    const auto program = dir / "probe";
    std::filesystem::copy_file(BUILTIN_PROBE_PATH, program);
    dir.write("empty/readme", "x");
    const std::string run = "cd " + (dir / "empty").string() + " && PATH=/nonexistent " + program.string() + " KORVELD.HLP 0x9FFF 0xF000";
    MessageBase file;
    ASSERT_EQ(file.openFile(KORVELD_MESSAGE_BASE), 0);
    const std::string notice = file.text(0x9FFF);  // text() reuses one buffer
    const std::string errorTitle = file.text(0xF000);
    const std::string builtIn = "open 0 " + program.string() + " (built in)\n" + notice + "\n" + errorTitle + "\n";
    std::string output;
    ASSERT_EQ(runProgram(run, output), 0);
    EXPECT_EQ(output, builtIn);

    dir.write("base.hlp", buildImage({{0x9FFF, "bound with msgbind"}}));
    ASSERT_EQ(
        runProgram(std::string(MSGBIND_PATH) + " " + program.string() + " " + (dir / "base.hlp").string() + " 2>&1",
                   output),
        0)
        << output;
    ASSERT_EQ(runProgram(run, output), 0);
    EXPECT_EQ(output, "open 0 " + program.string() + "\nbound with msgbind\n" + msgbase::kNoBaseText + "\n");

    std::vector<msgbase::Resource> resources;
    ASSERT_EQ(msgbase::readResources(fileBytes(program.string()), resources), 0);
    ASSERT_EQ(runProgram("strip " + program.string() + " 2>&1", output), 0) << output;
    EXPECT_NE(msgbase::readResources(fileBytes(program.string()), resources), 0) << "strip left the bound area";
    ASSERT_EQ(runProgram(run, output), 0);
    EXPECT_EQ(output, builtIn);
}

// The real processor carries KORVELD.HLP byte for byte as constant data: a
// stripped copy still holds it.
TEST(Locate, BuiltProcessorCarriesItsBaseThroughStrip) {
    const std::string ticproc = TICPROC_PATH;
    ASSERT_TRUE(std::filesystem::exists(ticproc)) << ticproc;
    ScratchDir dir;
    const auto copy = dir / "ticproc";
    std::filesystem::copy_file(ticproc, copy);
    std::string output;
    ASSERT_EQ(runProgram("strip " + copy.string() + " 2>&1", output), 0) << output;
    const std::string base = fileBytes(KORVELD_MESSAGE_BASE);
    ASSERT_FALSE(base.empty());
    EXPECT_NE(fileBytes(copy.string()).find(base), std::string::npos);
}

}  // namespace
