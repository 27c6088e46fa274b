#pragma once
// Starts the kit on the test backend for one test and ends it afterwards,
// with the project's message base (the build's KORVELD.HLP) as its source of
// texts, as the programs plug it in.

#include <gtest/gtest.h>

#include <memory>

#include "msgbase/message_base.h"
#include "ui/kit.h"
#include "support/kit_print.h"
#include "ui/test_backend.h"

namespace korveld::test {

class KitTest : public ::testing::Test {
protected:
    // Rows of the test screen; a derived fixture may change it before SetUp.
    int rows_ = 25;

    void startKit(const ui::Screen* userScreen = nullptr) {
        auto owned = std::make_unique<ui::TestBackend>(rows_, 80);
        backend_ = owned.get();
        if (userScreen != nullptr) backend_->setStartScreen(*userScreen);
        std::string error;
        ASSERT_EQ(ui::kitStart("TEST.HLP", std::move(owned), &error), 0) << error;
        ASSERT_EQ(msgbase::defaultBase().openFile(KORVELD_MESSAGE_BASE), 0) << KORVELD_MESSAGE_BASE;
        ui::setMessageSource(msgbase::kitText);
    }
    void SetUp() override { startKit(); }
    void TearDown() override {
        ui::kitEnd();
        ui::setMessageSource(nullptr);
        msgbase::closeMessageBase();
    }
    // Restarts the kit with a user screen under it.
    void restartWith(const ui::Screen& userScreen) {
        ui::kitEnd();
        startKit(&userScreen);
    }

    const ui::Screen& screen() const { return ui::kitScreen(); }
    ui::Cell cell(int row, int column) const { return ui::kitScreen().at(row, column); }
    std::string bytesAt(int row, int column, int count) const {
        return ui::rowBytes(ui::kitScreen(), row, column, count);
    }

    ui::TestBackend* backend_ = nullptr;
};

// A screen full of some "user" text in grey on black, to see it come back.
inline ui::Screen userScreen(int rows = 25, int columns = 80) {
    ui::Screen s(rows, columns, ui::Cell{' ', 0x07});
    const std::string text = "user@host:~$ ls -l";
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            s.set(r, c, ui::Cell{static_cast<std::uint8_t>(text[(r + c) % text.size()]), 0x07});
    return s;
}

}  // namespace korveld::test
