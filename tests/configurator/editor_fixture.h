#pragma once
// Runs the whole editor on the kit's test backend in a scratch directory
// (drive C: mapped into it), with snapshots of the screen taken at marked
// points of the key script.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "configurator/editor.h"
#include "dos/path.h"
#include "msgbase/message_base.h"
#include "support/drive_mapping.h"
#include "support/kit_print.h"
#include "support/scratch_dir.h"
#include "ui/kit.h"
#include "ui/test_backend.h"

namespace configurator::test {

// A key code no keyboard gives: where it stands in the script, the backend
// takes a snapshot of what it shows and goes on with the next key.
inline constexpr ui::KeyCode kSnapshot = 0xFFFE;

class SnapshotBackend : public ui::TestBackend {
public:
    SnapshotBackend(std::vector<ui::Screen>& snapshots, ui::Screen& last, int rows = 25)
        : TestBackend(rows, 80), snapshots_(snapshots), last_(last) {}
    ui::KeyCode readKey(int timeoutMs) override {
        ui::KeyCode k = TestBackend::readKey(timeoutMs);
        while (k == kSnapshot) {
            snapshots_.push_back(shown());
            k = TestBackend::readKey(timeoutMs);
        }
        return k;
    }
    void end() override {
        last_ = shown();
        TestBackend::end();
    }

private:
    std::vector<ui::Screen>& snapshots_;
    ui::Screen& last_;
};

// The message base the build made.
inline std::filesystem::path builtMessageBase() { return KORVELD_MESSAGE_BASE; }

class EditorTest : public ::testing::Test {
protected:
    EditorTest() {
        std::filesystem::create_directories(scratch_ / "c");
        std::filesystem::create_directories(scratch_ / "cwd");
        std::filesystem::copy_file(builtMessageBase(), scratch_ / "cwd" / "KORVELD.HLP");
        drives_.emplace('C', scratch_ / "c");
        here_.emplace(scratch_ / "cwd");
        texts_.openFile((scratch_ / "cwd" / "KORVELD.HLP").string());
    }
    ~EditorTest() override {
        here_.reset();
        drives_.reset();
    }

    // Runs the editor on `keys` (kSnapshot marks the snapshots); returns its
    // exit code.
    int run(std::initializer_list<ui::KeyCode> keys, const ui::Screen* userScreen = nullptr,
            int rows = 25) {
        auto backend = std::make_unique<SnapshotBackend>(snapshots_, last_, rows);
        if (userScreen) backend->setStartScreen(*userScreen);
        backend->queueKeys(keys);
        return runEditor(std::move(backend));
    }

    std::string text(std::uint16_t number) { return texts_.text(number); }
    std::string config() const { return scratch_.read("cwd/KORVELD.CFG"); }

    korveld::test::ScratchDir scratch_;
    msgbase::MessageBase texts_;
    std::vector<ui::Screen> snapshots_;
    ui::Screen last_;

private:
    std::optional<korveld::test::DriveMapping> drives_;
    std::optional<korveld::test::CurrentDir> here_;
    ui::Kit kit_;  // the runs' kit: what they leave in it ends with the test
};

}  // namespace configurator::test
