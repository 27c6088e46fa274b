// Leaving the editor on the kit's test backend: Ctrl-C is a key that leads
// to the save question (from the menu, and from a form with its changes
// kept), Esc at the save question goes back to the menu, and a save that
// fails is told in the error box before the step goes on.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "configurator/main_menu.h"
#include "editor_fixture.h"
#include "msgbase/message_numbers.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace configurator::test {
namespace {

namespace fs = std::filesystem;
namespace msg = msgbase::msg;
namespace key = ui::key;

// The whole screen as one text, rows joined by LF, to look for a text in.
std::string wholeScreen(const ui::Screen& s) {
    std::string out;
    for (const std::string& row : ui::screenText(s)) out += row + "\n";
    return out;
}

bool shows(const ui::Screen& s, std::string_view text) {
    return wholeScreen(s).find(text) != std::string::npos;
}

const ui::KeyCode kY = ui::keyForChar('y');
const ui::KeyCode kN = ui::keyForChar('n');

class LeavingTest : public EditorTest {
protected:
    std::string saveQuestion() { return text(msg::kSaveQuestion).substr(0, 24); }
    std::string heading() { return text(msg::kMenuHeading); }
};

TEST_F(LeavingTest, CtrlCInTheMenuLeadsToTheSaveQuestion) {
    ASSERT_EQ(run({kLeaveKey, kSnapshot, kN, kN, kN, kN, kN}), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_TRUE(shows(snapshots_[0], saveQuestion())) << wholeScreen(snapshots_[0]);
    EXPECT_FALSE(scratch_.exists("cwd/KORVELD.CFG"));
}

// From a form, Ctrl-C keeps what was typed (the field is left, so it gets
// its backslash) and goes to the save question without the menu between.
TEST_F(LeavingTest, CtrlCInAFormKeepsItsChangesAndLeadsToTheSaveQuestion) {
    const auto keys = {key::kEnter, ui::keyForChar('c'), ui::keyForChar(':'), ui::keyForChar('\\'),
                 ui::keyForChar('t'), ui::keyForChar('i'), ui::keyForChar('c'), kLeaveKey,
                 kSnapshot, kY, kN, kN, kN, kN};
    ASSERT_EQ(run(keys), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_TRUE(shows(snapshots_[0], saveQuestion())) << wholeScreen(snapshots_[0]);
    EXPECT_FALSE(shows(snapshots_[0], heading())) << wholeScreen(snapshots_[0]);
    const std::string file = config();
    ASSERT_EQ(file.size(), sizeof(config::Record));
    config::Record saved{};
    std::memcpy(&saved, file.data(), sizeof saved);
    EXPECT_EQ(config::fieldText(saved.ticDirectory), "C:\\TIC\\");

    // The options form treats it alike.
    ASSERT_EQ(run({key::kDown, key::kEnter, kY, kLeaveKey, kSnapshot, kY, kN, kN, kN, kN}), 0);
    ASSERT_EQ(snapshots_.size(), 2u);
    EXPECT_TRUE(shows(snapshots_[1], saveQuestion())) << wholeScreen(snapshots_[1]);
    std::memcpy(&saved, config().data(), sizeof saved);
    EXPECT_EQ(saved.deleteTicAfterPlacing, 1);
}

// The menu comes back with the bar on the item chosen last (the options
// form here: inner row 4 of the menu window, screen row 11).
TEST_F(LeavingTest, EscAtTheSaveQuestionGoesBackToTheMenu) {
    ASSERT_EQ(run({key::kDown, key::kEnter, key::kEsc, key::kEsc, key::kEsc, kSnapshot, key::kEsc, kN, kN,
                   kN, kN, kN}),
              0);
    ASSERT_EQ(snapshots_.size(), 1u);
    const ui::Screen& s = snapshots_[0];
    EXPECT_TRUE(shows(s, heading())) << wholeScreen(s);
    EXPECT_FALSE(shows(s, saveQuestion())) << wholeScreen(s);
    EXPECT_EQ(s.at(11, 9).attr, 0x4F);
    EXPECT_NE(s.at(10, 9).attr, 0x4F);
    EXPECT_FALSE(scratch_.exists("cwd/KORVELD.CFG"));
}

// A directory in the way of KORVELD.CFG: the rename fails. The box says
// so, with the host's reason; after a key the directories are offered.
TEST_F(LeavingTest, AFailedSaveIsToldInTheErrorBoxAndTheStepGoesOn) {
    fs::create_directories(scratch_ / "cwd" / "KORVELD.CFG");
    ASSERT_EQ(run({key::kEsc, kY, kSnapshot, key::kEnter, kSnapshot, kN, kN, kN, kN}), 0);
    ASSERT_EQ(snapshots_.size(), 2u);
    const std::string box = wholeScreen(snapshots_[0]);
    EXPECT_NE(box.find(text(msg::kNotSaved)), std::string::npos) << box;
    EXPECT_NE(box.find(std::strerror(EISDIR)), std::string::npos) << box;
    EXPECT_TRUE(shows(snapshots_[1], text(msg::kCreateDirectory).substr(0, 14))) << wholeScreen(snapshots_[1]);
    EXPECT_TRUE(fs::is_directory(scratch_ / "cwd" / "KORVELD.CFG"));
    EXPECT_FALSE(scratch_.exists("cwd/KORVELD.NEW"));
}

}  // namespace
}  // namespace configurator::test
