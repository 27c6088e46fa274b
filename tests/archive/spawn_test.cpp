// The spawn operation on real child programs in a scratch directory.
#include "ui/spawn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/host.h"
#include "dos/path.h"
#include "support/drive_mapping.h"
#include "support/scratch_dir.h"

namespace {

using korveld::test::CurrentDir;
using korveld::test::DriveMapping;
using korveld::test::ScratchDir;

// A stand-in interpreter: writes each argument on a line of ARGS.TXT, notes
// whether TICSWAP.SWP was there while it ran and what its standard input
// was, and ends with the code in EXITCODE (0 without it).
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > ARGS.TXT\n"
    "if [ -f TICSWAP.SWP ]; then echo yes > SWAP.TXT; else echo no > SWAP.TXT; fi\n"
    "readlink /proc/self/fd/0 > STDIN.TXT\n"
    "[ -f EXITCODE ] && exit $(cat EXITCODE)\n"
    "exit 0\n";

class SpawnTest : public ::testing::Test {
protected:
    void SetUp() override {
        here_ = std::make_unique<CurrentDir>(scratch_.path());
        host_ = std::make_unique<dos::Host>();  // nothing known yet of the scratch directory
    }
    void TearDown() override {
        host_.reset();
        here_.reset();
    }

    // The execute permission in owner_all matters: without it the call ends in kDosAccessDenied,
    // as NOTEXEC.COM shows further down.
    void writeProgram(std::string_view relative, std::string_view text = kRecorder) {
        scratch_.write(relative, text);
        std::filesystem::permissions(scratch_ / relative, std::filesystem::perms::owner_all);
    }
    // Splits ARGS.TXT at its newlines. The recorder ends each argument with one, so find succeeds
    // on every round and the loop stops exactly at the end: for "/c\nX\n", at goes 0, 3, 5, and 5
    // is the size.
    std::vector<std::string> args() const {
        std::vector<std::string> lines;
        std::string text = scratch_.read("ARGS.TXT");
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }

    ScratchDir scratch_;
    std::unique_ptr<CurrentDir> here_;
    std::unique_ptr<dos::Host> host_;
};

TEST(SplitCommandLine, AsADosRuntimeDoes) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    // A quote only switches whether blanks separate; it does not end an argument, so a"b c"d stays
    // one. Runs of blanks and tabs separate once, and those at either end add no empty argument.
    const Case cases[] = {
        {"/c ARJ.EXE e C:\\IN\\A.ARJ C:\\TEMP\\ FILE_ID.DIZ ",
         {"/c", "ARJ.EXE", "e", "C:\\IN\\A.ARJ", "C:\\TEMP\\", "FILE_ID.DIZ"}},
        {"  a   b\tc  ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"C:\\TEMP\\ x", {"C:\\TEMP\\", "x"}},   // backslashes before no quote are plain
        {"a\\\"b", {"a\"b"}},                     // odd backslashes: a literal quote
        {"\"a\\\\\" b", {"a\\", "b"}},            // even: half of them, the quote acts
        {"$HOME;rm&x|y>z", {"$HOME;rm&x|y>z"}},   // nothing of a shell
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::splitCommandLine(c.line), c.args) << c.line;
}

// Whichever limit comes first applies: 200 characters are cut to 127, while a carriage return or
// line feed ends the tail after the four characters of "/c A". A null tail counts as an empty one.
TEST(CommandTailSeen, StopsAt127AndAtLineEnds) {
    const std::string longTail(200, 'x');
    EXPECT_EQ(ui::commandTailSeen(longTail.c_str()).size(), 127u);
    EXPECT_EQ(ui::commandTailSeen("/c A\rB"), "/c A");
    EXPECT_EQ(ui::commandTailSeen("/c A\nB"), "/c A");
    EXPECT_EQ(ui::commandTailSeen(nullptr), "");
}

TEST_F(SpawnTest, RunsTheChildWithTheTailAsItsArgumentsAndRemovesTheSwapFile) {
    writeProgram("COMMAND.COM");
    // The recorder ends with this number. It must come back through code, while the returned
    // status only tells that the child ran.
    scratch_.write("EXITCODE", "7");
    std::uint16_t code = 0;
    const int status = ui::spawnProgram("COMMAND.COM", "/c ARJ.EXE e C:\\IN\\A.ARJ $HOME;x ", &code, "TICSWAP.SWP", 0);
    EXPECT_EQ(status, ui::kSpawnRan);
    EXPECT_EQ(code, 7);
    // The blank at the end of the tail makes no sixth argument, and $HOME;x arrives unexpanded and
    // unsplit, which a shell in between would not allow.
    EXPECT_EQ(args(), (std::vector<std::string>{"/c", "ARJ.EXE", "e", "C:\\IN\\A.ARJ", "$HOME;x"}));
    // The child itself writes this answer, so "yes" proves that the swap file existed while it
    // ran; the last check proves that it is gone after the return.
    EXPECT_EQ(scratch_.read("SWAP.TXT"), "yes\n");
    EXPECT_EQ(scratch_.read("STDIN.TXT"), "/dev/null\n");
    EXPECT_FALSE(scratch_.exists("TICSWAP.SWP"));
}

TEST_F(SpawnTest, SwapTypes) {
    struct Case {
        std::uint16_t type;
        bool runs;
    };
    // Only types 1 and 2 are refused; the other values tried, even 0xFFFF, run the child.
    const Case cases[] = {{0, true}, {1, false}, {2, false}, {3, true}, {4, true}, {0xFFFF, true}};
    writeProgram("COMMAND.COM");
    for (const Case& c : cases) {
        // Without this the file left by the round for type 0 would make the refused types 1 and 2
        // look as if they had run.
        std::filesystem::remove(scratch_ / "ARGS.TXT");
        // A marker the recorder never ends with, so a written 0 can be told from a code that was
        // not touched.
        std::uint16_t code = 0x5555;
        const int status = ui::spawnProgram("COMMAND.COM", "/c X ", &code, "TICSWAP.SWP", c.type);
        EXPECT_EQ(status, c.runs ? ui::kSpawnRan : ui::kSpawnNoMedium) << c.type;
        EXPECT_EQ(scratch_.exists("ARGS.TXT"), c.runs) << c.type;
        EXPECT_EQ(code, c.runs ? 0 : 0x5555) << c.type;  // untouched when nothing ran
        EXPECT_FALSE(scratch_.exists("TICSWAP.SWP")) << c.type;
    }
}

TEST_F(SpawnTest, TheSwapFileLiesInTheCurrentDirectoryOfTheCall) {
    std::filesystem::create_directories(scratch_ / "WORK");
    writeProgram("WORK/COMMAND.COM");
    {
        // Program and swap file are both named without a directory, so both must be resolved
        // against WORK, not against the directory the test began in.
        CurrentDir work(scratch_ / "WORK");
        // A null code pointer is allowed when the caller does not want the exit code.
        EXPECT_EQ(ui::spawnProgram("COMMAND.COM", "/c X ", nullptr, "TICSWAP.SWP", 3), ui::kSpawnRan);
    }
    EXPECT_EQ(scratch_.read("WORK/SWAP.TXT"), "yes\n");
    EXPECT_FALSE(scratch_.exists("WORK/TICSWAP.SWP"));
    EXPECT_FALSE(scratch_.exists("TICSWAP.SWP"));
}

TEST_F(SpawnTest, NoPlaceForTheSwapFileStartsNothing) {
    writeProgram("COMMAND.COM");
    std::uint16_t code = 0x5555;
    // NODIR does not exist, so the swap file cannot be created. That is settled before the child
    // starts: no ARGS.TXT appears and code keeps its marker.
    EXPECT_EQ(ui::spawnProgram("COMMAND.COM", "/c X ", &code, "NODIR\\TICSWAP.SWP", 0), ui::kSpawnNoMedium);
    EXPECT_EQ(code, 0x5555);
    EXPECT_FALSE(scratch_.exists("ARGS.TXT"));
}

TEST_F(SpawnTest, TheProgramIsNotSearchedAlongPath) {
    std::filesystem::create_directories(scratch_ / "BIN");
    writeProgram("BIN/COMMAND.COM");
    // Copied into a string at once, since the pointer from getenv may not outlive the setenv
    // below.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (scratch_ / "BIN").c_str(), 1);
    std::uint16_t code = 0;
    // The only COMMAND.COM lies in BIN, which PATH now names, so a search along PATH would find it
    // and run it.
    const int status = ui::spawnProgram("COMMAND.COM", "/c X ", &code, "TICSWAP.SWP", 0);
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(status, ui::kSpawnNotLoaded);
    // When the program is not loaded, code carries a DOS error number instead of an exit code.
    EXPECT_EQ(code, ui::kDosFileNotFound);
    EXPECT_FALSE(scratch_.exists("ARGS.TXT"));
    EXPECT_FALSE(scratch_.exists("TICSWAP.SWP"));
}

TEST_F(SpawnTest, ADosPathGoesThroughTheDriveMap) {
    std::filesystem::create_directories(scratch_ / "UTIL");
    writeProgram("UTIL/TICCMD");
    std::uint16_t code = 1;
    int status = 0;
    {
        const DriveMapping drive('Q', scratch_.path());
        status = ui::spawnProgram("Q:\\util\\ticcmd", "/c X ", &code, "TICSWAP.SWP", 0);
    }
    EXPECT_EQ(status, ui::kSpawnRan);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(args(), (std::vector<std::string>{"/c", "X"}));
}

TEST_F(SpawnTest, AProgramThatCannotBeLoaded) {
    scratch_.write("NOTEXEC.COM", "plain text");  // no execute permission
    std::filesystem::create_directories(scratch_ / "DIR.COM");
    struct Case {
        const char* program;
        std::uint16_t code;
    };
    // A directory is refused like a file without execute permission, and an empty name is treated
    // like a missing file.
    const Case cases[] = {{"MISSING.COM", ui::kDosFileNotFound},
                          {"NOTEXEC.COM", ui::kDosAccessDenied},
                          {"DIR.COM", ui::kDosAccessDenied},
                          {"", ui::kDosFileNotFound}};
    for (const Case& c : cases) {
        std::uint16_t code = 0;
        EXPECT_EQ(ui::spawnProgram(c.program, "/c X ", &code, "TICSWAP.SWP", 0), ui::kSpawnNotLoaded) << c.program;
        EXPECT_EQ(code, c.code) << c.program;
        EXPECT_FALSE(scratch_.exists("TICSWAP.SWP")) << c.program;
    }
}

// A file called TICSWAP.SWP that the call did not create (a received file
// in the current directory, another run's swap file, a link) is never
// truncated, replaced or removed; the child still runs.
TEST_F(SpawnTest, ASwapFileItDidNotCreateIsLeftAlone) {
    writeProgram("COMMAND.COM");
    scratch_.write("OTHER.TXT", "the file a link points at");
    struct Case {
        const char* name;
        bool link;
    };
    const Case cases[] = {{"a received file", false}, {"a link", true}};
    for (const Case& c : cases) {
        // Removing a link takes away the link and not its target, so OTHER.TXT keeps its text for
        // the checks.
        std::filesystem::remove(scratch_ / "TICSWAP.SWP");
        std::filesystem::remove(scratch_ / "ARGS.TXT");
        if (c.link) std::filesystem::create_symlink("OTHER.TXT", scratch_ / "TICSWAP.SWP");
        else scratch_.write("TICSWAP.SWP", "received bytes");
        std::uint16_t code = 0x5555;
        EXPECT_EQ(ui::spawnProgram("COMMAND.COM", "/c X ", &code, "TICSWAP.SWP", 0), ui::kSpawnRan) << c.name;
        EXPECT_EQ(code, 0) << c.name;
        EXPECT_TRUE(scratch_.exists("ARGS.TXT")) << c.name;
        EXPECT_EQ(std::filesystem::is_symlink(scratch_ / "TICSWAP.SWP"), c.link) << c.name;
        // Reading goes through the link, so a truncation or write that followed it to OTHER.TXT
        // would show here.
        EXPECT_EQ(scratch_.read("TICSWAP.SWP"), c.link ? "the file a link points at" : "received bytes") << c.name;
    }
    EXPECT_EQ(scratch_.read("OTHER.TXT"), "the file a link points at");
}

// A swap record left by a run that was killed while its child ran (its
// process is gone) is removed, and the call's own record takes the name; so
// is what a power cut leaves of a record (its name on the disk, its bytes
// not: empty, NULs, the start of the form and NULs), since a record is
// whole before it has its name. A record of a process that lives, and
// anything not in the record's form, stays as it is.
TEST_F(SpawnTest, ASwapRecordOfAKilledRunGoesAndALiveOnesStays) {
    writeProgram("COMMAND.COM");
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const auto recordOf = [](long process) {
        return "KORVELD SWAP 1\r\nprocess " + std::to_string(process) + "\r\nstarted 0\r\nprogram X\r\n";
    };
    struct Case {
        const char* name;
        std::string text;
        bool stays;
    };
    const Case cases[] = {{"a killed run's record", recordOf(gone), false},
                          {"a live process's record", recordOf(::getppid()), true},
                          {"another form", "KORVELD SWAP 2\r\nprocess " + std::to_string(gone) + "\r\n", true},
                          {"an empty record", "", false},
                          {"a record of NULs", std::string(48, '\0'), false},
                          {"the start of a record and NULs", "KORVELD SWAP 1\r\npro" + std::string(30, '\0'), false},
                          {"a received file of NULs after text", "received" + std::string(30, '\0'), true}};
    for (const Case& c : cases) {
        scratch_.write("TICSWAP.SWP", c.text);
        std::uint16_t code = 0x5555;
        EXPECT_EQ(ui::spawnProgram("COMMAND.COM", "/c X ", &code, "TICSWAP.SWP", 0), ui::kSpawnRan) << c.name;
        EXPECT_EQ(code, 0) << c.name;
        EXPECT_EQ(scratch_.exists("TICSWAP.SWP"), c.stays) << c.name;
        if (c.stays) {
            EXPECT_EQ(scratch_.read("TICSWAP.SWP"), c.text) << c.name;
        }
    }
}

// No byte of the child's output reaches our own output or errors: it is
// discarded, or appended to the log file KORVELD_ARCHIVER_LOG names, after
// a line naming the command. A log that is no ordinary file is not used.
TEST_F(SpawnTest, TheChildsOutputGoesNowhereOrToTheLog) {
    // $1 is "/c", so $2 is the word that tells the three runs apart in the log.
    writeProgram("COMMAND.COM", "#!/bin/sh\necho \"child output $2\"\necho \"child error $2\" >&2\n");
    // Redirects descriptors 1 and 2 themselves, because a child inherits those and not the stdio
    // streams. The flush keeps earlier test output out of OURS.TXT, and the status is returned so
    // that it is checked only after the descriptors are restored.
    const auto runCapturingOurs = [&](const char* tail) {
        // Our own standard output and error for the time of the call.
        std::fflush(nullptr);
        const int savedOut = ::dup(1);
        const int savedErr = ::dup(2);
        // Appending keeps what earlier calls left, so one check at the end covers all three runs.
        const int ours = ::open((scratch_ / "OURS.TXT").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(ours, 1);
        ::dup2(ours, 2);
        const int status = ui::spawnProgram("COMMAND.COM", tail, nullptr, "TICSWAP.SWP", 0);
        ::dup2(savedOut, 1);
        ::dup2(savedErr, 2);
        ::close(savedOut);
        ::close(savedErr);
        ::close(ours);
        return status;
    };
    ::unsetenv(ui::kChildLogVariable);
    EXPECT_EQ(runCapturingOurs("/c FIRST "), ui::kSpawnRan);
    ::setenv(ui::kChildLogVariable, (scratch_ / "CHILD.LOG").c_str(), 1);
    EXPECT_EQ(runCapturingOurs("/c SECOND\x1B]0;T "), ui::kSpawnRan);
    // The target does not exist, so opening the log through the link could create OTHER.LOG; its
    // absence is checked at the end.
    std::filesystem::create_symlink("OTHER.LOG", scratch_ / "LINK.LOG");
    ::setenv(ui::kChildLogVariable, (scratch_ / "LINK.LOG").c_str(), 1);
    EXPECT_EQ(runCapturingOurs("/c THIRD "), ui::kSpawnRan);
    ::unsetenv(ui::kChildLogVariable);

    EXPECT_EQ(scratch_.read("OURS.TXT"), "");
    const std::string log = scratch_.read("CHILD.LOG");
    // In the line naming the command the escape character is shown as a question mark, while the
    // child's own output below it is logged byte for byte.
    EXPECT_NE(log.find(" COMMAND.COM /c SECOND?]0;T \n"), std::string::npos) << log;
    EXPECT_NE(log.find("child output SECOND\x1B]0;T\n"), std::string::npos) << log;
    EXPECT_NE(log.find("child error SECOND\x1B]0;T\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("FIRST"), std::string::npos) << log;
    EXPECT_EQ(log.find("THIRD"), std::string::npos) << log;
    EXPECT_FALSE(scratch_.exists("OTHER.LOG"));
}

TEST_F(SpawnTest, ATailBeyond127CharactersIsCut) {
    writeProgram("COMMAND.COM");
    // The tail has 3 + 130 = 133 characters; cut to 127, it keeps "/c " and 124 of the letters.
    const std::string tail = "/c " + std::string(130, 'A');
    EXPECT_EQ(ui::spawnProgram("COMMAND.COM", tail.c_str(), nullptr, "TICSWAP.SWP", 0), ui::kSpawnRan);
    EXPECT_EQ(args(), (std::vector<std::string>{"/c", std::string(124, 'A')}));
}

}  // namespace
