// Menus on the test backend: the bar's movement, select letters, Esc, F1,
// the mouse, and how items are drawn.
#include "ui/menu.h"

#include <initializer_list>

#include "support/kit_fixture.h"

namespace forms_test {
namespace {

using korveld::test::KitTest;
using korveld::test::kSnapshotKey;

using namespace ui;

// The editor's main menu window: rows 6 to 21, columns 8 to 71, double
// border, so its inside starts at screen row 7, column 9 and is 62 wide.
constexpr int kTop = 7;
constexpr int kLeft = 9;

MenuDefinition mainMenu(std::uint16_t startTag = 1) {
    MenuDefinition menu;
    menu.items = {
        {1, 3, 0, "A  Paths", 'A', 0x2000, true},
        {2, 4, 0, "B  Options", 'B', 0x3000, true},
        {3, 5, 0, "C  Commands", 'C', 0x4000, true},
        {4, 6, 0, "D  Disabled", 'D', 0x5000, false},
    };
    menu.startTag = startTag;
    menu.barWidth = 62;
    menu.textOffset = 14;
    menu.attributes.barSelectLetter = 0x4E;
    return menu;
}

class MenuTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window_ = openWindow(6, 8, 21, 71, Border::Double, 0x13, 0x13);
        ASSERT_NE(window_, kNoWindow);
    }
    WindowHandle window_ = kNoWindow;
};

struct MoveCase {
    const char* name;
    std::uint16_t startTag;
    std::vector<KeyCode> keys;
    int result;
};

TEST_F(MenuTest, KeysChooseTheItemsTheyShould) {
    const KeyCode lowerB = keyForChar('b'), upperC = keyForChar('C'), lowerD = keyForChar('d');
    const MoveCase cases[] = {
        {"enter on the start item", 1, {key::kEnter}, 1},
        {"start on the last choice", 2, {key::kEnter}, 2},
        {"unknown start tag: first item", 9, {key::kEnter}, 1},
        {"unavailable start tag: first item", 4, {key::kEnter}, 1},
        {"down", 1, {key::kDown, key::kEnter}, 2},
        {"down wraps past the unavailable item", 1, {key::kDown, key::kDown, key::kDown, key::kEnter}, 1},
        {"up wraps to the last available item", 1, {key::kUp, key::kEnter}, 3},
        {"end and home", 2, {key::kEnd, key::kEnter}, 3},
        {"home", 3, {key::kHome, key::kEnter}, 1},
        {"select letter, lower case", 1, {lowerB}, 2},
        {"select letter, upper case", 1, {upperC}, 3},
        {"letter of an unavailable item is ignored", 1, {lowerD, key::kEnter}, 1},
        {"other keys are ignored", 1, {keyForChar('x'), key::kTab, key::kEnter}, 1},
        {"esc leaves", 2, {key::kDown, key::kEsc}, 0},
        {"no keys left reads as esc", 1, {}, 0},
        {"wheel moves the bar", 1, {key::kMouseWheelDown, key::kMouseWheelDown, key::kEnter}, 3},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (KeyCode k : c.keys) backend_->queueKey(k);
        EXPECT_EQ(runMenu(mainMenu(c.startTag)), c.result);
        EXPECT_EQ(backend_->keysLeft(), 0);
    }
}

TEST_F(MenuTest, MouseClickChoosesTheItemUnderIt) {
    backend_->queueMouse(key::kMouseLeftDown, kTop + 5, kLeft + 40);  // on item 3's bar
    EXPECT_EQ(runMenu(mainMenu()), 3);
    // A click beside every bar, or on the unavailable item, chooses nothing.
    backend_->queueMouse(key::kMouseLeftDown, kTop + 1, kLeft + 3);
    backend_->queueMouse(key::kMouseLeftDown, kTop + 6, kLeft + 3);
    backend_->queueKey(key::kEnter);
    EXPECT_EQ(runMenu(mainMenu(2)), 2);
}

TEST_F(MenuTest, ItemsAreBarsWithTheirTextAtTheOffset) {
    backend_->queueKey(key::kDown);
    EXPECT_EQ(runMenu(mainMenu()), 0);  // the bar ended on item 2
    const Screen& s = kitScreen();
    // Item 2 under the bar: 62 columns in 0x4F but its select letter in the
    // bar's letter attribute, the text 14 columns in.
    EXPECT_EQ(text(kTop + 4, kLeft, 62), std::string(14, ' ') + "B  Options" + std::string(38, ' '));
    EXPECT_EQ(attr(kTop + 4, kLeft + 14), 0x4E);
    EXPECT_TRUE(allAttr(s, kTop + 4, kLeft + 15, 47, 0x4F));
    EXPECT_TRUE(allAttr(s, kTop + 4, kLeft, 14, 0x4F));
    // Item 1 not under it: text attribute, select letter 0x1F.
    EXPECT_EQ(text(kTop + 3, kLeft + 14, 8), "A  Paths");
    EXPECT_EQ(attr(kTop + 3, kLeft + 14), 0x1F);
    EXPECT_TRUE(allAttr(s, kTop + 3, kLeft + 15, 47, 0x1A));
    EXPECT_TRUE(allAttr(s, kTop + 3, kLeft, 14, 0x1A));
    // The unavailable item: all of it in 0x08, the letter too.
    EXPECT_TRUE(allAttr(s, kTop + 6, kLeft, 62, 0x08));
    // The window's border and other rows are untouched.
    EXPECT_EQ(attr(kTop + 2, kLeft + 5), 0x13);
    EXPECT_EQ(text(kTop - 1, kLeft - 1, 1), "\xC9");
}

TEST_F(MenuTest, BarWithoutWidthIsAsWideAsTheText) {
    MenuDefinition menu = mainMenu();
    menu.barWidth = 0;
    menu.textOffset = 1;
    EXPECT_EQ(runMenu(menu), 0);
    EXPECT_EQ(text(kTop + 3, kLeft, 10), " A  Paths ");
    EXPECT_TRUE(allAttr(kitScreen(), kTop + 3, kLeft + 2, 7, 0x4F));
    EXPECT_EQ(attr(kTop + 3, kLeft + 9), 0x13);  // beyond the bar: the window
}

TEST_F(MenuTest, F1ShowsTheHelpPageOfTheItemUnderTheBar) {
    std::vector<std::uint16_t> asked;
    HelpSettings settings;
    ASSERT_EQ(defineHelp(settings, [&](std::uint16_t page, HelpText& out) {
                  asked.push_back(page);
                  out.title = "Help";
                  out.body = "Text";
                  return true;
              }),
              0);
    setHelpContext(0x0777);
    // F1 on item 2, Esc closes the help, Down, F1 on item 3, Esc, Enter.
    backend_->queueKeys({key::kDown, key::kF1, key::kEsc, key::kDown, key::kF1, key::kEsc, key::kEnter});
    EXPECT_EQ(runMenu(mainMenu()), 3);
    EXPECT_EQ(asked, (std::vector<std::uint16_t>{0x3000, 0x4000}));
    EXPECT_EQ(helpContext(), 0x0777);  // the context the menu found
}

TEST_F(MenuTest, F1WithoutHelpDefinedIsHarmless) {
    backend_->queueKeys({key::kF1, key::kDown, key::kEnter});
    EXPECT_EQ(runMenu(mainMenu()), 2);
}

TEST_F(MenuTest, FailsWithoutAWindowOrAnItemToChoose) {
    MenuDefinition none = mainMenu();
    for (MenuItem& item : none.items) item.available = false;
    EXPECT_EQ(runMenu(none), -1);
    EXPECT_EQ(runMenu(MenuDefinition{}), -1);
    closeWindow(window_);
    EXPECT_EQ(runMenu(mainMenu()), -1);
    kitEnd();
    EXPECT_EQ(runMenu(mainMenu()), -1);
}

}  // namespace
}  // namespace forms_test
