// ticproc with its archivers in a real terminal (tmux): no archiver can stop
// the run with a question on the terminal, and the terminal is given back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "archive_tools.h"
#include "processor_fixture.h"
#include "support/tmux_pane.h"
#include "support/wait.h"

namespace korveld::test {
namespace {

class ArchiverTerminalTest : public ProcessorTest {
protected:
    void SetUp() override {
        ProcessorTest::SetUp();
        if (ticprocPath().empty()) GTEST_SKIP() << "ticproc is not built";
        if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        if (installed("zip").empty() || installed("unzip").empty()) GTEST_SKIP() << "zip or unzip is not installed";
    }
    void TearDown() override {
        pane_.reset();
        ProcessorTest::TearDown();
    }
    std::string capture() { return pane_->capture(); }
    std::unique_ptr<TmuxPane> pane_;
};

// unzip asks for the password of an encrypted member on the terminal, even
// with its input on /dev/null; ticcmd runs it without one, so the question
// is never asked and the run goes on.
TEST_F(ArchiverTerminalTest, AnEncryptedArchiveDoesNotStopTheRun) {
    const auto make = scratch() / "MAKE";
    std::filesystem::create_directories(make);
    scratch().write("MAKE/FILE_ID.DIZ", "Secret description\r\n");
    ASSERT_EQ(runQuietly({"zip", "-q", "-P", "secret", "LOCKED.ZIP", "FILE_ID.DIZ"}, make), 0);
    std::filesystem::rename(make / "LOCKED.ZIP", scratch() / "INBOUND" / "LOCKED.ZIP");
    ASSERT_EQ(makeArchive(Kind::Zip, scratch() / "INBOUND", "OPEN.ZIP", {{"FILE_ID.DIZ", "Open description\r\n"}}), 0);
    writeTic("T1.TIC", crlfLines({"Area TERM", "File locked.zip", "Desc Kept from the TIC"}));
    writeTic("T2.TIC", crlfLines({"Area TERM", "File open.zip", "Desc Not this one"}));

    const std::string command = "cd " + shellQuote(scratch().path().string()) + " && KORVELD_DRIVES=" +
                                shellQuote("C=" + scratch().path().string()) + " COMSPEC=" +
                                shellQuote(ticcmdPath()) + " " + shellQuote(ticprocPath()) +
                                "; echo $? > .exit.tmp; mv .exit.tmp .exit";
    pane_ = std::make_unique<TmuxPane>("TERM=xterm-256color sh -c " + shellQuote(command + "; sleep 60"));
    ASSERT_TRUE(pane_->started());
    ASSERT_TRUE(waitForFile(scratch().path() / ".exit")) << "the run did not end in time\n" << capture();
    EXPECT_EQ(scratch().read(".exit"), "0\n");
    EXPECT_EQ(capture().find("Korveld Processor"), std::string::npos) << capture();
    const std::string list = this->list();
    EXPECT_NE(list.find("Kept from the TIC"), std::string::npos) << list;
    EXPECT_NE(list.find("Open description"), std::string::npos) << list;
    EXPECT_EQ(list.find("Not this one"), std::string::npos) << list;
    EXPECT_TRUE(namesIn("TEMP").empty());
    EXPECT_FALSE(scratch().exists("TICSWAP.SWP"));
}

// Around every archiver the program's own screen stays up (issue of the
// screen flipping to the user's shell for each child): watched frame by
// frame during a real run over archives of every installed kind, among
// them an ARJ archive whose comment sets the terminal title and clears the
// screen, and a text file that begins with "P". From the first frame of the
// processor's screen to the end of the run the alternate screen stays on,
// the user's own screen never shows, no archiver output appears and the
// title is never changed; the user's screen comes back at the end only.
TEST_F(ArchiverTerminalTest, TheProgramsScreenStaysUpAroundEveryArchiver) {
    if (installed("arj").empty()) GTEST_SKIP() << "arj is not installed";
    const auto make = scratch() / "MAKE";
    std::filesystem::create_directories(make);
    scratch().write("MAKE/FILE_ID.DIZ", "From the archive\r\n");
    scratch().write("MAKE/COMMENT.TXT", "\x1B]0;PWNED\x07\x1B[2JARCHIVE COMMENT\r\n");
    ASSERT_EQ(runQuietly({"arj", "a", "-y", "-zCOMMENT.TXT", "NOTED.ARJ", "FILE_ID.DIZ"}, make), 0);
    int tics = 0;
    const auto tic = [&](const std::string& file) {
        char name[32];
        std::snprintf(name, sizeof name, "T%03d.TIC", ++tics);
        writeTic(name, crlfLines({"Area TERM", "File " + file, "Desc From the TIC"}));
    };
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        std::filesystem::copy_file(make / "NOTED.ARJ", scratch() / "INBOUND" / ("NOTED" + n + ".ARJ"));
        tic("NOTED" + n + ".ARJ");
        ASSERT_EQ(makeArchive(Kind::Zip, scratch() / "INBOUND", "Z" + n + ".ZIP", {{"FILE_ID.DIZ", "Zip desc\r\n"}}), 0);
        tic("Z" + n + ".ZIP");
        writeInbound("TEXT" + n + ".ZIP", "Plain text that begins with P.\r\n");
        tic("TEXT" + n + ".ZIP");
        for (const Kind kind : {Kind::Lha, Kind::Arc}) {
            const KindInfo& info = kindInfo(kind);
            if (installed(info.maker).empty() || installed(info.reader).empty()) continue;
            const std::string archive = "K" + n + "." + info.ending;
            ASSERT_EQ(makeArchive(kind, scratch() / "INBOUND", archive, {{"FILE_ID.DIZ", "Other desc\r\n"}}), 0);
            tic(archive);
        }
    }

    const std::string command = "printf 'USER SCREEN MARKER\\n'; cd " + shellQuote(scratch().path().string()) +
                                " && KORVELD_DRIVES=" + shellQuote("C=" + scratch().path().string()) + " COMSPEC=" +
                                shellQuote(ticcmdPath()) + " " + shellQuote(ticprocPath()) +
                                "; echo $? > .exit.tmp; mv .exit.tmp .exit";
    pane_ = std::make_unique<TmuxPane>("TERM=xterm-256color sh -c " + shellQuote(command + "; sleep 60"));
    ASSERT_TRUE(pane_->started());
    int framesOfTheRun = 0;
    bool screenSeen = false;
    bool screenLeft = false;
    int reentered = 0;
    const Deadline deadline;
    while (!scratch().exists(".exit")) {
        ASSERT_FALSE(deadline.passed()) << "the run did not end in time";
        const TmuxPane::Frame f = pane_->frame();
        if (!f.read) continue;
        EXPECT_EQ(f.title.find("PWNED"), std::string::npos) << f.title;
        if (!screenSeen) {
            screenSeen = f.alternate;
            if (!screenSeen) continue;
        }
        if (!f.alternate) {
            screenLeft = true;  // the program's end: its screen goes once
            continue;
        }
        if (screenLeft) ++reentered;
        ++framesOfTheRun;
        for (const char* leak : {"USER SCREEN MARKER", "ARCHIVE COMMENT", "ARJ32", "Archive:", "End-of-central",
                                 "ticcmd", "inflating", "Extracting"})
            EXPECT_EQ(f.text.find(leak), std::string::npos) << leak << "\n" << f.text;
    }
    EXPECT_EQ(scratch().read(".exit"), "0\n");
    EXPECT_TRUE(screenSeen);
    EXPECT_EQ(reentered, 0);
    EXPECT_GE(framesOfTheRun, 3) << "the run was not watched frame by frame";
    const TmuxPane::Frame after = pane_->frame();
    EXPECT_FALSE(after.alternate);
    EXPECT_NE(after.text.find("USER SCREEN MARKER"), std::string::npos) << after.text;
    EXPECT_EQ(after.title.find("PWNED"), std::string::npos) << after.title;
    const std::string list = this->list();
    EXPECT_NE(list.find("Zip desc"), std::string::npos) << list;
    EXPECT_NE(list.find("From the archive"), std::string::npos) << list;
    EXPECT_TRUE(namesIn("TEMP").empty());
    EXPECT_FALSE(scratch().exists("TICSWAP.SWP"));
}

// In a terminal, a command interpreter that cannot be run is shown as a
// note on the processor's screen during the run and told once on standard
// error after the screen is gone, whatever the number of archives; they
// keep their TIC descriptions.
TEST_F(ArchiverTerminalTest, AnInterpreterThatCannotRunIsToldOnceAfterTheScreen) {
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_EQ(makeArchive(Kind::Zip, scratch() / "INBOUND", "Z" + n + ".ZIP", {{"FILE_ID.DIZ", "Zip desc\r\n"}}),
                  0);
        writeTic("T" + n + ".TIC", crlfLines({"Area TERM", "File Z" + n + ".ZIP", "Desc From the TIC"}));
    }
    // Each received file's copy is slowed (a delay injected by strace), so
    // that the run lasts while the note stands on the screen.
    if (installed("strace").empty()) GTEST_SKIP() << "strace is not installed";
    const std::string traced =
        "strace -qq -f -o /dev/null -e trace=copy_file_range -e inject=copy_file_range:delay_exit=300000 " +
        shellQuote(ticprocPath());
    const std::string command = "cd " + shellQuote(scratch().path().string()) +
                                " && KORVELD_DRIVES=" + shellQuote("C=" + scratch().path().string()) +
                                " COMSPEC='C:\\NOWHERE\\TICCMD' " + traced +
                                "; echo $? > .exit.tmp; mv .exit.tmp .exit";
    pane_ = std::make_unique<TmuxPane>("TERM=xterm-256color sh -c " + shellQuote(command + "; sleep 60"));
    ASSERT_TRUE(pane_->started());
    bool noteSeen = false;
    const Deadline deadline;
    while (!scratch().exists(".exit")) {
        ASSERT_FALSE(deadline.passed()) << "the run did not end in time";
        const TmuxPane::Frame f = pane_->frame();
        if (f.read && f.alternate && f.text.find("cannot be run") != std::string::npos) noteSeen = true;
    }
    EXPECT_EQ(scratch().read(".exit"), "0\n");
    const TmuxPane::Frame after = pane_->frame();
    EXPECT_FALSE(after.alternate);
    const std::string told = "ticproc: the command interpreter C:\\NOWHERE\\TICCMD";
    const std::size_t first = after.text.find(told);
    EXPECT_NE(first, std::string::npos) << after.text;
    EXPECT_EQ(after.text.find(told, first + 1), std::string::npos) << after.text;
    EXPECT_TRUE(noteSeen) << "no frame showed the note";
    const std::string list = this->list();
    EXPECT_EQ(list.find("Zip desc"), std::string::npos) << list;
    EXPECT_NE(list.find("From the TIC"), std::string::npos) << list;
}

}  // namespace
}  // namespace korveld::test
