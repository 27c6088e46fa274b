// The real ticproc program as a subprocess: headless (no terminal, as from
// cron or a mailer's event) and in a real terminal under tmux.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "processor/file_copy.h"
#include "processor/list_writer.h"
#include "processor_fixture.h"
#include "support/tmux_pane.h"
#include "support/wait.h"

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

// A missing configuration is a failure a cron wrapper must see: the line
// ends, and so does the run, with exit code 2.
TEST_F(ProgramTest, WithoutConfigurationSaysSoOnStandardOutputAndFails) {
    std::filesystem::remove(scratch() / "KORVELD.CFG");
    const Result result = ticproc();
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "Cannot open (KORVELD.CFG): No such file or directory\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(ProgramTest, HeadlessRunDoesTheWorkAndPrintsNothing) {
    writeTic("test0001.tic", fixtureWithCrLf("infopack.tic"));
    writeInbound("hbrinfo.zip", "harbour net\n");
    writeTic("TEST0002.TIC", crlfLines({"Area NODEDIFF", "File test.zip", "Desc Weekly"}));
    writeInbound("TEST.ZIP", std::string(40000, 'n'));
    const Result result = ticproc({"/USEUPLOADEDBY"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(placedBytes("HBRINFO.ZIP"), "harbour net\n");
    EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{});
    EXPECT_EQ(namesIn("INBOUND"), std::vector<std::string>{});
    const std::string list = this->list();
    std::string dashed = processor::listDate(dos::today());
    dashed[2] = dashed[5] = '-';
    // Each entry begins a line (which comes first is the TIC directory's
    // order).
    const auto startsAnEntry = [&list](const std::string& header) {
        return list.starts_with(header) || list.find("\r\n" + header) != std::string::npos;
    };
    EXPECT_TRUE(startsAnEntry("TEST.ZIP        40000  " + dashed + "  Weekly\r\n")) << list;
    EXPECT_TRUE(startsAnEntry("HBRINFO.ZIP        12  " + dashed + "  ")) << list;
    EXPECT_NE(list.find("| Uploaded by: Korveld " + processor::listDate(dos::today()) + " Area: HBR_INFO\r\n"),
              std::string::npos);
}

TEST_F(ProgramTest, HeadlessCheckSaysOnStandardErrorWhyAFileIsNotPlaced) {
    // The infopack fixture states Size 12 and Crc 4A2B7BA4: zlib.crc32 of
    // "harbour net\n", computed outside the project.
    writeTic("test0001.tic", fixtureWithCrLf("infopack.tic"));
    writeInbound("hbrinfo.zip", "harbour net\n");
    // A TIC file name with a byte that is no ASCII is shown escaped.
    writeTic("T\xE9ST0002.TIC", crlfLines({"Area NODEDIFF", "File test.zip", "Crc 4A2B7BA5"}));
    writeInbound("TEST.ZIP", "harbour net\n");
    const Result result = ticproc({"/CheckCrc"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "ticproc: T\\xE9ST0002.TIC: TEST.ZIP not placed: CRC 4A2B7BA4, the TIC file says 4A2B7BA5; "
              "TIC file renamed to T\\xE9ST0002.BAD\n");
    EXPECT_EQ(placedBytes("HBRINFO.ZIP"), "harbour net\n");
    EXPECT_EQ(namesIn("FILES"), std::vector<std::string>{"HBRINFO.ZIP"});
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
    // Which host file it tried, and the host's reason.
    EXPECT_EQ(result.err, "ticproc: Unable to open (C:\\NODIR\\NEWFILES.TXT): " +
                              (scratch() / "NODIR" / "NEWFILES.TXT").string() + ": No such file or directory\n");
}

// Outside bytes in a message are escaped: a TIC directory field holding
// ESC ] 0 ; PWNED BEL reached standard error raw (it retitled the terminal).
TEST_F(ProgramTest, OutsideTextInMessagesIsEscaped) {
    config::setField(configuration().ticDirectory, "C:\\TIC\x1b]0;PWNED\x07\\");
    config::setField(configuration().newFilesList, "C:\\NO\x1b[2JDIR\\NEWFILES.TXT");
    writeConfig();
    std::filesystem::create_directories(scratch() / "TIC\x1b]0;PWNED\x07");
    scratch().write("TIC\x1b]0;PWNED\x07/TEST0001.TIC", crlfLines({"File test.zip"}));
    const Result unlisted = ticproc({"/bogus\x1b[31m"});
    EXPECT_EQ(unlisted.exitCode, 1);
    EXPECT_EQ(unlisted.err.find('\x1b'), std::string::npos) << unlisted.err;
    EXPECT_EQ(unlisted.err.find('\x07'), std::string::npos) << unlisted.err;
    EXPECT_NE(unlisted.err.find("\"/bogus\\x1B[31m\""), std::string::npos) << unlisted.err;
    EXPECT_NE(unlisted.err.find("Unable to open (C:\\NO\\x1B[2JDIR\\NEWFILES.TXT)"), std::string::npos) << unlisted.err;
}

// --help, -h and /? print the usage and do nothing else (no run that copies
// and deletes files), as --version prints the version.
TEST_F(ProgramTest, HelpAndVersionDoNothingElse) {
    writeTic("TEST0001.TIC", crlfLines({"Area ONE", "File test.zip"}));
    writeInbound("TEST.ZIP", "bytes");
    struct Case {
        std::vector<std::string> arguments;
        const char* starts;
    };
    const Case cases[] = {
        {{"--help"}, "Usage: ticproc [/NORECEIVEDBY] [/USEUPLOADEDBY] [/CHECKCRC] [/VERBOSE] [/SWAPTYPE:A|E|X|D]\n"},
        {{"-h"}, "Usage: ticproc "},
        {{"/?"}, "Usage: ticproc "},
        {{"/NORECEIVEDBY", "--help", "--bogus"}, "Usage: ticproc "},
        {{"--version"}, "ticproc (Korveld) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const Result result = ticproc(c.arguments);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.out.starts_with(c.starts)) << result.out;
        EXPECT_TRUE(result.out.ends_with("\n"));
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(ticThere("TEST0001.TIC"));
        EXPECT_TRUE(inboundThere("TEST.ZIP"));
        EXPECT_FALSE(listThere());
    }
    EXPECT_EQ(ticproc({"--version"}).out, "ticproc (Korveld) 1.0\n");
}

// The exit codes a scheduler acts on stand in one table, the same in
// --help as in ticproc(1)'s EXIT STATUS.
TEST_F(ProgramTest, HelpAndTheManualGiveTheSameExitCodes) {
    const std::string help = ticproc({"--help"}).out;
    const std::size_t table = help.find("Exit status:\n");
    ASSERT_NE(table, std::string::npos) << help;
    std::vector<int> inHelp;
    for (std::size_t at = help.find('\n', table) + 1; at < help.size(); at = help.find('\n', at) + 1) {
        if (help.compare(at, 2, "  ") == 0 && help[at + 2] >= '0' && help[at + 2] <= '9' && help[at + 3] == ' ')
            inHelp.push_back(help[at + 2] - '0');
        if (help.find('\n', at) == std::string::npos) break;
    }
    const std::string manual = readFile(KORVELD_MAN_PAGE);
    const std::size_t section = manual.find(".SH EXIT STATUS\n");
    ASSERT_NE(section, std::string::npos);
    const std::size_t end = manual.find("\n.SH ", section + 1);
    std::vector<int> inManual;
    for (std::size_t at = manual.find(".TP\n.B ", section); at < end; at = manual.find(".TP\n.B ", at + 1))
        inManual.push_back(manual[at + 7] - '0');
    EXPECT_EQ(inHelp, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(inManual, inHelp);
}

// Other unknown arguments keep their old meaning (ignored), but are named
// in one warning line.
TEST_F(ProgramTest, UnknownArgumentsAreNamedInOneWarningAndIgnored) {
    writeTic("TEST0001.TIC", crlfLines({"Area ONE", "File test.zip"}));
    writeInbound("TEST.ZIP", "bytes");
    const Result result = ticproc({"-x", "/NORECEIVEDBY", "NORECEIVEDBY", "/SWAPTYPE:q", ""});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "ticproc: ignoring unknown arguments \"-x\" \"NORECEIVEDBY\" \"\" (see ticproc --help)\n");
    EXPECT_TRUE(placed("TEST.ZIP"));
    EXPECT_EQ(list().find("Received by"), std::string::npos);  // /NORECEIVEDBY still counted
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
    // Waits for a file to appear, within the tests' time limit.
    void waitFor(const std::filesystem::path& file) {
        ASSERT_TRUE(waitForFile(file)) << file << " did not appear in time\n" << capture();
    }
    // With `writePid`, the program's process id is left in .pid first. A
    // tracer (strace and its options) runs the program under it.
    void start(bool writePid = false, const std::string& tracer = "") {
        const std::string program =
            tracer +
            (writePid ? "sh -c " + shellQuote("echo $$ > .pid.tmp && mv .pid.tmp .pid && exec \"$0\"") + " " : "") +
            shellQuote(ticprocPath().string());
        const std::string command = "cd " + shellQuote(scratch().path().string()) + " && KORVELD_DRIVES=" +
                                    shellQuote("C=" + scratch().path().string()) + " " + program +
                                    "; echo $? > .exit.tmp; mv .exit.tmp .exit";
        pane_ = std::make_unique<TmuxPane>("TERM=xterm-256color sh -c " + shellQuote(command + "; sleep 60"));
        ASSERT_TRUE(pane_->started());
    }
    std::unique_ptr<TmuxPane> pane_;
};

// The terminal type is outside text too: a TERM that cannot be used is
// named in the message with its control bytes escaped, and the run does
// its work without a screen. (The curses library keeps a block of its own
// when it refuses a terminal type; the sanitizer build is told not to count
// it as ours.)
TEST_F(TmuxTest, UnusableTerminalTypeIsNamedEscapedAndTheRunGoesOn) {
    writeTic("T0.TIC", crlfLines({"Area TERM", "File f0.zip"}));
    writeInbound("F0.ZIP", "file 0");
    const std::string command = "cd " + shellQuote(scratch().path().string()) + " && ASAN_OPTIONS=detect_leaks=0 KORVELD_DRIVES=" +
                                shellQuote("C=" + scratch().path().string()) + " TERM=\"$(printf 'x\\033]0;PWNED\\007')\" " +
                                shellQuote(ticprocPath().string()) + " 2> .err; echo $? > .exit.tmp; mv .exit.tmp .exit";
    pane_ = std::make_unique<TmuxPane>("TERM=xterm-256color sh -c " + shellQuote(command + "; sleep 60"));
    ASSERT_TRUE(pane_->started());
    waitFor(scratch() / ".exit");
    EXPECT_EQ(readFile(scratch() / ".exit"), "0\n");
    EXPECT_EQ(readFile(scratch() / ".err"), "ticproc: cannot use the terminal type 'x\\x1B]0;PWNED\\x07'\n");
    EXPECT_TRUE(placed("F0.ZIP"));
}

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

bool straceAvailable() { return runCommand("strace -V >/dev/null 2>&1").status == 0; }

// The screen is watched while the run goes on, its pane read again and
// again; a frame is a reading that the next one, 5 ms later, repeats (a
// refresh of the screen goes out in several writes, and a reading between
// them would mix two screens in one row). Every frame that
// shows progress must show the TIC lines in the activity window (rows 7 to
// 15, columns 9 to 70), and over the run the names must scroll by: the
// bounded refresh must not always fall on the progress update, with the
// main panel in front and the activity window never seen. During
// the watching, the terminal grows to 100x40: the run lays its screen out
// again, the status line and the notice on the new last rows. The terminal
// grows after the first frame, so that most of the run is left to show the
// new layout even on a slow, busy machine.
TEST_F(TmuxTest, ActivityWindowShowsTheTicLinesFrameByFrameDuringARun) {
    if (!straceAvailable()) GTEST_SKIP() << "strace is not installed";
    // A run that lasts many frames however fast the disk and however busy
    // the machine: strace holds each TIC file's lock back 3 ms, so the run
    // takes three seconds at the least, the screen standing still between.
    constexpr int kFiles = 1000;
    for (int i = 1; i <= kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "T%04d", i);
        writeTic(std::string(name) + ".TIC", crlfLines({"Area WATCHED", "File " + std::string(name) + ".ZIP",
                                                        "Desc watched in a terminal"}));
        writeInbound(std::string(name) + ".ZIP", std::string(20000, 'w'));
    }
    start(false, "strace -f -o /dev/null -e trace=flock -e inject=flock:delay_exit=3000 ");

    struct Frame {
        long processed = -1;
        std::vector<std::string> activity;
        std::vector<std::string> rows;
        bool resized = false;  // taken after the terminal grew
    };
    std::vector<Frame> frames;
    bool resized = false;
    const Deadline deadline;
    while (!std::filesystem::exists(scratch() / ".exit") && !deadline.passed()) {
        if (!resized && frames.size() == 1) {
            pane_->resize(100, 40);
            resized = true;
        }
        const std::vector<std::string> first = pane_->screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::vector<std::string> rows = pane_->screen();
        if (rows != first) continue;  // a refresh on its way
        Frame frame;
        frame.rows = rows;
        frame.resized = resized;
        for (const std::string& row : rows) {
            const std::size_t at = row.find("[ Processed ");
            if (at != std::string::npos) frame.processed = std::atol(row.c_str() + at + 12);
        }
        for (int r = 7; r <= 15 && r < static_cast<int>(rows.size()); ++r)
            frame.activity.push_back(textAt(rows, r, 9, 62));
        if (frame.processed > 0 && frame.processed < kFiles) frames.push_back(frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    waitFor(scratch() / ".exit");
    EXPECT_EQ(readFile(scratch() / ".exit"), "0\n");
    ASSERT_GE(frames.size(), 3u) << "the run ended before it could be watched";

    std::set<std::string> names;
    for (const Frame& frame : frames) {
        // Each TIC line names its file; only the newest may still wait for
        // it while its TIC file is read.
        std::vector<std::string> lines;
        for (const std::string& line : frame.activity)
            if (line.compare(0, 1, "T") == 0 && line.compare(5, 4, ".TIC") == 0) lines.push_back(line);
        const bool shown = !lines.empty();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            names.insert(lines[i].substr(0, 9));
            if (i + 1 < lines.size()) {
                EXPECT_NE(lines[i].find("-> " + lines[i].substr(0, 5) + ".ZIP"), std::string::npos) << lines[i];
            }
        }
        std::string panel;
        for (const std::string& line : frame.activity) panel += line + "\n";
        EXPECT_TRUE(shown) << "at " << frame.processed << " of " << kFiles << " the activity window shows\n"
                           << panel;
    }
    // The names scroll by: more of them were seen than one window holds.
    EXPECT_GT(names.size(), 9u);

    // The last frame shows the screen laid out at 100x40: the desktop's
    // shade to column 79 and row 37, the status line on rows 38 and 39 with
    // the notice, the main panel where it was.
    const Frame& last = frames.back();
    ASSERT_TRUE(last.resized) << "no frame after the resize";
    std::string seen;
    for (const Frame& frame : frames)
        seen += std::to_string(frame.processed) + (frame.resized ? "r" : "") +
                (frame.rows.size() > 39 && frame.rows[39].find("Korveld") != std::string::npos ? "L " : " ");
    SCOPED_TRACE("frames: " + seen);
    ASSERT_EQ(last.rows.size(), 40u);
    EXPECT_EQ(textAt(last.rows, 37, 0, 1), "\u2591") << last.rows[37];
    EXPECT_EQ(textAt(last.rows, 37, 80, 20), std::string(20, ' ')) << last.rows[37];
    EXPECT_EQ(textAt(last.rows, 38, 0, 80), std::string(80, ' ')) << last.rows[38];
    EXPECT_NE(last.rows[39].find("Korveld 1.0"), std::string::npos) << last.rows[39];
    EXPECT_EQ(textAt(last.rows, 6, 8, 1), "\u2554") << last.rows[6];
    EXPECT_EQ(textAt(last.rows, 21, 71, 1), "\u255D") << last.rows[21];
}

// The screen shows what is at work, frame by frame. 31 TIC files in a
// 132x30 terminal: the first 30 name small files checked by their CRC (so
// read through the run's buffer), each slowed by strace to 5 ms, a sixth of
// the bounded refresh's interval; the last names a large file, copied in
// the kernel, each of its calls slowed to 50 ms (two or three seconds in all). Every TIC file is seen in
// some frame, the last one within 0.1 s of its start (strace's first call
// on its TIC file) and in every frame from then to the end of the run.
// When its name first shows, the terminal grows to 132x43: the run lays the
// screen out within the copy (it goes in pieces of 1 MiB), not after it,
// and once it has, no frame shows rows 30 to 41 blank again.
TEST_F(TmuxTest, ALargeFileLastIsOnTheScreenFromItsStartAndEveryTicFileIsSeen) {
    if (!straceAvailable()) GTEST_SKIP() << "strace is not installed";
    constexpr int kFiles = 31;
    const std::string small(20000, 'w');
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", processor::crc32Of(0, small.data(), small.size()));
    std::string watched;  // strace's -P options
    for (int i = 1; i <= kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "T%04d", i);
        const std::string file = "File " + std::string(name) + ".ZIP", check = "Crc " + std::string(crc);
        writeTic(std::string(name) + ".TIC", i == kFiles ? crlfLines({"Area WATCHED", file, "Desc watched"})
                                                         : crlfLines({"Area WATCHED", file, "Desc watched", check}));
        writeInbound(std::string(name) + ".ZIP", i == kFiles ? std::string(48u << 20, 'b') : small);
        watched += " -P " + shellQuote((scratch().path() / "INBOUND" / (std::string(name) + ".ZIP")).string());
    }
    watched += " -P " + shellQuote((scratch().path() / "TIC" / "T0031.TIC").string());
    const std::string command = "cd " + shellQuote(scratch().path().string()) +
                                " && KORVELD_DRIVES=" + shellQuote("C=" + scratch().path().string()) +
                                " strace -f -y -ttt -o .trace" + watched +
                                " -e inject=read:delay_exit=5000 -e inject=copy_file_range:delay_exit=50000 " +
                                shellQuote(ticprocPath().string()) + "; echo $? > .exit.tmp; mv .exit.tmp .exit";
    pane_ = std::make_unique<TmuxPane>("TERM=xterm-256color sh -c " + shellQuote(command + "; sleep 60"), 132, 30);
    ASSERT_TRUE(pane_->started());

    using Clock = std::chrono::system_clock;
    struct Frame {
        double at = 0;  // seconds since the epoch, when its reading ended
        std::vector<std::string> rows;
        bool grown = false;
    };
    const auto seconds = [](Clock::time_point t) {
        return std::chrono::duration<double>(t.time_since_epoch()).count();
    };
    std::vector<Frame> frames;
    double grewAt = 0;
    const Deadline deadline;
    while (!std::filesystem::exists(scratch() / ".exit") && !deadline.passed()) {
        Frame frame;
        frame.rows = pane_->screen();
        frame.at = seconds(Clock::now());
        frame.grown = grewAt > 0;
        const bool last = std::any_of(frame.rows.begin(), frame.rows.end(),
                                      [](const std::string& r) { return r.find("T0031.TIC") != std::string::npos; });
        if (last && grewAt == 0) {
            pane_->resize(132, 43);
            grewAt = seconds(Clock::now());
        }
        frames.push_back(std::move(frame));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    waitFor(scratch() / ".exit");
    EXPECT_EQ(readFile(scratch() / ".exit"), "0\n");
    EXPECT_TRUE(placed("T0031.ZIP"));

    // The start of the last TIC file (strace's first line on it) and the
    // last call of its file's copy.
    double started = 0, lastPiece = 0;
    {
        std::istringstream trace(readFile(scratch() / ".trace"));
        std::string line;
        while (std::getline(trace, line)) {
            std::istringstream words(line);
            std::string pid;
            double at = 0;
            words >> pid >> at;
            if (started == 0 && line.find("T0031.TIC") != std::string::npos) started = at;
            if (line.find("copy_file_range(") != std::string::npos && line.find("T0031.ZIP") != std::string::npos)
                lastPiece = at;
        }
    }
    ASSERT_GT(started, 0) << "strace did not see the last TIC file";

    std::set<std::string> seen;
    double firstLast = 0;
    bool stale = false;  // a frame of the run after the last file's start without its name
    std::string staleFrame;
    const auto rowsText = [](const std::vector<std::string>& rows) {
        std::string text;
        for (const std::string& row : rows) text += row + "\n";
        return text;
    };
    bool blankAfterLayout = false, laidOut = false;
    double laidOutAt = 0;
    for (const Frame& frame : frames) {
        const bool screenUp = std::any_of(frame.rows.begin(), frame.rows.end(), [](const std::string& r) {
            return r.find("Korveld Processor") != std::string::npos;
        });
        if (!screenUp) continue;
        bool hasLast = false;
        for (int r = 7; r <= 15 && r < static_cast<int>(frame.rows.size()); ++r) {
            const std::string line = textAt(frame.rows, r, 9, 9);
            if (line.size() == 9 && line[0] == 'T' && line.compare(5, 4, ".TIC") == 0) seen.insert(line);
            if (line == "T0031.TIC") hasLast = true;
        }
        if (hasLast && firstLast == 0) firstLast = frame.at;
        // (While the terminal grows and before the run lays out again, the
        // terminal shows what it makes of the old screen.)
        const bool growing = frame.grown && !laidOut;
        if (!hasLast && firstLast > 0 && !stale && !growing) {
            stale = true;
            staleFrame = (frame.grown ? "after the terminal grew:\n" : "") + rowsText(frame.rows);
        }
        if (frame.grown && !laidOut && frame.rows.size() == 43 &&
            frame.rows[42].find("Korveld 1.0") != std::string::npos) {
            laidOut = true;
            laidOutAt = frame.at;
        }
        if (laidOut) {
            for (int r = 29; r <= 40; ++r)
                if (textAt(frame.rows, r, 0, 1) != "\u2591") blankAfterLayout = true;
        }
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kFiles)) << "TIC files seen in frames: " << seen.size();
    ASSERT_GT(firstLast, 0) << "the last TIC file was never on the screen";
    EXPECT_LE(firstLast - started, 0.1) << "its name came " << firstLast - started << " s after its start";
    EXPECT_FALSE(stale) << "a frame after its start showed an older state:\n" << staleFrame;
    ASSERT_GT(grewAt, 0) << "the copy ended before the terminal could grow";
    ASSERT_TRUE(laidOut) << "the screen was never laid out at 132x43";
    EXPECT_LT(laidOutAt, lastPiece) << "laid out " << laidOutAt - grewAt << " s after the terminal grew, "
                                    << laidOutAt - lastPiece << " s after the copy's last call";
    EXPECT_FALSE(blankAfterLayout) << "rows 30 to 41 stood blank after the layout";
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

// A translated base bound to ticproc with msgbind used to stay unseen
// behind the compiled-in one: a copy of ticproc with a base whose notice
// line is changed shows that line on its status line; stripped, it shows
// its own again.
TEST_F(TmuxTest, ABaseBoundWithMsgbindIsShownBeforeTheBuiltInOne) {
    std::string source = readFile(KORVELD_MESSAGE_SOURCE);
    const std::size_t notice = source.find("\n@0x9FFF");
    ASSERT_NE(notice, std::string::npos);
    const std::size_t text = source.find('\n', notice + 1) + 1, end = source.find('\n', text);
    const std::string builtInNotice = source.substr(text, end - text);
    const std::string boundNotice = "Korveld 1.0 - bound with msgbind";
    source.replace(text, end - text, boundNotice);
    const std::filesystem::path work = scratch() / ".bind";
    std::filesystem::create_directories(work);
    std::ofstream(work / "changed.msgs", std::ios::binary) << source;
    const std::filesystem::path program = work / "ticproc";
    std::filesystem::copy_file(ticprocPath(), program);
    const std::string bind = shellQuote(KORVELD_MSGC) + " " + shellQuote((work / "changed.msgs").string()) + " " +
                             shellQuote((work / "CHANGED.HLP").string()) + " && " + shellQuote(KORVELD_MSGBIND) + " " +
                             shellQuote(program.string()) + " " + shellQuote((work / "CHANGED.HLP").string());
    ASSERT_EQ(runCommand(bind + " >/dev/null 2>&1").status, 0) << bind;

    // The list cannot be opened: the error box holds the screen until a key.
    config::setField(configuration().newFilesList, "C:\\NODIR\\NEWFILES.TXT");
    writeConfig();
    writeTic("TEST0001.TIC", crlfLines({"File test.zip"}));
    for (const std::string& shown : {boundNotice, builtInNotice}) {
        SCOPED_TRACE(shown);
        std::filesystem::remove(scratch() / ".exit");
        const std::string command = "cd " + shellQuote(scratch().path().string()) +
                                    " && KORVELD_DRIVES=" + shellQuote("C=" + scratch().path().string()) + " " +
                                    shellQuote(program.string()) + "; echo $? > .exit.tmp; mv .exit.tmp .exit";
        pane_ = std::make_unique<TmuxPane>("TERM=xterm-256color sh -c " + shellQuote(command + "; sleep 60"));
        ASSERT_TRUE(pane_->started());
        ASSERT_TRUE(pane_->waitFor("Unable to open")) << capture();
        const std::vector<std::string> rows = pane_->screen();
        ASSERT_GE(rows.size(), 25u);
        EXPECT_NE(rows[24].find(shown), std::string::npos) << rows[24];
        pane_->keys("Enter");
        waitFor(scratch() / ".exit");
        // Stripped, the bound base is gone and the compiled-in one shows.
        ASSERT_EQ(runCommand("strip " + shellQuote(program.string()) + " 2>&1").status, 0);
    }
}

// ticproc takes no mouse input, so it never asks the terminal to report the
// mouse (which would stop the user selecting text): what it sends to the
// terminal, kept by script(1), holds no mouse mode, under any TERM.
TEST_F(TmuxTest, NoMouseReportingIsAskedFor) {
    writeTic("T0.TIC", crlfLines({"Area TERM", "File f0.zip", "Desc in a terminal"}));
    writeInbound("F0.ZIP", "file 0");
    for (const char* term : {"xterm-256color", "screen", "linux"}) {
        const std::filesystem::path log = scratch() / ".sent";
        const std::string command = "cd " + shellQuote(scratch().path().string()) + " && KORVELD_DRIVES=" +
                                    shellQuote("C=" + scratch().path().string()) + " TERM=" + term +
                                    " script -q -e -c " + shellQuote(ticprocPath().string()) + " .sent" +
                                    "; echo $? > .exit.tmp; mv .exit.tmp .exit";
        std::filesystem::remove(scratch() / ".exit");
        pane_ = std::make_unique<TmuxPane>("sh -c " + shellQuote(command + "; sleep 60"));
        ASSERT_TRUE(pane_->started());
        waitFor(scratch() / ".exit");
        EXPECT_EQ(readFile(scratch() / ".exit"), "0\n") << term;
        const std::string sent = readFile(log);
        EXPECT_NE(sent.find("Korveld Processor"), std::string::npos) << term;  // it did draw
        // Any private mode 1000 to 1006 set ("ESC [ ? 1006 ; 1000 h" and the like).
        bool mouseOn = false;
        for (std::size_t at = sent.find("\x1b[?100"); at != std::string::npos; at = sent.find("\x1b[?100", at + 1)) {
            const std::size_t end = sent.find_first_not_of("0123456789;", at + 3);
            mouseOn = mouseOn || (end != std::string::npos && sent[end] == 'h');
        }
        EXPECT_FALSE(mouseOn) << term;
    }
}

}  // namespace
}  // namespace korveld::test
