// The program run after a placed file: its words and placeholders, and the
// real program run without a shell, a terminal or input, within its time
// limit, its output in the log, and never waiting for a daemon it starts.
#include "processor/hook.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/drive_mapping.h"
#include "support/scratch_dir.h"

namespace processor {
namespace {

using korveld::test::ScratchDir;

// Checks hooks at two levels: the HookWords tests only call the functions that judge and fill in
// words, while HookRunTest has runHook start real programs from a scratch directory. The scripts
// there leave what they saw in files, which the test reads back once runHook has returned, beside
// the HookEnd and its wording from hookEndText.
TEST(HookWords, OnlyKnownPlaceholdersAndAnAbsoluteProgram) {
    EXPECT_EQ(hookWordTrouble("/usr/bin/nlcomp", true), "");
    EXPECT_EQ(hookWordTrouble("nlcomp", true), "the program must be an absolute path");
    EXPECT_EQ(hookWordTrouble("/bin/{name}", true), "the program's path holds a placeholder");
    EXPECT_EQ(hookWordTrouble("--file={path}", false), "");
    EXPECT_EQ(hookWordTrouble("{area}{size}{name}{description_file}", false), "");
    EXPECT_NE(hookWordTrouble("{paht}", false), "");
    EXPECT_NE(hookWordTrouble("{path", false), "");
    EXPECT_EQ(hookWordTrouble("no placeholder at all", false), "");
}

// Shell characters must come through unchanged, inside the word that held the placeholder: the
// blanks in the path start no new word. An unknown {x} stays as it stands here, since unknown
// names are hookWordTrouble's to report.
TEST(HookWords, PlaceholdersAreFilledInAsText) {
    HookFile file;
    file.hostPath = "/srv/files/a;rm -rf ~.zip";
    file.name = "$(id).zip";
    file.area = "NODE LIST";
    file.size = 40000;
    const std::vector<std::string> words = hookArguments(
        {"/bin/x", "{path}", "--name={name}", "{area}:{size}", "{description_file}", "{x}"}, file, "/tmp/d.txt");
    EXPECT_EQ(words, (std::vector<std::string>{"/bin/x", "/srv/files/a;rm -rf ~.zip", "--name=$(id).zip",
                                               "NODE LIST:40000", "/tmp/d.txt", "{x}"}));
}

// The drive is declared after scratch because it is built from scratch.path(); members are
// constructed in declaration order.
class HookRunTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    korveld::test::DriveMapping drive{'K', scratch.path()};
    std::filesystem::path script;

    void SetUp() override { script = scratch / "hook.sh"; }

    void writeScript(const std::string& body) {
        scratch.write("hook.sh", "#!/bin/sh\n" + body);
        // Without the execute permission the script could not be started as a program of its own.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }

    HookFile file() {
        HookFile f;
        f.hostPath = (scratch / "FILES" / "NODELIST.Z15").string();
        f.name = "NODELIST.Z15";
        f.area = "NODELIST";
        f.size = 12;
        f.description = "Weekly nodelist\r\nzone 2\r\n";
        return f;
    }
};

TEST_F(HookRunTest, RunsWithItsWordsNoInputAndOutputToTheLog) {
    // Each argument is written with a '|' after it, and $4 is the description file, copied while
    // it still exists. Opening /dev/tty succeeds only with a controlling terminal, so the file
    // "tty" appears only if the hook has one.
    writeScript("printf '%s|' \"$@\" > \"" + (scratch / "args").string() + "\"\n" + "cat \"$4\" > \"" +
                (scratch / "description").string() + "\"\n" + "readlink /proc/self/fd/0 > \"" +
                (scratch / "stdin").string() + "\"\n" + "(exec 3</dev/tty) 2>/dev/null && echo tty > \"" +
                (scratch / "tty").string() + "\"\n" + "echo to the log; echo errors too >&2; exit 3\n");
    const int log = ::open((scratch / "log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(log, 0);
    HookSetting hook;
    hook.argv = {script.string(), "{path}", "{area}", "{size}", "{description_file}", "{name}"};
    const HookEnd end = runHook(hook, file(), "K:\\", log);
    ::close(log);
    EXPECT_TRUE(end.started);
    EXPECT_FALSE(end.signalled);
    EXPECT_EQ(end.code, 3);
    EXPECT_EQ(hookEndText(end, 60), "exit code 3");
    const std::string args = scratch.read("args");
    // The arguments read "<path>|NODELIST|12|<description file>|NODELIST.Z15|", so what stands
    // before "|NODELIST|12|" is the whole path.
    EXPECT_EQ(args.substr(0, args.find("|NODELIST|12|")), file().hostPath);
    EXPECT_NE(args.find("|NODELIST.Z15|"), std::string::npos) << args;
    EXPECT_EQ(scratch.read("description"), "Weekly nodelist\r\nzone 2\r\n");
    EXPECT_EQ(scratch.read("stdin"), "/dev/null\n");
    EXPECT_FALSE(scratch.exists("tty"));
    const std::string text = scratch.read("log");
    EXPECT_EQ(text.rfind("==== ", 0), 0u) << text;
    EXPECT_NE(text.find("to the log\nerrors too\n"), std::string::npos) << text;
    // The description file is gone with the hook.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
        EXPECT_EQ(entry.path().filename().string().find(".%korveld-hook-"), std::string::npos) << entry.path();
}

TEST_F(HookRunTest, AHookThatNeverEndsIsEndedAtItsTimeLimit) {
    // The shell ignores SIGTERM, and the sleeps it starts inherit that, so only SIGKILL after the
    // grace time can end the hook.
    writeScript("trap '' TERM\nwhile :; do sleep 1; done\n");
    HookSetting hook;
    hook.argv = {script.string()};
    hook.timeoutSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    const HookEnd end = runHook(hook, file(), "K:\\", -1);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(end.timedOut);
    EXPECT_TRUE(end.killed);
    // For a program ended by a signal, code holds the signal's number, not an exit code.
    EXPECT_EQ(end.code, SIGKILL);
    EXPECT_GE(took, 1.0 + kHookGraceMs / 1000.0 - 0.5);
    EXPECT_LT(took, 1.0 + kHookGraceMs / 1000.0 + 3.0);
    EXPECT_EQ(hookEndText(end, 1),
              "ended by signal 9 (SIGKILL) after its time limit of 1 s and the grace time (it did not end on SIGTERM)");
}

TEST_F(HookRunTest, ADaemonItStartsIsNotWaitedFor) {
    // The sleep runs in a session of its own and inherits the hook's output, so a wait for that
    // output to close would last about 30 s; the test allows 5.
    writeScript("setsid sleep 30 &\necho $! > \"" + (scratch / "daemon").string() + "\"\necho started\nexit 0\n");
    const int log = ::open((scratch / "log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    HookSetting hook;
    hook.argv = {script.string()};
    const auto start = std::chrono::steady_clock::now();
    const HookEnd end = runHook(hook, file(), "K:\\", log);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(log);
    EXPECT_EQ(end.code, 0);
    EXPECT_FALSE(end.timedOut);
    EXPECT_LT(took, 5.0);
    long daemon = 0;
    std::ifstream(scratch / "daemon") >> daemon;
    // A pid that could not be read leaves 0 here, and kill with 0 would signal the test's own
    // process group, so this check must come before it.
    ASSERT_GT(daemon, 0);
    ::kill(static_cast<pid_t>(daemon), SIGKILL);
}

TEST_F(HookRunTest, AProgramThatIsNotThereIsTold) {
    HookSetting hook;
    hook.argv = {(scratch / "missing").string()};
    const HookEnd end = runHook(hook, file(), "K:\\", -1);
    // A program that cannot be started is told apart from one that ran and failed: started is
    // false, and the text gives the system's reason.
    EXPECT_FALSE(end.started);
    EXPECT_EQ(hookEndText(end, 60), "could not be started: No such file or directory");
}

}  // namespace
}  // namespace processor
