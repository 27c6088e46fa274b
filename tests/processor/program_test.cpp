// The real ticproc program as a subprocess: headless (no terminal, as from
// cron or a mailer's event) and in a real terminal under tmux.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "processor/list_writer.h"
#include "processor_fixture.h"
#include "support/tmux_pane.h"

extern char** environ;

namespace korveld::test {
namespace {

// The program this test was built with.
std::filesystem::path ticprocPath() { return KORVELD_TICPROC; }

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a program with stdin from /dev/null and stdout, stderr to files.
Result runProgram(const std::vector<std::string>& arguments, const std::filesystem::path& work) {
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto outPath = work / ".stdout";
    const auto errPath = work / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Result result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

class ProgramTest : public ProcessorTest {
protected:
    void SetUp() override {
        ProcessorTest::SetUp();
        ASSERT_TRUE(std::filesystem::exists(ticprocPath())) << ticprocPath();
    }
    Result ticproc(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), ticprocPath().string());
        return runProgram(arguments, scratch().path());
    }
};

TEST_F(ProgramTest, WithoutConfigurationSaysSoOnStandardOutput) {
    std::filesystem::remove(scratch() / "KORVELD.CFG");
    const Result result = ticproc();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "Cannot open (KORVELD.CFG)");
    EXPECT_EQ(result.err, "");
}

TEST_F(ProgramTest, HeadlessRunDoesTheWorkAndPrintsNothing) {
    writeTic("test0001.tic", sampleWithCrLf("wwiv-fsxinfo.tic"));
    writeInbound("fsxinfo.zip", "hello world\n");
    writeTic("TEST0002.TIC", crlfLines({"Area NODEDIFF", "File test.zip", "Desc Weekly"}));
    writeInbound("TEST.ZIP", std::string(40000, 'n'));
    const Result result = ticproc({"/USEUPLOADEDBY"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(placedBytes("FSXINFO.ZIP"), "hello world\n");
    EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{});
    EXPECT_EQ(namesIn("INBOUND"), std::vector<std::string>{});
    const std::string list = this->list();
    std::string dashed = processor::listDate(dos::today());
    dashed[2] = dashed[5] = '-';
    // Byte order: TEST0002.TIC comes before test0001.tic.
    EXPECT_TRUE(list.starts_with("TEST.ZIP        40000  " + dashed + "  Weekly\r\n")) << list;
    EXPECT_NE(list.find("\r\nFSXINFO.ZIP        12  " + dashed + "  "), std::string::npos);
    EXPECT_NE(list.find("| Uploaded by: Korveld " + processor::listDate(dos::today()) + " Area: FSX_INFO\r\n"),
              std::string::npos);
}

TEST_F(ProgramTest, HeadlessCheckSaysOnStandardErrorWhyAFileIsNotPlaced) {
    // The fsxinfo sample states Size 12 and Crc AF083B2D: zlib.crc32 of
    // "hello world\n", computed outside the project.
    writeTic("test0001.tic", sampleWithCrLf("wwiv-fsxinfo.tic"));
    writeInbound("fsxinfo.zip", "hello world\n");
    // A TIC file name with a byte that is no ASCII is shown escaped.
    writeTic("T\xE9ST0002.TIC", crlfLines({"Area NODEDIFF", "File test.zip", "Crc AF083B2E"}));
    writeInbound("TEST.ZIP", "hello world\n");
    const Result result = ticproc({"/CheckCrc"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "ticproc: T\\xE9ST0002.TIC: TEST.ZIP not placed: CRC AF083B2D, the TIC file says AF083B2E; "
              "TIC file renamed to T\\xE9ST0002.BAD\n");
    EXPECT_EQ(placedBytes("FSXINFO.ZIP"), "hello world\n");
    EXPECT_EQ(namesIn("FILES"), std::vector<std::string>{"FSXINFO.ZIP"});
    EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{"T\xE9ST0002.BAD"});
    EXPECT_EQ(namesIn("INBOUND"), std::vector<std::string>{"TEST.ZIP"});
    EXPECT_EQ(list().find("TEST.ZIP"), std::string::npos);
}

TEST_F(ProgramTest, UnopenableListShowsTheErrorOnStandardError) {
    config::setField(configuration().newFilesList, "C:\\NODIR\\NEWFILES.TXT");
    writeConfig();
    writeTic("TEST0001.TIC", crlfLines({"File test.zip"}));
    const Result result = ticproc();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Unable to open (C:\\NODIR\\NEWFILES.TXT)"), std::string::npos) << result.err;
}

TEST_F(ProgramTest, LeftoverOfAKilledRunIsRemovedAndNeverListed) {
    scratch().write("FILES/.%korveld-partial-12345-1", "half");
    writeTic("TEST0001.TIC", crlfLines({"File test.zip"}));
    writeInbound("TEST.ZIP", "whole");
    ASSERT_EQ(ticproc().exitCode, 0);
    EXPECT_EQ(namesIn("FILES"), std::vector<std::string>{"TEST.ZIP"});
    EXPECT_EQ(list().find("partial"), std::string::npos);
}

// ---- In a real terminal --------------------------------------------------

class TmuxTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped()) return;
        if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    }
    void TearDown() override {
        pane_.reset();
        ProgramTest::TearDown();
    }
    std::string capture() { return pane_->capture(); }
    // Waits (without a time limit of its own: the test runner has one) for
    // a file to appear.
    void waitFor(const std::filesystem::path& file) {
        while (!std::filesystem::exists(file)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    void start() {
        const std::string command = "cd " + shellQuote(scratch().path().string()) + " && KORVELD_DRIVES=" +
                                    shellQuote("C=" + scratch().path().string()) + " " +
                                    shellQuote(ticprocPath().string()) + "; echo $? > .exit.tmp; mv .exit.tmp .exit";
        pane_ = std::make_unique<TmuxPane>("TERM=xterm-256color sh -c " + shellQuote(command + "; sleep 60"));
        ASSERT_TRUE(pane_->started());
    }
    std::unique_ptr<TmuxPane> pane_;
};

TEST_F(TmuxTest, RunInATerminalPlacesAndRestoresTheScreen) {
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        writeTic("T" + n + ".TIC", crlfLines({"Area TERM", "File f" + n + ".zip", "Desc in a terminal"}));
        writeInbound("F" + n + ".ZIP", "file " + n);
    }
    start();
    waitFor(scratch() / ".exit");
    EXPECT_EQ(readFile(scratch() / ".exit"), "0\n");
    EXPECT_EQ(namesIn("FILES"), (std::vector<std::string>{"F0.ZIP", "F1.ZIP", "F2.ZIP"}));
    // The alternate screen is gone: nothing of the processor screen stays.
    EXPECT_EQ(capture().find("Korveld Processor"), std::string::npos);
}

TEST_F(TmuxTest, ProcessorScreenInATerminalWithTheErrorBox) {
    config::setField(configuration().newFilesList, "C:\\NODIR\\NEWFILES.TXT");
    writeConfig();
    writeTic("TEST0001.TIC", crlfLines({"File test.zip"}));
    start();
    ASSERT_TRUE(pane_->waitFor("Unable to open")) << capture();
    const std::vector<std::string> rows = pane_->screen();
    ASSERT_GE(rows.size(), 25u);
    EXPECT_NE(rows[2].find("│ Korveld Processor │"), std::string::npos) << rows[2];
    EXPECT_NE(rows[6].find("╔"), std::string::npos) << rows[6];
    EXPECT_NE(rows[16].find("╠"), std::string::npos) << rows[16];
    EXPECT_NE(rows[0].find("░░░░"), std::string::npos) << rows[0];
    EXPECT_NE(rows[24].find("Korveld"), std::string::npos) << rows[24];
    pane_->keys("Enter");
    waitFor(scratch() / ".exit");
    EXPECT_EQ(readFile(scratch() / ".exit"), "1\n");
}

}  // namespace
}  // namespace korveld::test
