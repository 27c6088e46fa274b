#pragma once
// The kit's tests: a kit of the test's own, started on the test backend
// and ended with the test, with the project's message base (the build's
// KORVELD.HLP, KORVELD_MESSAGE_BASE) as its source of texts as the programs
// plug it in; helpers to read the composed screen and to take snapshots of
// it while a menu, form or box runs; and a base of other words for the kit's
// texts, to see that a screen shows the base's texts and no words of its own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "msgbase/base_writer.h"
#include "msgbase/message_base.h"
#include "ui/help.h"
#include "ui/kit.h"
#include "ui/message_numbers.h"
#include "support/kit_print.h"
#include "ui/test_backend.h"

namespace korveld::test {

// A key that no part of the kit acts on: queued in a script, the kit's help
// key hook takes a snapshot of the screen at that point of the run.
inline constexpr ui::KeyCode kSnapshotKey = ui::key::kF12;

// The kit's texts in other words (the critical-error box, the help window,
// the notice of a terminal too small). The critical box's non-disk lines are
// left out: a line the base lacks shows the base's substitute text.
inline std::vector<msgbase::BaseText> kitTextsInOtherWords() {
    namespace msg = ui::msg;
    std::vector<msgbase::BaseText> texts = {
        {msg::kCriticalTitle, "[Kritischer Fehler]"},
        {msg::kCriticalDiskError, "Plattenfehler:"},
        {msg::kCriticalDrive, "Laufwerk"},
        {msg::kCriticalAreas + 3, "Betroffen: Datenbereich"},
        {msg::kCriticalExplanations + 0, "[Ende] des Programms"},
        {msg::kCriticalExplanations + 1, "[Nochmal] versuchen"},
        {msg::kCriticalExplanations + 2, "[Weiter] trotz Fehler"},
        {msg::kCriticalExplanations + 3, "[Aus] der Operation"},
        {msg::kCriticalChoices + 0, "[Ende]"},
        {msg::kCriticalChoices + 1, "[Noch]"},
        {msg::kCriticalChoices + 2, "[Weg]"},
        {msg::kCriticalChoices + 3, "[Aus]"},
        {msg::kHelpTitle, "Hilfe"},
        {msg::kHelpClose, "Schliessen"},
        {msg::kHelpBack, "Zurueck"},
        {msg::kHelpHint, " Tab Weiter  Enter Waehlen  Esc Schliessen "},
        {msg::kKitNoHelp, "Hierzu gibt es keine Hilfe."},
        {msg::kKitScreenTooSmall, "Das Terminal ist zu klein: %1 x %2. %3 braucht mindestens %4 x %5."},
        {msg::kKitScreenTooSmallLeave, "Groesser machen, oder Esc zum Verlassen."},
        {msg::kKitScreenTooSmallGoOn, "Groesser machen, oder Esc fuer das, was passt."},
        {msg::kKitThisProgram, "Dieses Programm"},
    };
    for (int code = 0; code <= 12; ++code)
        texts.push_back(
            {static_cast<std::uint16_t>(msg::kCriticalErrorTexts + code), "Fehler " + std::to_string(code)});
    return texts;
}

// Opens a base of kitTextsInOtherWords() as the kit's source of texts.
inline void useBaseOfOtherWords() {
    std::string image, error;
    ASSERT_EQ(msgbase::buildBase(kitTextsInOtherWords(), image, error), 0) << error;
    auto base = std::make_shared<msgbase::MessageBase>();
    ASSERT_EQ(base->openImage(image), 0);
    ui::setMessageSource(msgbase::textSource(std::move(base)));
}

// The project's message base as the kit's source of texts, as the programs
// plug theirs in.
inline void useProjectBase() {
    auto base = std::make_shared<msgbase::MessageBase>();
    ASSERT_EQ(base->openFile(KORVELD_MESSAGE_BASE), 0) << KORVELD_MESSAGE_BASE;
    ui::setMessageSource(msgbase::textSource(std::move(base)));
}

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
        useProjectBase();
    }
    void SetUp() override { startKit(); }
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

    // Makes kSnapshotKey record the composed screen (instead of help).
    void snapshotOnKey() {
        ui::setHelpKey(kSnapshotKey, [this] { snapshots_.push_back(ui::kitScreen()); });
    }

    // The test's kit: its windows, texts, help and handlers end with it.
    ui::Kit kit_;
    ui::TestBackend* backend_ = nullptr;
    std::vector<ui::Screen> snapshots_;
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
