// The screens of ticproc and ticconf as a user sees them: each program runs
// in a real terminal (tmux, TERM=tmux-256color, UTF-8) at 80x24, 80x25,
// 80x50 and 132x43, and each screen it waits on is captured with its colours
// and compared whole, text and attributes, with a golden screen captured
// from the program and reviewed against the places and attributes the
// screens are made with (rows placed by the height H follow it: the status
// line, the notice, the form's bottom border; the rest keeps its place).
// The terminal type is tmux's own: it has no background colour erase, so
// every blank is written with its colours and the capture shows them all.
//
// KORVELD_UPDATE_GOLDEN=1 writes the golden files anew instead.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "config/config.h"
#include "support/installation.h"
#include "support/scratch_dir.h"
#include "support/tmux_pane.h"
#include "support/terminal_screen.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

struct Size {
    int columns;
    int rows;
};

std::string sizeName(const Size& size) { return std::to_string(size.columns) + "x" + std::to_string(size.rows); }

bool updating() {
    const char* value = std::getenv("KORVELD_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

class GoldenScreenTest : public ::testing::TestWithParam<Size> {
protected:
    void SetUp() override {
        if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        fs::create_directories(scratch_ / "c");
    }

    // Runs a program in the scratch directory, drive C: mapped into it.
    void start(const std::string& program) {
        const Size size = GetParam();
        const std::string command = "cd " + shellQuote(scratch_.path().string()) +
                                    " && LANG=C.UTF-8 TERM=tmux-256color KORVELD_DRIVES=" +
                                    shellQuote("C=" + (scratch_ / "c").string()) + " " + shellQuote(program) +
                                    "; sleep 60";
        pane_ = std::make_unique<TmuxPane>(command, size.columns, size.rows);
        ASSERT_TRUE(pane_->started());
    }

    // Waits for `text`, then until the screen stands still (the title box
    // has risen, the last change is drawn).
    TerminalScreen settled(const std::string& text) {
        EXPECT_TRUE(pane_->waitFor(text)) << pane_->lastScreen();
        const Size size = GetParam();
        std::string last = pane_->capture(true);
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
            const std::string now = pane_->capture(true);
            if (now == last) break;
            last = now;
        }
        return parseCapture(last, size.columns, size.rows);
    }

    // Compares with the golden file of that name and size, or writes it.
    void expectGolden(const std::string& name, const TerminalScreen& screen) {
        const std::string full = name + "-" + sizeName(GetParam());
        const fs::path path = fs::path(KORVELD_GOLDEN_DIR) / (full + ".screen");
        if (updating()) {
            std::ofstream(path, std::ios::binary) << screenFile(full, screen);
            return;
        }
        TerminalScreen want;
        ASSERT_TRUE(readScreen(path.string(), want)) << path << " is missing or malformed";
        EXPECT_TRUE(want == screen) << full << " differs from its golden screen:\n" << screenDifference(want, screen);
    }

    void writeConfiguration(const config::Record& record) const {
        scratch_.write("KORVELD.CFG", std::string_view(reinterpret_cast<const char*>(&record), sizeof record));
    }

    ScratchDir scratch_;
    std::unique_ptr<TmuxPane> pane_;
};

// ticproc: its screen as built, with the kit's error box over it when the
// new-files list cannot be opened (the one place the processor waits).
TEST_P(GoldenScreenTest, Processor) {
    if (fs::exists("/NODIR")) GTEST_SKIP() << "/NODIR exists on this machine";
    config::Record record{};
    config::setDefaults(record);
    korveld::test::nameInstallationPaths(record, 'C');
    // At the host's root, where it is not: the message names the same host
    // file in every run.
    config::setField(record.newFilesList, "\\NODIR\\NEWFILES.TXT");
    writeConfiguration(record);
    korveld::test::makeInstallationDirectories(scratch_ / "c");
    scratch_.write("c/TIC/TEST0001.TIC", "Area GOLDEN\r\nFile TEST.ZIP\r\n");
    ASSERT_NO_FATAL_FAILURE(start(KORVELD_TICPROC));
    expectGolden("ticproc-error-box", settled("Unable to open"));
    pane_->keys("Enter");
}

// ticconf: the main menu, the three forms, a help page and the save
// question, on the defaults.
TEST_P(GoldenScreenTest, Editor) {
    ASSERT_NO_FATAL_FAILURE(start(KORVELD_TICCONF));
    expectGolden("ticconf-menu", settled("Korveld Main Menu"));
    pane_->keys("Enter");
    expectGolden("ticconf-paths", settled("TIC directory"));
    pane_->keys("Escape");
    settled("Korveld Main Menu");
    pane_->keys("Down Enter");
    expectGolden("ticconf-options", settled("Delete TIC file"));
    pane_->keys("Escape");
    settled("Korveld Main Menu");
    pane_->keys("Down Enter");
    expectGolden("ticconf-commands", settled("ZIP archiver command"));
    pane_->keys("F1");
    expectGolden("ticconf-help", settled("PKUNZIP.EXE %1 %2 %3"));
    pane_->keys("Escape");
    settled("Archiver Commands");
    pane_->keys("Escape");
    settled("Korveld Main Menu");
    pane_->keys("Escape");
    expectGolden("ticconf-save-question", settled("Save the configuration"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, GoldenScreenTest,
                         ::testing::Values(Size{80, 24}, Size{80, 25}, Size{80, 50}, Size{132, 43}),
                         [](const ::testing::TestParamInfo<Size>& sizeInfo) { return sizeName(sizeInfo.param); });

}  // namespace
}  // namespace korveld::test
