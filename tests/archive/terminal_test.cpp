// ticproc with its archivers in a real terminal (tmux): no archiver can stop
// the run with a question on the terminal, and the terminal is given back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "archive_tools.h"
#include "processor_fixture.h"
#include "support/tmux_pane.h"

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
    // No time limit of its own: a run that hung would be ended by the test
    // runner's timeout.
    while (!scratch().exists(".exit")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(scratch().read(".exit"), "0\n");
    EXPECT_EQ(capture().find("Korveld Processor"), std::string::npos) << capture();
    const std::string list = this->list();
    EXPECT_NE(list.find("Kept from the TIC"), std::string::npos) << list;
    EXPECT_NE(list.find("Open description"), std::string::npos) << list;
    EXPECT_EQ(list.find("Not this one"), std::string::npos) << list;
    EXPECT_TRUE(namesIn("TEMP").empty());
    EXPECT_FALSE(scratch().exists("TICSWAP.SWP"));
}

}  // namespace
}  // namespace korveld::test
