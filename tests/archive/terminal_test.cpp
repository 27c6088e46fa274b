// ticproc with its archivers in a real terminal (tmux): no archiver can stop
// the run with a question on the terminal, and the terminal is given back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "archive_tools.h"
#include "processor_fixture.h"

namespace korveld::test {
namespace {

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class ArchiverTerminalTest : public ProcessorTest {
protected:
    void SetUp() override {
        ProcessorTest::SetUp();
        if (ticprocPath().empty()) GTEST_SKIP() << "ticproc is not built";
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        if (installed("zip").empty() || installed("unzip").empty()) GTEST_SKIP() << "zip or unzip is not installed";
        socket_ = "korveld-archive-" + std::to_string(::getpid());
    }
    void TearDown() override {
        if (!socket_.empty()) tmux("kill-server >/dev/null 2>&1");
        ProcessorTest::TearDown();
    }
    int tmux(const std::string& arguments) {
        return std::system(("tmux -L " + socket_ + " " + arguments).c_str());
    }
    std::string capture() {
        const auto file = scratch() / ".pane";
        tmux("capture-pane -p -t run > " + shellQuote(file.string()));
        return scratch().read(".pane");
    }
    std::string socket_;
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
    ASSERT_EQ(tmux("new-session -d -s run -x 80 -y 25 " +
                   shellQuote("TERM=xterm-256color sh -c " + shellQuote(command + "; sleep 60"))),
              0);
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
