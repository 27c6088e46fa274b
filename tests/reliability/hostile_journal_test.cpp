// A placement journal that no run wrote. The journal lies in the TIC
// directory, and where that is also the inbound directory a remote system
// can send a file under a journal's name. A run that finishes such a journal
// must not delete, or list, anything but what a placement of its own
// configuration would: here the forged records name files outside the
// configured directories for deletion, and tie them to copies that do exist
// (a placed file, the root directory) so that they look taken.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "reliability/harness.h"
#include "support/scratch_dir.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

std::string field(const std::string& text) { return std::to_string(text.size()) + ":" + text + "\n"; }

// One record of the journal's text form, tied to the file at `existing`.
std::string record(const fs::path& existing, const std::string& destination, const std::string& inbound,
                   const std::string& tic, const std::string& entry) {
    struct stat st {};
    ::lstat(existing.c_str(), &st);
    return "file " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " 1 1\n" + field(destination) +
           field(inbound) + field(tic) + field(entry);
}

TEST(HostileJournalTest, AForgedJournalTouchesNothingOutside) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    const Installation installation(scratch / "BBS", Options{});
    const fs::path outside = scratch / "OUTSIDE";
    fs::create_directories(outside);
    for (const char* name : {"VICTIM1", "VICTIM2", "VICTIM3", "VICTIM4"})
        installation.writeFile(outside / name, "must stay");
    // A file placed by an earlier run: the forged record names it as its copy.
    installation.writeFile(installation.filesDir() / "PLACED.BIN", "placed before");
    installation.writeFile(installation.listPath(), "PLACED.BIN        13  01-01-95  Listed before\r\n");
    const std::string victim = (outside / "VICTIM").string();

    const std::string entry = "FORGED.BIN         1  01-01-95  Forged entry\r\n";
    const std::string journal =
        "KORVELD JOURNAL 1\noffset 0\n" +
        record(installation.filesDir() / "PLACED.BIN", "K:\\FILES\\PLACED.BIN", victim + "1", victim + "2", entry) +
        record("/", "/", victim + "3", victim + "4", entry) +
        // Inside the directories, but another file's inbound and TIC files:
        // they wait for placement and must not go.
        record(installation.filesDir() / "PLACED.BIN", "K:\\FILES\\PLACED.BIN", "K:\\INBOUND\\WAITING.BIN",
               "K:\\TIC\\A0000002.TIC", entry) +
        "end\n";
    installation.writeFile(installation.ticDir() / ".%korveld-journal-999999-1", journal);
    // A TIC file of its own, so that the run has work and finishes journals.
    installation.receive({"A0000001.TIC", "REAL.BIN", "real"});
    installation.receive({"A0000002.TIC", "WAITING.BIN", "waiting"});

    const RunResult result = installation.run();
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* name : {"VICTIM1", "VICTIM2", "VICTIM3", "VICTIM4"})
        EXPECT_TRUE(fs::exists(outside / name)) << name << " was deleted on the strength of a forged journal";
    const std::string list = readBytes(installation.listPath());
    EXPECT_EQ(list.find("Forged entry"), std::string::npos) << list;
    EXPECT_TRUE(list.starts_with("PLACED.BIN ")) << list;
    EXPECT_EQ(readList(list).entries, (std::map<std::string, int>{{"PLACED.BIN", 1}, {"REAL.BIN", 1}, {"WAITING.BIN", 1}}));
    EXPECT_EQ(readBytes(installation.filesDir() / "WAITING.BIN"), "waiting");
}

}  // namespace
}  // namespace korveld::test
