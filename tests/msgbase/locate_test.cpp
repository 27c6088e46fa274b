// Where a base is found: names matched without regard to case in the current
// directory and along PATH, DOS paths, the default names, and a program that
// carries its own base (run as a real process).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dos/path.h"
#include "msgbase/base_fixture.h"
#include "msgbase/message_base.h"
#include "msgbase/resource.h"
#include "support/scratch_dir.h"

namespace {

using korveld::test::buildImage;
using korveld::test::CurrentDir;
using korveld::test::runProgram;
using korveld::test::ScratchDir;
using msgbase::MessageBase;

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(Locate, CurrentDirectoryWithoutRegardToCase) {
    ScratchDir dir;
    dir.write("korveld.hlp", buildImage({{35, "from the current directory"}}));
    CurrentDir here(dir.path());
    dos::forgetDirectoryCache();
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
    ScopedEnv path("PATH", (dir / "bin1").string() + ":" + (dir / "bin2").string());
    MessageBase base;
    ASSERT_EQ(base.open("KORVELD.HLP"), 0);
    EXPECT_STREQ(base.text(35), "from PATH");

    dir.write("work/KORVELD.HLP", buildImage({{35, "current first"}}));
    dos::forgetDirectoryCache();
    ASSERT_EQ(base.open("KORVELD.HLP"), 0);
    EXPECT_STREQ(base.text(35), "current first");
}

TEST(Locate, ADamagedBaseDoesNotHideAGoodOneButItsErrorIsKept) {
    ScratchDir dir;
    dir.write("work/TESTBASE.HLP", "IDCMK\0 not a base at all, version wrong and far too short"
                                  "....................................................................");
    dir.write("bin/TESTBASE.HLP", buildImage({{35, "the good one"}}));
    CurrentDir here(dir / "work");
    ScopedEnv path("PATH", (dir / "bin").string());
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
    dos::forgetDirectoryCache();
    MessageBase base;
    ASSERT_EQ(base.open("DATA\\TEXTS.HLP"), 0);
    EXPECT_STREQ(base.text(35), "by DOS path");
    EXPECT_EQ(base.open("NODIR\\TEXTS.HLP"), msgbase::kErrorCannotOpen);
}

TEST(Locate, NoNameTriesDefaultMsg) {
    ScratchDir dir;
    dir.write("DEFAULT.MSG", buildImage({{35, "the default base"}}));
    CurrentDir here(dir.path());
    dos::forgetDirectoryCache();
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

// The real processor, when the build has it: its bound base holds the
// program texts, with no KORVELD.HLP beside it.
TEST(Locate, BuiltProcessorCarriesItsBase) {
    const std::string ticproc = TICPROC_PATH;
    if (ticproc.empty() || !std::filesystem::exists(ticproc)) GTEST_SKIP() << "ticproc is not built";
    std::vector<msgbase::Resource> resources;
    std::ifstream in(ticproc, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ASSERT_EQ(msgbase::readResources(bytes.str(), resources), 0);
    msgbase::Resource message;
    ASSERT_TRUE(msgbase::findResource(resources, "message", 13, message));
    MessageBase base;
    ASSERT_EQ(base.openBound(ticproc), 0);
    MessageBase file;
    ASSERT_EQ(file.openFile(KORVELD_MESSAGE_BASE), 0);
    for (const auto& t : korveld::test::sourceTexts()) EXPECT_EQ(base.wholeText(t.number), file.wholeText(t.number));
}

}  // namespace
