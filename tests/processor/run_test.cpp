// Whole runs of the processor in this process: the options, the counting and
// walking of the TIC files, the exit codes, and the screen on the kit's test
// backend, cell by cell, during and after the run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "config/archive_kind.h"
#include "dos/host.h"
#include "failing_allocation.h"
#include "processor/options.h"
#include "processor/run_state.h"
#include "processor/screen.h"
#include "processor_fixture.h"
#include "support/environment.h"
#include "support/search_order.h"
#include "ui/kit.h"

namespace korveld::test {
namespace {

struct OptionCase {
    std::vector<const char*> arguments;
    bool closingLine;
    bool uploadedBy;
    int swapType;
};

TEST(ProcessorOptions, EachArgumentTestedInOrder) {
    const OptionCase cases[] = {
        {{}, true, false, 0},
        {{"/noreceivedby"}, false, false, 0},
        {{"/NoReceivedBy"}, false, false, 0},
        {{"/NORECEIVEDBYX"}, true, false, 0},
        {{"/useuploadedby"}, true, true, 0},
        {{"/USEUPLOADEDBY", "/NORECEIVEDBY"}, false, true, 0},
        {{"/swaptype:E"}, true, false, 1},
        {{"/SWAPTYPE:e"}, true, false, 0},
        {{"/SWAPTYPE:"}, true, false, 0},
        {{"/SWAPTYPE:XMS"}, true, false, 2},
        {{"/SWAPTYPE:D"}, true, false, 3},
        {{"/SWAPTYPE:X", "/SWAPTYPE:A"}, true, false, 0},
        {{"/SWAPTYPE:D", "/SWAPTYPE:q"}, true, false, 3},
        {{"/SWAPTYP:D", "NORECEIVEDBY", "-useuploadedby", ""}, true, false, 0},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const char* a : c.arguments) shown += std::string(a) + " ";
        SCOPED_TRACE(shown);
        processor::RunOptions options;
        std::vector<const char*> argv{"ticproc"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        processor::readOptions(options, static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(options.closingLineEnabled, c.closingLine);
        EXPECT_EQ(options.uploadedByWording, c.uploadedBy);
        EXPECT_EQ(options.swapType, c.swapType);
    }
}

class RunTest : public ProcessorTest {};

TEST_F(RunTest, NoTicFilesNoListCreated) {
    writeTic("README.TXT", "not a TIC file");
    std::filesystem::create_directories(scratch() / "TIC" / "DIR.TIC");
    ASSERT_EQ(run(), 0);
    EXPECT_FALSE(listThere());
    EXPECT_EQ(lastRun().counts.total, 0);
}

TEST_F(RunTest, ExitCodeOneWhenTheListCannotBeOpened) {
    config::setField(configuration().newFilesList, "C:\\NODIR\\NEWFILES.TXT");
    writeConfig();
    writeTic("TEST0001.TIC", crlfLines({"Area NODEDIFF", "File test.zip"}));
    writeInbound("TEST.ZIP", "bytes");
    ui::TestBackend* backend = nullptr;
    EXPECT_EQ(run({}, &backend), 1);
    EXPECT_TRUE(ticThere("TEST0001.TIC"));
    EXPECT_TRUE(inboundThere("TEST.ZIP"));
    EXPECT_EQ(namesIn("FILES"), std::vector<std::string>{});
}

TEST_F(RunTest, ListThatIsADirectoryCannotBeOpened) {
    std::filesystem::create_directories(scratch() / "NEWFILES.TXT");
    writeTic("TEST0001.TIC", crlfLines({"File test.zip"}));
    EXPECT_EQ(run(), 1);
}

// TIC files that arrive while the run reads the directory may be taken up
// too (the search reads the directory a batch at a time, and more than one
// batch is left when they come): the progress line's total grows with them,
// and never shows fewer than those processed.
TEST_F(RunTest, TicFilesArrivingDuringTheRunNeverOutrunTheTotal) {
    constexpr int kAtStart = 2500;  // three batches of the directory's reading
    for (int i = 0; i < kAtStart; ++i)
        writeTic("T" + std::to_string(10000 + i) + ".TIC", crlfLines({"Area ONE", "File GONE.ZIP"}));
    int calls = 0;
    processor::RunHooks hooks;
    hooks.afterEachTic = [&] {
        ++calls;
        const processor::RunCounts& counts = lastRun().counts;
        EXPECT_LE(counts.processed, counts.total);
        const std::string shown =
            "[ Processed " + std::to_string(counts.processed) + " of " + std::to_string(counts.total) + " ]";
        EXPECT_EQ(ui::rowBytes(ui::kitScreen(), 16, 14, static_cast<int>(shown.size())), shown);
        if (calls > 200) return;
        const std::string name = "N" + std::to_string(calls);
        writeTic(name + ".TIC", crlfLines({"Area ONE", "File " + name + ".ZIP"}));
        writeInbound(name + ".ZIP", name);
    };
    ASSERT_EQ(run({}, nullptr, hooks), 0);
    const processor::RunCounts& counts = lastRun().counts;
    EXPECT_GT(counts.total, kAtStart);  // some of the new ones were taken up
    EXPECT_EQ(counts.processed, counts.total);
    EXPECT_EQ(counts.of(processor::TicOutcomeKind::Placed), counts.total - kAtStart);
}

TEST_F(RunTest, AnUnopenableTicFileIsStillCounted) {
    writeTic("A.TIC", crlfLines({"Area ONE", "File a.zip", "Desc first"}));
    writeTic("B.TIC", crlfLines({"Area TWO", "File b.zip", "Desc second"}));
    writeTic("C.TIC", crlfLines({"Area THREE", "File c.zip", "Desc third"}));
    writeInbound("A.ZIP", "a");
    writeInbound("B.ZIP", "b");
    writeInbound("C.ZIP", "c");
    // The last one the search gives goes once the first is done: the search
    // read it already (the three lie in one batch), and its open now fails.
    const std::vector<std::string> order = searchOrder("C:\\TIC\\*.TIC");
    ASSERT_EQ(order.size(), 3u);
    const std::string gone = order.back().substr(0, 1) + ".ZIP";
    std::vector<std::string> progress;
    processor::RunHooks hooks;
    hooks.afterEachTic = [&] {
        progress.push_back(ui::rowBytes(ui::kitScreen(), 16, 14, 20));
        if (progress.size() == 1) std::filesystem::remove(scratch() / "TIC" / order.back());
    };
    ASSERT_EQ(run({}, nullptr, hooks), 0);
    EXPECT_EQ(progress, (std::vector<std::string>{"[ Processed 1 of 3 ]", "[ Processed 2 of 3 ]",
                                                  "[ Processed 3 of 3 ]"}));
    EXPECT_TRUE(inboundThere(gone));
    EXPECT_FALSE(placed(gone));
    for (const std::string& tic : {order[0], order[1]}) EXPECT_TRUE(placed(tic.substr(0, 1) + ".ZIP")) << tic;
}

// A TIC file that the search found, replaced before its open by a pipe or
// by a link: the open neither waits for a writer (which held the run, and
// the TIC directory's lock, for ever) nor follows the link. A watchdog plays
// the writer after a few seconds, so a hang fails the test instead of
// stopping it.
TEST_F(RunTest, TicFilesSwappedAfterTheSearchAreNeitherWaitedForNorFollowed) {
    namespace fs = std::filesystem;
    for (const char* name : {"A", "B", "C", "D"}) {
        writeTic(std::string(name) + ".TIC", crlfLines({"Area ONE", std::string("File ") + name + ".ZIP"}));
        writeInbound(std::string(name) + ".ZIP", name);
    }
    scratch().write("ELSEWHERE/C.TIC", crlfLines({"Area ONE", "File C.ZIP"}));
    const fs::path pipe = scratch() / "TIC" / "B.TIC";
    std::atomic<bool> done{false}, hung{false};
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() < deadline) continue;
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                hung = true;
                ::close(writer);
            }
        }
    });
    processor::RunHooks hooks;
    hooks.afterEachTic = [&] {
        if (lastRun().counts.processed != 1) return;
        fs::remove(pipe);
        ::mkfifo(pipe.c_str(), 0644);
        fs::remove(scratch() / "TIC" / "C.TIC");
        fs::create_symlink(scratch() / "ELSEWHERE" / "C.TIC", scratch() / "TIC" / "C.TIC");
    };
    const int code = run({}, nullptr, hooks);
    done = true;
    watchdog.join();
    EXPECT_FALSE(hung) << "the open of a pipe waited for a writer";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(placed("A.ZIP"));
    EXPECT_TRUE(placed("D.ZIP"));
    EXPECT_FALSE(placed("B.ZIP"));
    EXPECT_FALSE(placed("C.ZIP")) << "the link was followed";
    EXPECT_TRUE(inboundThere("C.ZIP"));
    EXPECT_TRUE(scratch().exists("ELSEWHERE/C.TIC"));
    EXPECT_EQ(lastRun().counts.processed, 4);
}

// Outside bytes reached standard error raw: a TIC directory field holding
// ESC ] 0 ; PWNED BEL in "Another ticproc run is at work on (...)".
TEST_F(RunTest, AnotherRunsMessageShowsTheTicDirectoryEscaped) {
    config::setField(configuration().ticDirectory, "C:\\TIC\x1b]0;PWNED\x07\\");
    writeConfig();
    const std::filesystem::path directory = scratch() / "TIC\x1b]0;PWNED\x07";
    std::filesystem::create_directories(directory);
    const int held = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);  // another run at work there
    processor::RunHooks hooks;
    variant().ticDirectoryWaitSeconds = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({}, nullptr, hooks), processor::kExitAnotherRunAtWork);
    const std::string printed = testing::internal::GetCapturedStderr();
    ::close(held);
    EXPECT_EQ(printed, "ticproc: another ticproc run is at work on the TIC directory C:\\TIC\\x1B]0;PWNED\\x07\\ (" +
                           scratch().path().string() +
                           "/TIC\\x1B]0;PWNED\\x07): this run waited 0 seconds for it and leaves everything to it\n");
}

// An empty received file is placed and listed like any other, with size 0.
TEST_F(RunTest, AnEmptyReceivedFileIsListedWithSizeZero) {
    writeTic("TEST0001.TIC", crlfLines({"Area NODEDIFF", "File empty.zip", "Desc An empty file"}));
    writeInbound("EMPTY.ZIP", "");
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(placed("EMPTY.ZIP"));
    EXPECT_EQ(placedBytes("EMPTY.ZIP"), "");
    const std::string list = this->list();
    EXPECT_EQ(list.rfind("EMPTY.ZIP" + std::string(11, ' ') + "0  03-07-95  An empty file\r\n", 0), 0u) << list;
}

// A second run waits for the first to leave the TIC directory: it does its
// work once the lock is free, or, when the wait passes, says so and leaves
// every file for the next run. (The wait is 30 s in ticproc; here a shorter
// one.)
TEST_F(RunTest, ASecondRunWaitsForTheFirstThenWorksOrGivesUp) {
    writeTic("TEST0001.TIC", crlfLines({"Area NODEDIFF", "File test.zip"}));
    writeInbound("TEST.ZIP", "bytes");
    const std::filesystem::path directory = scratch() / "TIC";
    processor::RunHooks hooks;
    {
        const int held = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);  // the first run at work
        variant().ticDirectoryWaitSeconds = 1;
        const auto start = std::chrono::steady_clock::now();
        testing::internal::CaptureStderr();
        EXPECT_EQ(run({}, nullptr, hooks), processor::kExitAnotherRunAtWork);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        ::close(held);
        EXPECT_EQ(printed, "ticproc: another ticproc run is at work on the TIC directory C:\\TIC\\ (" +
                               (scratch() / "TIC").string() +
                               "): this run waited 1 second for it and leaves everything to it\n");
        EXPECT_TRUE(ticThere("TEST0001.TIC"));
        EXPECT_TRUE(inboundThere("TEST.ZIP"));
        EXPECT_FALSE(placed("TEST.ZIP"));
    }
    {
        const int held = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        std::thread first([held] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::close(held);  // the first run ends
        });
        variant().ticDirectoryWaitSeconds = 30;
        testing::internal::CaptureStderr();
        EXPECT_EQ(run({}, nullptr, hooks), 0);
        const std::string printed = testing::internal::GetCapturedStderr();
        first.join();
        EXPECT_EQ(printed, "");
        EXPECT_TRUE(placed("TEST.ZIP"));
        EXPECT_FALSE(ticThere("TEST0001.TIC"));
    }
}

// Out of memory ended the run with exit code 0. A failed allocation calls
// the new handler, as operator new does: whether a step catches the failure
// (and leaves its file for the next run) or it ends the run, the exit code
// is kExitOutOfMemory, and what was placed stays.
TEST_F(RunTest, OutOfMemoryEndsTheRunWithItsOwnExitCode) {
    for (const bool caught : {true, false}) {
        SCOPED_TRACE(caught ? "caught by a step" : "ends the run");
        writeTic("A.TIC", crlfLines({"Area ONE", "File a.zip"}));
        writeTic("B.TIC", crlfLines({"Area ONE", "File b.zip"}));
        writeInbound("A.ZIP", "a");
        writeInbound("B.ZIP", "b");
        std::filesystem::remove(scratch() / "FILES" / "A.ZIP");
        std::filesystem::remove(scratch() / "FILES" / "B.ZIP");
        processor::RunHooks hooks;
        hooks.afterEachTic = [this, caught] {
            if (lastRun().counts.processed != 1) return;
            try {
                std::get_new_handler()();  // what a failed allocation does
            } catch (const std::bad_alloc&) {
                if (!caught) throw;
            }
        };
        testing::internal::CaptureStderr();
        EXPECT_EQ(run({}, nullptr, hooks), processor::kExitOutOfMemory);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "ticproc: out of memory: the files not placed are left for the next run\n");
        EXPECT_TRUE(placed("A.ZIP"));
        EXPECT_EQ(placed("B.ZIP"), caught);
    }
}

// Memory that runs out in the middle of a TIC file's steps gives up that
// TIC file alone: it and its received file stay for the next run, no copy
// of it is left behind, and the run goes on with the next TIC file; it ends
// saying once that files were left, with its own exit code.
TEST_F(RunTest, MemoryThatRunsOutInATicFileGivesUpThatFileAlone) {
    for (const char* name : {"A", "B", "C"}) {
        writeTic(std::string(name) + ".TIC", crlfLines({"Area ONE", std::string("File ") + name + ".zip"}));
        writeInbound(std::string(name) + ".ZIP", name);
    }
    // The second TIC file the search gives is the one given up.
    const std::vector<std::string> order = searchOrder("C:\\TIC\\*.TIC");
    ASSERT_EQ(order.size(), 3u);
    const std::string first = order[0].substr(0, 1), second = order[1].substr(0, 1), third = order[2].substr(0, 1);
    processor::RunHooks hooks;
    hooks.afterEachTic = [this] {
        if (lastRun().counts.processed == 1) failNextAllocation();
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({}, nullptr, hooks), processor::kExitOutOfMemory);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ticproc: out of memory: the files not placed are left for the next run\n");
    EXPECT_TRUE(allocationFailedAsArmed());
    EXPECT_TRUE(placed(first + ".ZIP"));
    EXPECT_FALSE(placed(second + ".ZIP"));
    EXPECT_TRUE(placed(third + ".ZIP"));
    EXPECT_TRUE(inboundThere(second + ".ZIP"));
    EXPECT_TRUE(scratch().exists("TIC/" + second + ".TIC"));
    EXPECT_FALSE(scratch().exists("TIC/" + first + ".TIC"));
    std::vector<std::string> placedNames{first + ".ZIP", third + ".ZIP"};
    std::sort(placedNames.begin(), placedNames.end());
    EXPECT_EQ(namesIn("FILES"), placedNames);
}

// Each TIC file ends with one outcome, kept by the run for whatever reports
// on it: what became of the file, where it went, and why when it was not
// placed.
TEST_F(RunTest, EachTicFileHasOneOutcome) {
    writeTic("A.TIC", crlfLines({"Area ONE", "File a.zip"}));
    writeTic("B.TIC", crlfLines({"Area ONE", "File b.zip"}));
    writeTic("C.TIC", crlfLines({"Area TWO", "File c.zip"}));
    writeTic("D.TIC", crlfLines({"Area TWO", "File d.zip", "Crc 00000000"}));
    writeInbound("A.ZIP", "a");
    writeInbound("B.ZIP", "b");
    scratch().write("FILES/B.ZIP", "an older b");
    writeInbound("D.ZIP", "d");
    const std::vector<std::string> order = searchOrder("C:\\TIC\\*.TIC");
    ASSERT_EQ(run({"/CHECKCRC"}), 0);
    using Kind = processor::TicOutcomeKind;
    struct Expected {
        Kind kind;
        const char* tic;
        const char* area;
        const char* file;
        const char* reason;  // how it starts
    };
    // Duplicates, missing files and failed checks are final at once, in the
    // order the TIC files are taken up; a copy when its group is settled.
    const Expected atOnce[] = {
        {Kind::Duplicate, "B.TIC", "ONE", "B.ZIP", ""},
        {Kind::Missing, "C.TIC", "TWO", "C.ZIP", ""},
        {Kind::BadCrc, "D.TIC", "TWO", "D.ZIP", "CRC "},
    };
    std::vector<Expected> expected;
    for (const std::string& tic : order)
        for (const Expected& each : atOnce)
            if (tic == each.tic) expected.push_back(each);
    expected.push_back({Kind::Placed, "A.TIC", "ONE", "A.ZIP", ""});
    const processor::Run& done = lastRun();
    ASSERT_EQ(done.outcomes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const processor::TicOutcome& outcome = done.outcomes[i];
        SCOPED_TRACE(outcome.ticName);
        EXPECT_EQ(processor::outcomeWord(outcome.kind), processor::outcomeWord(expected[i].kind));
        EXPECT_EQ(outcome.ticName, expected[i].tic);
        EXPECT_EQ(outcome.area, expected[i].area);
        EXPECT_EQ(outcome.fileName, expected[i].file);
        EXPECT_EQ(outcome.directory, "C:\\FILES\\");
        EXPECT_TRUE(outcome.reason.starts_with(expected[i].reason)) << outcome.reason;
        EXPECT_EQ(done.counts.of(expected[i].kind), 1);
    }
    EXPECT_EQ(done.counts.of(Kind::NotPlaced), 0);
}

// A run as ticproc makes it counts its placed files and duplicates and
// keeps a record only of the others, which its summary names: what it holds
// does not grow with the files it places.
TEST_F(RunTest, ARunOfTheProgramKeepsCountsNotEachOutcome) {
    variant().keepOutcomes = false;
    writeTic("A.TIC", crlfLines({"Area ONE", "File a.zip"}));
    writeTic("B.TIC", crlfLines({"Area ONE", "File b.zip"}));
    writeInbound("A.ZIP", "a");
    ASSERT_EQ(run(), 0);
    ASSERT_EQ(lastRun().outcomes.size(), 1u);
    EXPECT_EQ(lastRun().outcomes.front().ticName, "B.TIC");
    EXPECT_EQ(lastRun().counts.of(processor::TicOutcomeKind::Placed), 1);
    EXPECT_EQ(lastRun().counts.of(processor::TicOutcomeKind::Missing), 1);
    EXPECT_TRUE(placed("A.ZIP"));
}

// A copy that cannot be made is not placed, and says why.
TEST_F(RunTest, AnOutcomeOfNotPlacedSaysWhy) {
    config::setField(configuration().destinationDirectory, "C:\\NODIR\\");
    writeConfig();
    writeTic("A.TIC", crlfLines({"Area ONE", "File a.zip"}));
    writeInbound("A.ZIP", "a");
    testing::internal::CaptureStderr();
    ASSERT_EQ(run(), processor::kExitHostFailure);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(lastRun().outcomes.size(), 1u);
    const processor::TicOutcome& outcome = lastRun().outcomes.front();
    EXPECT_EQ(outcome.kind, processor::TicOutcomeKind::NotPlaced);
    EXPECT_EQ(outcome.directory, "C:\\NODIR\\");
    EXPECT_EQ(outcome.reason, "cannot copy into the destination directory C:\\NODIR\\ (" +
                                  (scratch() / "NODIR").string() +
                                  "): No such file or directory; its files wait for the next run");
}

TEST_F(RunTest, ExistingListIsAppendedNeverCut) {
    scratch().write("NEWFILES.TXT", "kept\r\n");
    writeTic("A.TIC", crlfLines({"File a.zip"}));
    ASSERT_EQ(run(), 0);  // a missing file: nothing to list
    EXPECT_EQ(list(), "kept\r\n");
}

TEST_F(RunTest, ArchiverCommandsTrimmedIntoTheMask) {
    config::setField(configuration().zipCommand, "   ");
    config::setField(configuration().arjCommand, "  ARJ.EXE e %1  ");
    config::setField(configuration().lhaCommand, "");
    writeConfig();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(lastRun().archiveKindMask, config::kArchiveKinds[1].bit | config::kArchiveKinds[3].bit);
    EXPECT_EQ(config::fieldText(lastRun().record.arjCommand), "ARJ.EXE e %1");
}

TEST_F(RunTest, CommandInterpreterFromComspec) {
    {
        const EnvironmentGuard comspec("COMSPEC", "C:\\TICCMD");
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(lastRun().commandInterpreter, "C:\\TICCMD");
    }
    const EnvironmentGuard none("COMSPEC", std::nullopt);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(lastRun().commandInterpreter, "COMMAND.COM");
}

// ---- The screen ---------------------------------------------------------

std::string text(int row, int column, int count) { return ui::rowBytes(ui::kitScreen(), row, column, count); }
ui::Attribute attr(int row, int column) { return ui::kitScreen().at(row, column).attr; }
std::uint8_t ch(int row, int column) { return ui::kitScreen().at(row, column).ch; }

// The parts of the screen that never change during a run.
void expectProcessorScreen() {
    // Desktop: light shade in 0x30 on rows 0..23 (where nothing covers it).
    for (int column : {0, 5, 79}) {
        EXPECT_EQ(ch(0, column), 176);
        EXPECT_EQ(attr(0, column), 0x30);
    }
    // Status line: rows 23 and 24, its first row blank.
    EXPECT_EQ(attr(23, 40), 0x11);
    EXPECT_EQ(ch(23, 40), ' ');
    const std::string notice = processor::noticeLine();
    const int start = (80 - static_cast<int>(notice.size())) / 2;
    EXPECT_EQ(text(24, start, static_cast<int>(notice.size())), notice);
    EXPECT_EQ(attr(24, start), 0x1B);
    EXPECT_EQ(attr(24, 0), 0x11);
    // Title box at rows 1..3, columns 29..49, single border 0x7F, title 0x79.
    EXPECT_EQ(ch(1, 29), 0xDA);
    EXPECT_EQ(ch(1, 49), 0xBF);
    EXPECT_EQ(ch(3, 29), 0xC0);
    EXPECT_EQ(ch(3, 49), 0xD9);
    EXPECT_EQ(attr(1, 29), 0x7F);
    EXPECT_EQ(text(2, 30, 19), " Korveld Processor ");
    EXPECT_EQ(attr(2, 31), 0x79);
    // Its shadow: one row below, two columns right, keeping the shade.
    EXPECT_EQ(attr(4, 31), 0x08);
    EXPECT_EQ(ch(4, 31), 176);
    EXPECT_EQ(attr(2, 50), 0x08);
    EXPECT_EQ(attr(4, 30), 0x30);
    // Nothing of the title box is left where it opened.
    EXPECT_EQ(ch(20, 30), ' ');  // inside the main panel now
    EXPECT_EQ(ch(22, 40), 176);
    // Main panel: double border at rows 6..21, columns 8..71, 0x13.
    EXPECT_EQ(ch(6, 8), 0xC9);
    EXPECT_EQ(ch(6, 71), 0xBB);
    EXPECT_EQ(ch(21, 8), 0xC8);
    EXPECT_EQ(ch(21, 71), 0xBC);
    EXPECT_EQ(ch(10, 8), 0xBA);
    EXPECT_EQ(attr(6, 8), 0x13);
    // The divider on screen row 16, joined to the border.
    EXPECT_EQ(ch(16, 8), 0xCC);
    EXPECT_EQ(ch(16, 71), 0xB9);
    EXPECT_EQ(ch(16, 50), 0xCD);
    EXPECT_EQ(attr(16, 50), 0x13);
    // The lower panel stays empty.
    for (int row = 17; row <= 20; ++row) EXPECT_EQ(text(row, 9, 62), std::string(62, ' '));
    EXPECT_EQ(attr(18, 9), 0x13);
}

TEST_F(RunTest, ScreenDuringAndAfterTheRun) {
    writeTic("TEST0001.TIC", crlfLines({"Area nodediff", "File test.zip", "Desc one"}));
    writeTic("test0002.tic", crlfLines({"Area FSX_INFO", "File absent.zip"}));
    writeInbound("TEST.ZIP", "bytes");
    ui::TestBackend* backend = nullptr;
    int calls = 0;
    processor::RunHooks hooks;
    hooks.afterEachTic = [&] {
        ++calls;
        SCOPED_TRACE(calls);
        expectProcessorScreen();
        EXPECT_EQ(ui::activeWindow(), lastRun().screen.windows().activity);
        const std::string progress = "[ Processed " + std::to_string(calls) + " of 2 ]";
        EXPECT_EQ(text(16, 14, static_cast<int>(progress.size())), progress);
        EXPECT_EQ(attr(16, 14), 0x1F);
        EXPECT_EQ(ch(16, 13), 0xCD);  // the divider before it
        // Activity lines: the TIC name in 15 columns and a blank, then the
        // file and area; the next TIC file starts a new row.
        EXPECT_EQ(text(7, 9, 62), ("TEST0001.TIC    -> TEST.ZIP         Area: NODEDIFF" + std::string(12, ' ')));
        EXPECT_EQ(attr(7, 9), 0x13);
        if (calls == 2)
            EXPECT_EQ(text(8, 9, 52), "TEST0002.TIC    -> ABSENT.ZIP       Area: FSX_INFO  ");
        else
            EXPECT_EQ(text(8, 9, 62), std::string(62, ' '));
        // What the backend shows is the model (after a refresh).
        ui::refreshScreen();
    };
    bool restored = false;
    hooks.afterWindowsClosed = [&] {
        // Every window is closed: the screen the user had is back.
        ui::refreshScreen();
        restored = backend->shown() == ui::Screen(25, 80) && ui::kitScreen() == ui::Screen(25, 80);
    };
    ASSERT_EQ(run({}, &backend, hooks), 0);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(restored);
    EXPECT_FALSE(ui::kitStarted());
}

TEST_F(RunTest, TitleBoxOpensLowAndRisesIntoPlace) {
    writeTic("A.TIC", crlfLines({"File a.zip"}));
    auto owned = std::make_unique<ui::TestBackend>();
    ui::TestBackend* backend = owned.get();
    backend->setEffects(true);
    // The row of the title box's top edge in each frame shown, in order.
    std::vector<int> tops;
    processor::RunHooks hooks;
    hooks.afterEachTic = [&] {
        for (const ui::Screen& frame : backend->frames()) {
            for (int row = 0; row < 25; ++row) {
                if (frame.at(row, 29).ch == 0xDA && frame.at(row, 49).ch == 0xBF) {
                    if (tops.empty() || tops.back() != row) tops.push_back(row);
                    break;
                }
            }
        }
    };
    const char* argv[] = {"ticproc"};
    const dos::Host freshHost;  // nothing known yet of what the test wrote
    ASSERT_EQ(processor::runProcessor(1, argv, std::move(owned), hooks, processor::RunVariant{sampleDate}), 0);
    ASSERT_FALSE(tops.empty());
    EXPECT_EQ(tops.front(), 20);
    EXPECT_EQ(tops.back(), 1);
    for (std::size_t i = 1; i < tops.size(); ++i) EXPECT_LT(tops[i], tops[i - 1]);  // it only rises
}

TEST_F(RunTest, ActivityWindowScrollsAndShowsHostileBytesAsGlyphs) {
    for (int i = 0; i < 12; ++i) writeTic(std::string("T").append(std::to_string(10 + i)).append(".TIC"), crlfLines({"File x\x1B[2J.zip"}));
    const std::vector<std::string> order = searchOrder("C:\\TIC\\*.TIC");
    ASSERT_EQ(order.size(), 12u);
    int calls = 0;
    processor::RunHooks hooks;
    hooks.afterEachTic = [&] {
        if (++calls != 12) return;
        // Nine rows, the last one the cursor's: each TIC file's line with
        // the note of its refused FILE value under it, and the first ones (in
        // the order the search gives) scrolled away. The bytes stand as
        // glyphs in the file line; the note shows them escaped.
        int last = 0;
        for (int row = 7; row <= 15; ++row) {
            EXPECT_NE(text(row, 9, 4), order.front().substr(0, 4)) << row;
            if (text(row, 9, 4) == order.back().substr(0, 4)) last = row;
        }
        ASSERT_GT(last, 0) << "the last TIC file is not in the activity window";
        EXPECT_EQ(text(last, 25, 12), "-> X\x1B[2J.ZIP");
        EXPECT_EQ(text(last + 1, 9, 28), "   FILE value \"X\\x1B[2J.ZIP\"");
        EXPECT_EQ(text(15, 9, 4), "    ");  // the cursor's new row
        expectProcessorScreen();
    };
    ASSERT_EQ(run({}, nullptr, hooks), 0);
    EXPECT_EQ(calls, 12);
}

// A TIC file and a file named with printf's percent signs: both stand on the
// activity line as they are, nothing taken as a format.
TEST_F(RunTest, PercentSignsInNamesStandOnTheActivityLineAsTheyAre) {
    writeTic("A%S%N.TIC", crlfLines({"File %n%s.zip", "Area %s%d"}));
    bool seen = false;
    processor::RunHooks hooks;
    hooks.afterEachTic = [&] {
        seen = true;
        EXPECT_EQ(text(7, 9, 16), "A%S%N.TIC       ");
        EXPECT_EQ(text(7, 25, 11), "-> %N%S.ZIP");
        EXPECT_EQ(text(7, 45, 10), "Area: %S%D");
    };
    ASSERT_EQ(run({}, nullptr, hooks), 0);
    EXPECT_TRUE(seen);
}

// What a run did, once the screen is gone: the counts by outcome in one
// line, and a note for each TIC file whose file was not placed. A refused
// FILE value says why, on standard error too, instead of turning its TIC
// file into .FIL in silence.
TEST_F(RunTest, TheSummaryCountsEachOutcomeAndNotesTheFilesNotPlaced) {
    variant().keepOutcomes = false;  // as the program runs
    configuration().renameTicWhenDuplicate = 1;
    configuration().renameTicWhenMissing = 1;
    writeConfig();
    writeTic("A.TIC", crlfLines({"Area ONE", "File a.zip"}));
    writeInbound("A.ZIP", "a");
    writeTic("B.TIC", crlfLines({"Area ONE", "File b.zip"}));
    writeInbound("B.ZIP", "b");
    scratch().write("FILES/B.ZIP", "already placed");
    writeTic("C.TIC", crlfLines({"Area ONE", "File c.zip"}));
    writeTic("D.TIC", crlfLines({"Area ONE", "File WIN$1.ZIP"}));
    writeTic("E.TIC", crlfLines({"Area ONE", "File e.zip", "Size 3"}));
    writeInbound("E.ZIP", "12345");
    const std::vector<std::string> order = searchOrder("C:\\TIC\\*.TIC");
    processor::RunHooks hooks;
    ui::TestBackend* backend = nullptr;
    hooks.afterEachTic = [&] { backend->setInteractive(false); };  // told on standard error at once
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"/CHECKCRC", "/VERBOSE"}, &backend, hooks), processor::kExitNormal);
    const std::string told = testing::internal::GetCapturedStderr();
    const std::string summary = testing::internal::GetCapturedStdout();
    const std::string refused =
        "FILE value \"WIN$1.ZIP\" refused: it holds '$', which a shell expands; taken as a missing file";
    EXPECT_NE(told.find("ticproc: D.TIC: " + refused + "\n"), std::string::npos) << told;
    // The files not placed, in the order the run took them up.
    const std::map<std::string, std::string> notes = {
        {"C.TIC", "  C.TIC: C.ZIP: missing\n"},
        {"D.TIC", "  D.TIC: WIN$1.ZIP: " + refused + "\n"},
        {"E.TIC", "  E.TIC: E.ZIP: size 5, the TIC file says 3\n"},
    };
    std::string expected =
        "ticproc: 5 TIC files: 1 placed, 1 duplicate (.EXT), 2 missing (.FIL), 1 not placed (bad CRC)\n";
    for (const std::string& tic : order)
        if (notes.count(tic)) expected += notes.at(tic);
    EXPECT_EQ(summary, expected);
    EXPECT_TRUE(ticThere("D.FIL"));

    // Headless without /VERBOSE, a run says nothing on standard output; a
    // run with nothing to do says so where it is asked to speak.
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({}, &backend, hooks), processor::kExitNormal);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"/verbose"}, &backend, hooks), processor::kExitNormal);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ticproc: no TIC files in C:\\TIC\\\n");
}

// A second run draws its screen and says that it waits before it waits:
// the screen never stands blank for the 30 seconds.
TEST_F(RunTest, TheWaitForAnotherRunIsShownBeforeItStarts) {
    writeTic("TEST0001.TIC", crlfLines({"Area NODEDIFF", "File test.zip"}));
    const int held = ::open((scratch() / "TIC").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto owned = std::make_unique<ui::TestBackend>();
    ui::TestBackend* backend = owned.get();
    backend->setEffects(true);  // every frame shown is kept
    bool shown = false;
    processor::RunHooks hooks;
    hooks.afterWindowsClosed = [&] {
        for (const ui::Screen& frame : backend->frames()) {
            std::string row;
            for (int column = 9; column <= 70; ++column) row += static_cast<char>(frame.at(8, column).ch);
            shown |= row.find("Another ticproc run is at work on C:\\TIC\\") != std::string::npos;
        }
    };
    processor::RunVariant waiting{sampleDate};
    waiting.ticDirectoryWaitSeconds = 1;
    const char* argv[] = {"ticproc"};
    const dos::Host freshHost;  // nothing known yet of what the test wrote
    testing::internal::CaptureStderr();
    EXPECT_EQ(processor::runProcessor(1, argv, std::move(owned), hooks, waiting), processor::kExitAnotherRunAtWork);
    testing::internal::GetCapturedStderr();
    ::close(held);
    EXPECT_TRUE(shown) << "no frame showed the wait";
}

}  // namespace
}  // namespace korveld::test
