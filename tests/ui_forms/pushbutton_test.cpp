// The push-button box: every way of answering, its place and look, and the
// wrapping of its text.
#include "ui/pushbutton.h"

#include "support/kit_fixture.h"

namespace forms_test {
namespace {

using korveld::test::KitTest;
using korveld::test::kSnapshotKey;

using namespace ui;

const std::vector<std::string> kYesNo = {"YES", "NO "};

// The editor's question box.
PushButtonSettings questionSettings() {
    PushButtonSettings s;
    s.border = Border::Single;
    s.borderAttr = 0x4F;
    s.insideAttr = 0x4E;
    s.textWidth = 80 / 2 - 8;
    s.startButton = 0;
    return s;
}

class PushButtonTest : public KitTest {};

struct AnswerCase {
    const char* name;
    std::vector<KeyCode> keys;
    int result;
    int startButton = 0;
};

TEST_F(PushButtonTest, EveryWayOfAnsweringGivesItsResult) {
    const AnswerCase cases[] = {
        {"enter takes the highlighted first button", {key::kEnter}, 0},
        {"enter with the second button highlighted at the start", {key::kEnter}, 1, 1},
        {"right", {key::kRight, key::kEnter}, 1},
        {"down", {key::kDown, key::kEnter}, 1},
        {"tab", {key::kTab, key::kEnter}, 1},
        {"tab wraps", {key::kTab, key::kTab, key::kEnter}, 0},
        {"left wraps to the last", {key::kLeft, key::kEnter}, 1},
        {"up", {key::kUp, key::kEnter}, 1},
        {"shift-tab", {key::kShiftTab, key::kEnter}, 1},
        {"y", {keyForChar('y')}, 0},
        {"Y", {keyForChar('Y')}, 0},
        {"n", {keyForChar('n')}, 1},
        {"N", {keyForChar('N')}, 1},
        {"other letters are ignored", {keyForChar('x'), key::kF5, key::kEnter}, 0},
        {"esc", {key::kRight, key::kEsc}, -1},
        {"no answer at all reads as esc", {}, -1},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (KeyCode k : c.keys) backend_->queueKey(k);
        PushButtonSettings s = questionSettings();
        s.startButton = c.startButton;
        EXPECT_EQ(pushButtonBox("Save the configuration?", kYesNo, s), c.result);
        EXPECT_EQ(backend_->keysLeft(), 0);
    }
}

TEST_F(PushButtonTest, LooksAndPlace) {
    const Screen before = kitScreen();
    snapshotOnKey();
    backend_->queueKeys({kSnapshotKey, key::kTab, kSnapshotKey, key::kEsc});
    EXPECT_EQ(pushButtonBox("Save the configuration?", kYesNo, questionSettings()), -1);
    ASSERT_EQ(snapshots_.size(), 2u);
    const Screen& s = snapshots_[0];
    // Inside: 1 + icon 4 + gap 2 + text 23 + 1 = 31 columns, 6 rows (blank,
    // three of icon and text, blank, buttons). Box 33 x 8, centred.
    constexpr int top = (25 - 8) / 2, left = (80 - 33) / 2;
    EXPECT_EQ(text(s, top, left, 1), "\xDA");
    EXPECT_EQ(text(s, top + 7, left + 32, 1), "\xD9");
    EXPECT_EQ(text(s, top - 1, left, 1), " ");
    EXPECT_EQ(attr(s, top, left), 0x4F);
    EXPECT_EQ(text(s, top + 2, left + 2, 4), "\xDC\xDF\xDF\xDC");  // the icon
    EXPECT_EQ(text(s, top + 4, left + 2, 4), "  \xDC ");
    EXPECT_EQ(text(s, top + 2, left + 8, 23), "Save the configuration?");
    EXPECT_TRUE(allAttr(s, top + 2, left + 8, 23, 0x4E));
    // Buttons " YES " and " NO  " centred on the last inner row, two apart:
    // 12 columns, starting at (31 - 12) / 2 = 9.
    constexpr int buttons = left + 1 + 9;
    EXPECT_EQ(text(s, top + 6, buttons, 12), " YES    NO  ");
    EXPECT_EQ(attr(s, top + 6, buttons), 0x1F);       // highlighted
    EXPECT_EQ(attr(s, top + 6, buttons + 1), 0x1E);   // its letter
    EXPECT_EQ(attr(s, top + 6, buttons + 7), 0x70);   // the other one
    EXPECT_EQ(attr(s, top + 6, buttons + 8), 0x74);   // its letter
    EXPECT_EQ(attr(snapshots_[1], top + 6, buttons), 0x70);  // after Tab
    EXPECT_EQ(attr(snapshots_[1], top + 6, buttons + 7), 0x1F);
    // The screen under the box comes back.
    EXPECT_EQ(kitScreen(), before);
}

TEST_F(PushButtonTest, MouseChoosesAButton) {
    constexpr int top = (25 - 8) / 2, left = (80 - 33) / 2;
    backend_->queueMouse(key::kMouseLeftDown, top + 6, left + 1 + 17);  // on " NO  "
    EXPECT_EQ(pushButtonBox("Save the configuration?", kYesNo, questionSettings()), 1);
    backend_->queueMouse(key::kMouseLeftDown, top + 3, left + 10);  // on the text: nothing
    backend_->queueMouse(key::kMouseLeftDouble, top + 6, left + 1 + 10);
    EXPECT_EQ(pushButtonBox("Save the configuration?", kYesNo, questionSettings()), 0);
}

TEST_F(PushButtonTest, LongTextIsWrappedAndTheIconLeftOutWhenItDoesNotFit) {
    const std::string path(60, 'D');
    snapshotOnKey();
    backend_->queueKeys({kSnapshotKey, key::kEnter});
    EXPECT_EQ(pushButtonBox("C:\\" + path + " does not exist. Create it?", kYesNo, questionSettings()), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    // "C:\DDD.." (63 characters) is broken at the width, 32.
    const std::vector<std::string> lines = wrapText("C:\\" + path + " does not exist. Create it?", 32);
    ASSERT_EQ(lines.size(), 3u);
    // A box wider than the screen cannot carry the icon.
    PushButtonSettings wide = questionSettings();
    wide.textWidth = 74;
    snapshots_.clear();
    backend_->queueKeys({kSnapshotKey, key::kEnter});
    EXPECT_EQ(pushButtonBox(std::string(74, 'w'), kYesNo, wide), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    // Inside 76 x 4, box 78 x 6 at row 9, column 1; the text one column in.
    EXPECT_EQ(text(snapshots_[0], 9, 1, 1), "\xDA");
    EXPECT_EQ(text(snapshots_[0], 11, 2, 2), " w");
}

TEST_F(PushButtonTest, FailsWithoutButtonsOrKit) {
    EXPECT_EQ(pushButtonBox("text", {}, questionSettings()), -1);
    kitEnd();
    backend_ = nullptr;
    EXPECT_EQ(pushButtonBox("text", kYesNo, questionSettings()), -1);
}

struct WrapCase {
    const char* text;
    int width;
    std::vector<std::string> lines;
};

TEST(WrapTextTest, BreaksAtBlanksAndLongWords) {
    const WrapCase cases[] = {
        {"one two three", 7, {"one two", "three"}},
        {"one two three", 40, {"one two three"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"a  b", 10, {"a b"}},
        {"first\nsecond", 40, {"first", "second"}},
        {"", 10, {""}},
        {"x\n\ny", 10, {"x", "", "y"}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wrapText(c.text, c.width), c.lines);
    }
}

}  // namespace
}  // namespace forms_test
