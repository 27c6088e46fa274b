#pragma once
// The kit started on the test backend, with helpers to read the composed
// screen and to take snapshots of it while a menu, form or box runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/help.h"
#include "ui/kit.h"
#include "support/kit_print.h"
#include "ui/test_backend.h"

namespace forms_test {

// A key that no part of the kit acts on: queued in a script, the kit's help
// key hook takes a snapshot of the screen at that point of the run.
inline constexpr ui::KeyCode kSnapshotKey = ui::key::kF12;

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<ui::TestBackend>();
        backend_ = backend.get();
        ASSERT_EQ(ui::kitStart("TEST.HLP", std::move(backend)), 0);
    }
    void TearDown() override {
        ui::endHelp();
        ui::setHelpContext(0);
        ui::kitEnd();
    }

    // Makes kSnapshotKey record the composed screen (instead of help).
    void snapshotOnKey() {
        ui::setHelpKey(kSnapshotKey, [this] { snapshots_.push_back(ui::kitScreen()); });
    }

    static std::string text(int row, int column, int count) {
        return ui::rowBytes(ui::kitScreen(), row, column, count);
    }
    static std::string text(const ui::Screen& screen, int row, int column, int count) {
        return ui::rowBytes(screen, row, column, count);
    }
    static ui::Attribute attr(int row, int column) { return ui::kitScreen().at(row, column).attr; }
    static ui::Attribute attr(const ui::Screen& screen, int row, int column) {
        return screen.at(row, column).attr;
    }
    // True when every cell of the stretch has the attribute.
    static bool allAttr(const ui::Screen& screen, int row, int column, int count, ui::Attribute a) {
        for (int i = 0; i < count; ++i)
            if (screen.at(row, column + i).attr != a) return false;
        return true;
    }

    ui::TestBackend* backend_ = nullptr;
    std::vector<ui::Screen> snapshots_;
};

}  // namespace forms_test
