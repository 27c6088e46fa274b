// Runs with file echoes in korveld.toml: long names, a same-name
// replacement, keep, DESCRIPT.ION, the hook's words, and links whose
// refusals never show a password; without the keys a run is unchanged.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "processor_fixture.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

// Fixture for runs with a single area, NODELIST, whose directory it creates. writeSettings() gives
// the file mode 0600, because some of these settings hold a link's password and would be refused
// if others could read them.
class EchoesTest : public ProcessorTest {
protected:
    void SetUp() override {
        ProcessorTest::SetUp();
        fs::create_directories(scratch() / "AREAS" / "NODELIST");
    }
    void writeSettings(const std::string& text) const {
        scratch().write("korveld.toml", text);
        ::chmod((scratch() / "korveld.toml").c_str(), 0600);
    }
    // Returns the contents of the file, not whether it is there.
    std::string inArea(std::string_view name) const { return scratch().read("AREAS/NODELIST/" + std::string(name)); }
    std::vector<std::string> area() const { return namesIn("AREAS/NODELIST"); }
    // told_ joins standard error and the log, so a message is found wherever the run put it, and a
    // password is looked for in both.
    int runTold() {
        testing::internal::CaptureStderr();
        const int code = run();
        told_ = testing::internal::GetCapturedStderr() + scratch().read("ticproc.log");
        return code;
    }
    std::string told_;
};

// The NODELIST area with `keys`, and the log (which the tests read: on a
// screen the notes are not on standard error).
std::string nodelistArea(const std::string& keys) {
    // The keys stand before the [log] header, so they belong to the area. Defaults and [[link]]
    // tables have to be put in front of the returned text by the caller.
    return "[[area]]\nname = \"NODELIST\"\ndirectory = \"C:\\\\AREAS\\\\NODELIST\"\n" + keys +
           "[log]\nfile = \"C:\\\\ticproc.log\"\n";
}

TEST_F(EchoesTest, ALongNameIsStoredTheListKeepsTheShortOne) {
    writeSettings(nodelistArea("long_names = true\nlisting = \"descript.ion\"\n"));
    writeInbound("NODEL015.ZIP", "list");
    writeTic("A.TIC", crlfLines({"Area NODELIST", "File nodel015.zip", "Lfile nodelist-2027-015.zip", "Desc Week 15"}));
    writeInbound("BAD.ZIP", "bad");
    // This long name is a path out of the directory. It is refused, but the file is still stored,
    // under its short name.
    writeTic("B.TIC", crlfLines({"Area NODELIST", "File bad.zip", "Lfile ../../etc/x", "Desc Refused long name"}));
    ASSERT_EQ(runTold(), 0) << told_;
    // Byte order, in which capitals come before small letters.
    EXPECT_EQ(area(), (std::vector<std::string>{"BAD.ZIP", "DESCRIPT.ION", "nodelist-2027-015.zip"}));
    // DESCRIPT.ION uses the name that the file has on disk, the long one for the first and the
    // short one for the second, while the common list checked below shows the short names.
    EXPECT_EQ(inArea("DESCRIPT.ION"), "nodelist-2027-015.zip Week 15\r\nBAD.ZIP Refused long name\r\n");
    EXPECT_EQ(list().substr(0, 13), "NODEL015.ZIP ");
    EXPECT_NE(list().find("\r\nBAD.ZIP "), std::string::npos);
}

// NODELIST.015 replaces its namesake, which leaves three files matching the mask. With keep = 2
// the oldest, NODELIST.001, is removed.
TEST_F(EchoesTest, SameNameReplacesInOneRenameAndKeepKeepsTheNewest) {
    writeSettings(
        nodelistArea("replace = \"same-name\"\nkeep = 2\nkeep_mask = \"NODELIST.*\"\n"
                     "listing = \"files.bbs\"\n"));
    scratch().write("AREAS/NODELIST/NODELIST.001", "oldest");
    scratch().write("AREAS/NODELIST/NODELIST.008", "older");
    scratch().write("AREAS/NODELIST/NODELIST.015", "the week's, sent again");
    // Age is set by hand, since files written one after another could have times too close to tell
    // which is the oldest.
    fs::last_write_time(scratch() / "AREAS/NODELIST/NODELIST.001",
                        fs::file_time_type::clock::now() - std::chrono::hours(48));
    scratch().write("AREAS/NODELIST/FILES.BBS", "NODELIST.001 oldest\r\nNODELIST.008 older\r\nNODELIST.015 first\r\n");
    writeInbound("NODELIST.015", "the week's");
    writeTic("A.TIC", crlfLines({"Area NODELIST", "File nodelist.015", "Desc Week 15"}));
    ASSERT_EQ(runTold(), 0) << told_;
    EXPECT_EQ(area(), (std::vector<std::string>{"FILES.BBS", "NODELIST.008", "NODELIST.015"}));
    EXPECT_EQ(inArea("NODELIST.015"), "the week's");
    // FILES.BBS follows the directory: the line of the removed file is gone, and NODELIST.015 has
    // its new description in place of "first".
    EXPECT_EQ(inArea("FILES.BBS"), "NODELIST.008 older\r\nNODELIST.015 Week 15\r\n");
    EXPECT_NE(told_.find("Replaced C:\\AREAS\\NODELIST\\NODELIST.001: removed"), std::string::npos) << told_;
    EXPECT_FALSE(ticThere("A.TIC"));
}

TEST_F(EchoesTest, TheHookIsToldTheFileAsWords) {
    const fs::path hook = scratch() / "hook.sh";
    // The temporary stream closes at the end of this statement, before the run starts the script;
    // a script still open for writing may fail to start. It writes each argument followed by "|",
    // which would show words that were split or joined.
    std::ofstream(hook) << "#!/bin/sh\nprintf '%s|' \"$@\" > " << (scratch() / "args").string() << "\nexit 4\n";
    fs::permissions(hook, fs::perms::owner_all);
    // Here exec stands before [[area]], so it is a default that the area takes over.
    writeSettings("exec = [\"" + hook.string() + "\", \"{name}\", \"{area}\", \"{size}\"]\n" + nodelistArea(""));
    writeInbound("A-B.ZIP", "12345");
    writeTic("A.TIC", crlfLines({"Area NODELIST", "File a-b.zip", "Desc x"}));
    // The hook's exit code 4 does not become the run's: the file is placed, and the code is only
    // reported.
    ASSERT_EQ(runTold(), 0) << told_;
    EXPECT_EQ(scratch().read("args"), "A-B.ZIP|NODELIST|5|");
    EXPECT_NE(told_.find("Hook for A-B.ZIP: exit code 4"), std::string::npos) << told_;
}

TEST_F(EchoesTest, ALinkRefusesWithoutShowingThePassword) {
    // The link covers senders in 2:5020 and areas that start with NODE. A passes, its password
    // differing only in case; B's password is one letter short, C's area does not match, and D's
    // sender fits no link.
    writeSettings("[[link]]\naddress = \"2:5020/*\"\npassword = \"Sesame\"\nareas = [\"NODE*\"]\n" + nodelistArea(""));
    writeInbound("A.ZIP", "a");
    writeTic("A.TIC", crlfLines({"Area NODELIST", "File a.zip", "From 2:5020/7", "Pw sesame"}));
    writeInbound("B.ZIP", "b");
    writeTic("B.TIC", crlfLines({"Area NODELIST", "File b.zip", "From 2:5020/7", "Pw Sesam"}));
    writeInbound("C.ZIP", "c");
    writeTic("C.TIC", crlfLines({"Area HAMRADIO", "File c.zip", "From 2:5020/7", "Pw Sesame"}));
    writeInbound("D.ZIP", "d");
    writeTic("D.TIC", crlfLines({"Area NODELIST", "File d.zip", "From 1:1/1", "Pw Sesame"}));
    ASSERT_EQ(runTold(), 0) << told_;
    EXPECT_EQ(area(), std::vector<std::string>{"A.ZIP"});
    EXPECT_EQ(namesIn("TIC"), (std::vector<std::string>{"B.SEC", "C.SEC", "D.SEC"}));
    // The received files of refused TIC files stay where they are.
    EXPECT_EQ(namesIn("INBOUND"), (std::vector<std::string>{"B.ZIP", "C.ZIP", "D.ZIP"}));
    EXPECT_NE(told_.find("its password is not the one of the link \"2:5020/7\""), std::string::npos) << told_;
    EXPECT_NE(told_.find("the link \"2:5020/7\" may not send the area \"HAMRADIO\""), std::string::npos) << told_;
    EXPECT_NE(told_.find("it comes from \"1:1/1\", which is no configured link"), std::string::npos) << told_;
    // "esam" is part of Sesame, sesame and Sesam alike, so this covers the configured password and
    // the ones sent, right or wrong.
    EXPECT_EQ(told_.find("esam"), std::string::npos) << told_;
}

TEST_F(EchoesTest, WithoutRequireLinksAnUnknownSenderIsTakenAsBefore) {
    // Without require_links a file that names no sender is accepted. B names a configured link, so
    // its password is still checked and the file refused.
    writeSettings("require_links = false\n[[link]]\naddress = \"2:5020/1\"\npassword = \"Sesame\"\nareas = [\"*\"]\n" +
                  nodelistArea(""));
    writeInbound("A.ZIP", "a");
    writeTic("A.TIC", crlfLines({"Area NODELIST", "File a.zip"}));
    writeInbound("B.ZIP", "b");
    writeTic("B.TIC", crlfLines({"Area NODELIST", "File b.zip", "From 2:5020/1", "Pw wrong"}));
    ASSERT_EQ(runTold(), 0) << told_;
    EXPECT_EQ(area(), std::vector<std::string>{"A.ZIP"});
    EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{"B.SEC"});
}

TEST_F(EchoesTest, APasswordInAFileOthersMayReadStopsTheRun) {
    // These settings have no [log] table, so an empty log is written by hand for runTold() to
    // read. The mode 0600 set here is changed to 0644 below.
    writeSettings("[[link]]\naddress = \"2:5020/1\"\npassword = \"Sesame\"\nareas = [\"*\"]\n");
    scratch().write("ticproc.log", "");
    ::chmod((scratch() / "korveld.toml").c_str(), 0644);
    writeInbound("A.ZIP", "a");
    writeTic("A.TIC", crlfLines({"Area NODELIST", "File a.zip", "From 2:5020/1", "Pw Sesame"}));
    EXPECT_EQ(runTold(), 7);
    EXPECT_NE(told_.find("korveld.toml:3:12: a password is written here, and this file may be read or written by "
                         "others than its owner"),
              std::string::npos)
        << told_;
    EXPECT_EQ(told_.find("Sesame"), std::string::npos);
    EXPECT_TRUE(ticThere("A.TIC"));
}

}  // namespace
}  // namespace korveld::test
