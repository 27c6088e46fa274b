// Leaving and saving with the real ticconf in a real terminal: Ctrl-C as a
// key, the ending signals, and the save attacked with a file size limit and
// with kills at each of its steps (strace injects the SIGKILL), after which
// KORVELD.CFG is the old record or the new one, whole, and never anything
// else.
#include <unistd.h>

#include <csignal>
#include <random>

#include "terminal_fixture.h"

namespace configurator::test {
namespace {

// The record of every case before ticconf runs, and what ticconf is made to
// save: the TIC directory typed in the paths form. Every directory of both
// exists, so that no directory question follows the save.
config::Record oldRecord() {
    config::Record rec = defaults();
    for (char* field : {rec.ticDirectory, rec.inboundDirectory, rec.destinationDirectory})
        config::setField(field, config::kPathSize, "C:\\OLD\\");
    return rec;
}
config::Record newRecord() {
    config::Record rec = oldRecord();
    config::setField(rec.ticDirectory, "C:\\NEW\\");
    return rec;
}

bool straceAvailable() { return runCommand("strace -V >/dev/null 2>&1").status == 0; }

class SavingTerminalTest : public TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        if (IsSkipped()) return;
        // Every directory of the record exists: no directory question.
        for (const char* dir : {"OLD", "NEW", "TEMP"}) fs::create_directories(scratch_ / "c" / dir);
    }

    // In the paths form, the TIC directory becomes C:\NEW\; then Esc and
    // Esc (or Ctrl-C at once) lead to the save question.
    void editAndLeave(TmuxPane& s, bool ctrlC = false) {
        s.keys("Enter");
        ASSERT_TRUE(s.waitFor(base_.text(msg::kPathsTitle))) << s.lastScreen();
        ASSERT_TRUE(s.waitFor("C:\\OLD\\")) << s.lastScreen();
        s.keys("C-End");  // the field emptied from the cursor on
        s.type("c:\\new");
        s.keys("Tab");
        ASSERT_TRUE(s.waitFor("C:\\NEW\\")) << s.lastScreen();
        if (ctrlC) {
            s.keys("C-c");
            ASSERT_TRUE(s.waitFor(saveQuestion_)) << s.lastScreen();
        } else {
            leaveToSaveQuestion(s);
        }
    }
};

// Ctrl-C (SIGINT) does not end ticconf at once with every edit lost. In the
// menu it leads to the save question; Esc there goes back to the menu; in a
// form it keeps the form's changes and leads to the save question.
TEST_F(SavingTerminalTest, CtrlCLeadsToTheSaveQuestionAndKeepsTheEdits) {
    writeConfig(recordBytes(oldRecord()));
    auto s = start();
    s->keys("C-c");
    ASSERT_TRUE(s->waitFor(saveQuestion_)) << s->lastScreen();
    s->keys("Escape");
    ASSERT_TRUE(s->waitForGone(saveQuestion_)) << s->lastScreen();
    ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();
    ASSERT_NO_FATAL_FAILURE(editAndLeave(*s, true));
    s->keys("y");
    expectExit(*s);
    EXPECT_EQ(config(), recordBytes(newRecord()));
}

// SIGTERM and SIGHUP still end it, the terminal given back, nothing saved.
TEST_F(SavingTerminalTest, TermAndHangupEndItWithoutSaving) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        writeConfig(recordBytes(oldRecord()));
        const std::string pidFile = (scratch_ / "ticconf.pid").string();
        fs::remove(pidFile);
        auto s = start({"", "sh -c 'echo $$ > " + pidFile + "; exec \"$0\"'", true});
        s->keys("Enter");
        ASSERT_TRUE(s->waitFor(base_.text(msg::kPathsTitle))) << s->lastScreen();
        const pid_t pid = std::stoi(scratch_.read("ticconf.pid"));
        ASSERT_GT(pid, 1);
        ASSERT_EQ(::kill(pid, signal), 0);
        ASSERT_TRUE(s->waitFor("[ticconf exit " + std::to_string(128 + signal) + "]")) << s->lastScreen();
        // The user's screen is back: the program's own is gone from it.
        EXPECT_TRUE(s->waitForGone(base_.text(msg::kPathsTitle))) << s->lastScreen();
        EXPECT_EQ(config(), recordBytes(oldRecord()));
    }
}

// ulimit -f: SIGXFSZ must neither kill ticconf (leaving the terminal in
// curses mode) nor cut KORVELD.CFG to the limit: the error box says what
// failed and why, the old file stays, and the program goes on.
TEST_F(SavingTerminalTest, AFileSizeLimitIsToldAndTheOldFileStays) {
    writeConfig(recordBytes(oldRecord()));
    auto s = start({"ulimit -f 0", "", true});
    ASSERT_NO_FATAL_FAILURE(editAndLeave(*s));
    s->keys("y");
    ASSERT_TRUE(s->waitFor(base_.text(msg::kNotSaved))) << s->lastScreen();
    ASSERT_TRUE(s->waitFor(std::strerror(EFBIG))) << s->lastScreen();
    s->keys("Enter");
    expectExit(*s);
    EXPECT_EQ(config(), recordBytes(oldRecord()));
    EXPECT_FALSE(scratch_.exists("cwd/KORVELD.NEW"));
}

// Killed at each step of the save. The save never writes into KORVELD.CFG
// itself, so no kill can leave it cut. Killed while the new file is
// committed, nothing of it is left (it has no name yet); killed at the
// rename, its KORVELD.NEW is left whole, is not read by the next run, and
// goes with the next save; killed at the directory's commit, the new record
// is in place.
TEST_F(SavingTerminalTest, AKillDuringTheSaveLeavesTheOldRecordOrTheNewOneWhole) {
    if (!straceAvailable()) GTEST_SKIP() << "strace is not installed";
    struct Case {
        const char* where;
        std::string inject;  // strace's options
        bool killed;         // the save is killed there
        bool saved;          // KORVELD.CFG holds the new record afterwards
        bool leftover;       // KORVELD.NEW is left
    };
    const std::string cfg = (scratch_ / "cwd" / "KORVELD.CFG").string();
    const Case cases[] = {
        {"write into KORVELD.CFG", "-P " + korveld::test::shellQuote(cfg) + " -e trace=write -e inject=write:signal=SIGKILL",
         false, true, false},
        {"commit", "-e trace=fsync -e inject=fsync:signal=SIGKILL", true, false, false},
        {"rename", "-e trace=rename,renameat,renameat2 -e inject=rename,renameat,renameat2:signal=SIGKILL",
         true, false, true},
        // The second commit is the directory's: the new record has its name.
        {"directory commit", "-e trace=fsync -e inject=fsync:signal=SIGKILL:when=2", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        writeConfig(recordBytes(oldRecord()));
        fs::remove(scratch_ / "cwd" / "KORVELD.NEW");
        {
            // The leak checker of a sanitizer build cannot work under ptrace.
            auto s = start({"export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"",
                            "strace -f -o /dev/null " + c.inject, true});
            ASSERT_NO_FATAL_FAILURE(editAndLeave(*s));
            s->keys("y");
            if (c.killed) {
                ASSERT_TRUE(s->waitFor("[ticconf exit 137]")) << s->lastScreen();
            } else {
                expectExit(*s);
            }
        }
        EXPECT_EQ(config(), recordBytes(c.saved ? newRecord() : oldRecord()));
        EXPECT_EQ(scratch_.exists("cwd/KORVELD.NEW"), c.leftover);
        if (!c.leftover) continue;
        EXPECT_EQ(scratch_.read("cwd/KORVELD.NEW"), recordBytes(newRecord()));

        // The next run reads KORVELD.CFG, and its save removes the leftover.
        auto s = start();
        s->keys("Enter");
        ASSERT_TRUE(s->waitFor("C:\\OLD\\")) << s->lastScreen();
        ASSERT_NO_FATAL_FAILURE(leaveToSaveQuestion(*s));
        s->keys("y");
        expectExit(*s);
        EXPECT_EQ(config(), recordBytes(oldRecord()));
        EXPECT_FALSE(scratch_.exists("cwd/KORVELD.NEW"));
    }
}

// A directory that cannot be created (a plain file in the way) is never
// passed over in silence: the box names it and the host's reason, and after
// a key the next directory is offered.
TEST_F(SavingTerminalTest, ADirectoryThatCannotBeCreatedIsTold) {
    scratch_.write("c/PLAIN", "a plain file where a directory should be");
    config::Record rec = oldRecord();
    config::setField(rec.ticDirectory, "C:\\PLAIN\\SUB\\");
    config::setField(rec.inboundDirectory, "C:\\IN\\");
    writeConfig(recordBytes(rec));

    auto s = start();
    s->keys("Escape");
    ASSERT_TRUE(s->waitFor(saveQuestion_)) << s->lastScreen();
    s->keys("n");
    ASSERT_TRUE(s->waitFor(directoryQuestion("C:\\PLAIN\\SUB\\"))) << s->lastScreen();
    s->keys("y");
    ASSERT_TRUE(s->waitFor(base_.text(msg::kNotCreated))) << s->lastScreen();
    ASSERT_TRUE(s->waitFor("C:\\PLAIN (")) << s->lastScreen();
    ASSERT_TRUE(s->waitFor(std::strerror(EEXIST))) << s->lastScreen();
    s->keys("Enter");
    ASSERT_TRUE(s->waitFor(directoryQuestion("C:\\IN\\"))) << s->lastScreen();
    s->keys("y");
    expectExit(*s);
    EXPECT_TRUE(fs::is_regular_file(scratch_ / "c" / "PLAIN"));
    EXPECT_TRUE(fs::is_directory(scratch_ / "c" / "IN"));
}

// A drive mapped to a host directory that is not there (a mount that is not
// up, a mistyped map) used to make every creation fail with "No such file
// or directory": the box says that the drive's directory is missing.
TEST_F(SavingTerminalTest, ADriveWhoseHostDirectoryIsMissingIsNamed) {
    const std::string root = (scratch_ / "srv" / "bbs" / "c").string();
    config::Record rec = oldRecord();
    config::setField(rec.ticDirectory, "C:\\BBS\\TIC\\");
    writeConfig(recordBytes(rec));

    auto s = start({"export KORVELD_DRIVES='C=" + root + "'", "", true});
    s->keys("Escape");
    ASSERT_TRUE(s->waitFor(saveQuestion_)) << s->lastScreen();
    s->keys("n");
    ASSERT_TRUE(s->waitFor(directoryQuestion("C:\\BBS\\TIC\\"))) << s->lastScreen();
    s->keys("y");
    ASSERT_TRUE(s->waitFor(base_.text(msg::kNotCreated))) << s->lastScreen();
    // The box wraps its lines: the drive's words and its directory apart.
    ASSERT_TRUE(s->waitFor("drive C: is")) << s->lastScreen();
    ASSERT_TRUE(s->waitFor(root.substr(root.size() - 12))) << s->lastScreen();
    ASSERT_TRUE(s->waitFor("which does not exist")) << s->lastScreen();
    EXPECT_EQ(s->lastScreen().find(std::strerror(ENOENT)), std::string::npos) << s->lastScreen();
    s->keys("Enter");
    for (int i = 0; i < 3; ++i) s->keys("n");  // C:\OLD\ twice, C:\TEMP\: under the missing drive too
    expectExit(*s);
    EXPECT_FALSE(fs::exists(scratch_ / "srv"));
}

// Without a drive map C:\ is the host's root: the question says which host
// directory a yes would create.
TEST_F(SavingTerminalTest, TheDirectoryQuestionNamesTheHostDirectory) {
    std::random_device random;
    const std::string name = "KVNOTHERE" + std::to_string(random() % 1000000);
    ASSERT_FALSE(fs::exists("/" + name));
    config::Record rec = defaults();
    config::setField(rec.ticDirectory, "C:\\" + name + "\\");
    writeConfig(recordBytes(rec));

    auto s = start({"", "", false});
    s->keys("Escape");
    ASSERT_TRUE(s->waitFor(saveQuestion_)) << s->lastScreen();
    s->keys("n");
    ASSERT_TRUE(s->waitFor(directoryQuestion("C:\\" + name + "\\"))) << s->lastScreen();
    // The box wraps the line at its width: the directory and the words
    // before it are looked for apart.
    const std::string line = base_.text(msg::kHostDirectory);
    ASSERT_TRUE(s->waitFor(line.substr(0, line.find(' ')))) << s->lastScreen();
    ASSERT_TRUE(s->waitFor("/" + name + ")")) << s->lastScreen();
    // No to it, and to the three empty fields and C:\TEMP\ (where that is
    // missing on this host).
    s->keys("n");
    for (int i = 0; i < 4; ++i) s->keys("n");
    expectExit(*s);
    EXPECT_FALSE(fs::exists("/" + name));
}

}  // namespace
}  // namespace configurator::test
