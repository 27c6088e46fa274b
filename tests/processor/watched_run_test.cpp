// A run of the real ticproc in a real terminal, watched frame by frame while
// it works: 31 TIC files, the last one naming a large file whose copy is
// slowed to seconds (strace delays each piece of the copy in the kernel).
// What a sysop watching it must see: every TIC file in some frame, and the
// large file's name and its growing percentage in the lower panel from the
// start of its copy (within 0.1 s) to its end; afterwards, on the terminal,
// what the run did.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "processor_fixture.h"
#include "support/tmux_pane.h"
#include "support/wait.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

constexpr int kTicFiles = 31;
constexpr long long kLargeSize = 24LL << 20;
// Each call of the copy in the kernel is held this long: the small files
// take it once, the large one once a piece.
constexpr int kDelayMicroseconds = 60000;

double wallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Frame {
    double at = 0;    // wall clock when the capture began
    double done = 0;  // and when it ended: what it shows stood somewhere between
    std::vector<std::string> rows;
};

// The copy calls of the large file in strace's log (-ttt: seconds since the
// epoch at each call's entry, -T: the time the call took).
struct CopyCalls {
    double first = 0;  // entry of the first
    double last = 0;   // return of the last
    int count = 0;
};

CopyCalls largeCopyCalls(const std::string& log, const std::string& name) {
    CopyCalls calls;
    const std::regex line(
        R"(^(?:\d+ +)?(\d+\.\d+) copy_file_range\((\d+)<([^>]*)>.*= (\d+)(?: \(DELAYED\))? <(\d+\.\d+)>)");
    std::size_t at = 0;
    while (at < log.size()) {
        const std::size_t end = std::min(log.find('\n', at), log.size());
        const std::string text = log.substr(at, end - at);
        at = end + 1;
        std::smatch m;
        if (!std::regex_search(text, m, line) || !m[3].str().ends_with("/" + name)) continue;
        const double entry = std::stod(m[1].str());
        if (calls.count == 0) calls.first = entry;
        // The time strace gives a call leaves out the delay it added.
        calls.last = entry + std::stod(m[5].str()) + kDelayMicroseconds / 1e6;
        ++calls.count;
    }
    return calls;
}

// The lower panel (rows 17 to 20, columns 9 to 70) of a frame.
std::string lowerPanel(const Frame& frame) {
    std::string panel;
    for (int row = 17; row <= 20; ++row) panel += textAt(frame.rows, row, 9, 62) + "\n";
    return panel;
}

// The percentage the lower panel shows for `name`, or -1.
int percentShown(const Frame& frame, const std::string& name) {
    const std::string panel = lowerPanel(frame);
    if (panel.find(name) == std::string::npos) return -1;
    static const std::regex percent(R"((\d+)%)");
    std::smatch m;
    return std::regex_search(panel, m, percent) ? std::stoi(m[1].str()) : -1;
}

class WatchedRunTest : public ProcessorTest {
protected:
    void SetUp() override {
        ProcessorTest::SetUp();
        if (IsSkipped()) return;
        if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        if (runCommand("strace -V >/dev/null 2>&1").status != 0) GTEST_SKIP() << "strace is not installed";
    }
};

TEST_F(WatchedRunTest, EveryTicFileAndTheLargeCopysProgressAreSeen) {
    std::vector<std::string> tics;
    for (int i = 1; i <= kTicFiles; ++i) {
        char tic[16], file[16];
        std::snprintf(tic, sizeof tic, "W%03d.TIC", i);
        std::snprintf(file, sizeof file, i == kTicFiles ? "LARGE.BIN" : "W%03d.BIN", i);
        tics.emplace_back(tic);
        writeTic(tic, crlfLines({"Area WATCHED", std::string("File ") + file, "Desc watched in a terminal"}));
        writeInbound(file,
                     i == kTicFiles ? std::string(static_cast<std::size_t>(kLargeSize), 'L') : std::string(3000, 'w'));
    }
    const fs::path log = scratch() / ".strace";
    const std::string traced =
        "strace -qq -f -ttt -T -y -o " + shellQuote(log.string()) +
        " -e trace=copy_file_range -e inject=copy_file_range:delay_exit=" + std::to_string(kDelayMicroseconds) + " " +
        shellQuote(KORVELD_TICPROC);
    const std::string command = "cd " + shellQuote(scratch().path().string()) +
                                " && KORVELD_DRIVES=" + shellQuote("C=" + scratch().path().string()) + " " + traced +
                                "; echo $? > .exit.tmp; mv .exit.tmp .exit";
    TmuxPane pane("TERM=xterm-256color sh -c " + shellQuote(command + "; sleep 60"));
    ASSERT_TRUE(pane.started());

    std::vector<Frame> frames;
    const Deadline deadline;
    while (!fs::exists(scratch() / ".exit") && !deadline.passed()) {
        Frame frame;
        frame.at = wallClock();
        frame.rows = pane.screen();
        frame.done = wallClock();
        frames.push_back(std::move(frame));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(waitForFile(scratch() / ".exit")) << pane.capture();
    EXPECT_EQ(readFile(scratch() / ".exit"), "0\n");
    EXPECT_TRUE(placed("LARGE.BIN"));
    // Once the screen is taken down, the terminal keeps what the run did.
    EXPECT_TRUE(pane.waitFor("ticproc: 31 TIC files: 31 placed")) << pane.capture();

    // Every TIC file in the activity window (rows 7 to 15) of some frame.
    std::set<std::string> seen;
    for (const Frame& frame : frames)
        for (int row = 7; row <= 15; ++row)
            for (const std::string& tic : tics)
                if (textAt(frame.rows, row, 9, 62).starts_with(tic)) seen.insert(tic);
    for (const std::string& tic : tics) EXPECT_TRUE(seen.count(tic)) << tic << " was in no frame";
    if (seen.size() < tics.size() && !frames.empty()) {
        std::string middle;
        for (const std::string& row : frames[frames.size() / 2].rows) middle += row + "\n";
        ADD_FAILURE() << frames.size() << " frames; the middle one:\n" << middle;
    }

    // The large file's copy: its name and a percentage from 0.1 s after its
    // first piece started to the end of its last, never going back, and
    // growing on the way.
    const CopyCalls calls = largeCopyCalls(readFile(log), "LARGE.BIN");
    ASSERT_GE(calls.count, 8) << "the copy went in " << calls.count << " pieces";
    ASSERT_GT(calls.last - calls.first, 1.0) << "the copy was not slowed";
    int last = -1, shownFrames = 0;
    std::set<int> values;
    for (const Frame& frame : frames) {
        if (frame.at < calls.first + 0.1 || frame.done > calls.last) continue;
        const int percent = percentShown(frame, "LARGE.BIN");
        EXPECT_GE(percent, 0) << "at " << frame.at - calls.first << " s into the copy the lower panel shows\n"
                              << lowerPanel(frame);
        if (percent < 0) continue;
        EXPECT_GE(percent, last) << lowerPanel(frame);
        last = percent;
        values.insert(percent);
        ++shownFrames;
    }
    EXPECT_GE(shownFrames, 5);
    EXPECT_GE(values.size(), 4u) << "the percentage did not grow";
}

}  // namespace
}  // namespace korveld::test
