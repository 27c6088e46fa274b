// Help windows: the page in its place and attributes, cross-references
// followed and back, scrolling, the help key wherever keys are read.
#include "ui/help.h"

#include <map>

#include "support/kit_fixture.h"
#include "ui/message_numbers.h"

namespace forms_test {
namespace {

using korveld::test::KitTest;
using korveld::test::kSnapshotKey;

using namespace ui;

// The help window: rows 2 to 20, columns 8 to 71, single border; its inside
// starts at row 3, column 9; the body one column in, the buttons on row 19.
constexpr int kBodyRow = 3;
constexpr int kBodyColumn = 10;
constexpr int kButtonRow = 19;

HelpText page(std::string title, std::string body) {
    HelpText p;
    p.title = std::move(title);
    p.body = std::move(body);
    return p;
}

void addReference(HelpText& p, std::string_view words, std::uint16_t target) {
    const auto at = p.body.find(words);
    ASSERT_NE(at, std::string::npos);
    p.references.push_back({static_cast<std::uint16_t>(at), static_cast<std::uint16_t>(words.size()), target});
}

class HelpTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // A desktop under the help, so that its shadow and its going away show.
        desktop_ = openWindow(0, 0, 24, 79, Border::None, 0x33, 0x33);
        ASSERT_NE(desktop_, kNoWindow);
        HelpText main = page("Main topic", "First line.\nSee the other page for more.\n");
        addReference(main, "other page", 0x200);
        addReference(main, "more", 0x300);  // a page the source lacks
        pages_[0x100] = main;
        pages_[0x200] = page("Other page", "Second page text.");
        std::string longBody;
        for (int i = 1; i <= 40; ++i) longBody += "Line " + std::to_string(i) + "\n";
        pages_[0x400] = page("Long", longBody);
    }

    // Help defined as the editor defines it, but without a help key, so that
    // the snapshot key is free.
    void define(KeyCode key = key::kNone) {
        HelpSettings s;
        s.key = key;
        s.onOpen = [] { setShadow(0x07); };
        ASSERT_EQ(defineHelp(s, [this](std::uint16_t number, HelpText& out) {
                      asked_.push_back(number);
                      const auto it = pages_.find(number);
                      if (it == pages_.end()) return false;
                      out = it->second;
                      return true;
                  }),
                  0);
    }

    std::string title(const Screen& s) const { return text(s, 2, 9, 62); }

    WindowHandle desktop_ = kNoWindow;
    std::map<std::uint16_t, HelpText> pages_;
    std::vector<std::uint16_t> asked_;
};

TEST_F(HelpTest, ShowsThePageInItsPlaceWithItsAttributes) {
    define();
    snapshotOnKey();
    const Screen before = kitScreen();
    backend_->queueKeys({kSnapshotKey, key::kEsc});
    EXPECT_EQ(showHelp(0x100), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    const Screen& s = snapshots_[0];
    EXPECT_EQ(text(s, 2, 8, 1), "\xDA");
    EXPECT_EQ(text(s, 20, 71, 1), "\xD9");
    EXPECT_EQ(attr(s, 2, 8), 0x4E);
    // The title centred on the top border: 64 columns, " Main topic " at 26.
    EXPECT_EQ(text(s, 2, 8 + 26, 12), " Main topic ");
    EXPECT_EQ(attr(s, 2, 8 + 26), 0x4E);
    EXPECT_EQ(text(s, kBodyRow, kBodyColumn, 11), "First line.");
    EXPECT_TRUE(allAttr(s, kBodyRow, kBodyColumn, 11, 0x4F));
    EXPECT_EQ(attr(s, 10, 60), 0x4E);  // the background
    // The first reference is selected; the other one in the text attribute.
    EXPECT_EQ(text(s, kBodyRow + 1, kBodyColumn + 8, 10), "other page");
    EXPECT_TRUE(allAttr(s, kBodyRow + 1, kBodyColumn + 8, 10, 0x74));
    EXPECT_TRUE(allAttr(s, kBodyRow + 1, kBodyColumn + 23, 4, 0x4F));
    // Buttons: " Close " and " Back " centred, two apart: (62 - 15) / 2 = 23.
    EXPECT_EQ(text(s, kButtonRow, 9 + 23, 15), " Close    Back ");
    EXPECT_TRUE(allAttr(s, kButtonRow, 9 + 23, 7, 0x74));
    // The editor's on-open routine gave the window its shadow.
    EXPECT_EQ(attr(s, 21, 12), 0x07);
    EXPECT_EQ(attr(s, 21, 9), 0x33);
    EXPECT_EQ(kitScreen(), before);  // closed: the screen under it is back
}

TEST_F(HelpTest, CrossReferenceFollowedAndBack) {
    define();
    snapshotOnKey();
    backend_->queueKeys({key::kEnter, kSnapshotKey, key::kBackspace, kSnapshotKey, key::kBackspace, key::kEsc});
    const int bells = backend_->bells();
    EXPECT_EQ(showHelp(0x100), 0);
    ASSERT_EQ(snapshots_.size(), 2u);
    EXPECT_NE(title(snapshots_[0]).find(" Other page "), std::string::npos);
    EXPECT_EQ(text(snapshots_[0], kBodyRow, kBodyColumn, 17), "Second page text.");
    EXPECT_NE(title(snapshots_[1]).find(" Main topic "), std::string::npos);
    EXPECT_EQ(text(snapshots_[1], kBodyRow + 1, kBodyColumn, 28), "See the other page for more.");
    // The title of the longer page is wholly gone from the border.
    EXPECT_EQ(title(snapshots_[0]).find("Main"), std::string::npos);
    EXPECT_EQ(asked_, (std::vector<std::uint16_t>{0x100, 0x200, 0x100}));
    EXPECT_EQ(backend_->bells() - bells, 1);  // Backspace with nothing before
}

// Tab goes through the references, then the Close and Back buttons, and
// wraps; Shift-Tab goes the other way. The buttons are reached by Tab as
// well as by their keys and the mouse.
TEST_F(HelpTest, TabGoesThroughTheReferencesAndTheButtons) {
    define();
    snapshotOnKey();
    backend_->queueKeys({key::kTab, kSnapshotKey, key::kEnter, kSnapshotKey, key::kTab, kSnapshotKey,
                         key::kTab, kSnapshotKey, key::kTab, kSnapshotKey, key::kShiftTab, kSnapshotKey,
                         key::kShiftTab, key::kEnter});
    const int bells = backend_->bells();
    EXPECT_EQ(showHelp(0x100), 0);
    EXPECT_EQ(backend_->keysLeft(), 0);  // Enter on Close closed the window
    ASSERT_EQ(snapshots_.size(), 6u);
    const auto selected = [&](const Screen& s) {
        if (allAttr(s, kBodyRow + 1, kBodyColumn + 8, 10, 0x74)) return std::string("other page");
        if (allAttr(s, kBodyRow + 1, kBodyColumn + 23, 4, 0x74)) return std::string("more");
        if (text(s, kButtonRow, 9 + 23, 7) == "\x10" "Close\x11") return std::string("Close");
        if (text(s, kButtonRow, 9 + 32, 6) == "\x10" "Back\x11") return std::string("Back");
        return std::string("nothing");
    };
    EXPECT_EQ(selected(snapshots_[0]), "more");
    EXPECT_EQ(selected(snapshots_[1]), "more");  // Enter on "more": no such page
    EXPECT_NE(title(snapshots_[1]).find(" Main topic "), std::string::npos);
    EXPECT_EQ(selected(snapshots_[2]), "Close");
    EXPECT_EQ(text(snapshots_[2], kButtonRow, 9 + 32, 6), " Back ");
    EXPECT_TRUE(allAttr(snapshots_[2], kBodyRow + 1, kBodyColumn + 8, 10, 0x4F));  // no reference selected
    EXPECT_EQ(selected(snapshots_[3]), "Back");
    EXPECT_EQ(selected(snapshots_[4]), "other page");  // Tab wraps
    EXPECT_EQ(selected(snapshots_[5]), "Back");        // Shift-Tab wraps back
    EXPECT_EQ(backend_->bells() - bells, 1);
}

TEST_F(HelpTest, EnterOnBackGoesToThePageBefore) {
    define();
    snapshotOnKey();
    // To "other page", then Tab twice to Back on a page without references
    // (it starts on Close), and Enter.
    backend_->queueKeys({key::kEnter, key::kTab, key::kEnter, kSnapshotKey, key::kEsc});
    EXPECT_EQ(showHelp(0x100), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_NE(title(snapshots_[0]).find(" Main topic "), std::string::npos);
    EXPECT_EQ(asked_, (std::vector<std::uint16_t>{0x100, 0x200, 0x100}));
}

TEST_F(HelpTest, MouseFollowsAReferenceAndPressesTheButtons) {
    define();
    snapshotOnKey();
    backend_->queueMouse(key::kMouseLeftDown, kBodyRow + 1, kBodyColumn + 12);  // "other page"
    backend_->queueKey(kSnapshotKey);
    backend_->queueMouse(key::kMouseLeftDown, kButtonRow, 9 + 23 + 9);  // " Back "
    backend_->queueKey(kSnapshotKey);
    backend_->queueMouse(key::kMouseLeftDown, kButtonRow, 9 + 23 + 1);  // " Close "
    EXPECT_EQ(showHelp(0x100), 0);
    EXPECT_EQ(backend_->keysLeft(), 0);
    ASSERT_EQ(snapshots_.size(), 2u);
    EXPECT_NE(title(snapshots_[0]).find(" Other page "), std::string::npos);
    EXPECT_NE(title(snapshots_[1]).find(" Main topic "), std::string::npos);
}

TEST_F(HelpTest, LongPagesScroll) {
    define();
    snapshotOnKey();
    backend_->queueKeys({key::kDown, kSnapshotKey, key::kPgDn, kSnapshotKey, key::kPgDn, kSnapshotKey,
                         key::kHome, kSnapshotKey, key::kUp, kSnapshotKey, key::kEsc});
    EXPECT_EQ(showHelp(0x400), 0);
    ASSERT_EQ(snapshots_.size(), 5u);
    const auto firstLine = [&](const Screen& s) { return text(s, kBodyRow, kBodyColumn, 7); };
    EXPECT_EQ(firstLine(snapshots_[0]), "Line 2 ");
    EXPECT_EQ(firstLine(snapshots_[1]), "Line 17");  // one window (15 rows) on
    EXPECT_EQ(firstLine(snapshots_[2]), "Line 26");  // no further than the end
    EXPECT_EQ(text(snapshots_[2], kBodyRow + 14, kBodyColumn, 7), "Line 40");
    EXPECT_EQ(firstLine(snapshots_[3]), "Line 1 ");
    EXPECT_EQ(firstLine(snapshots_[4]), "Line 1 ");
    EXPECT_EQ(text(snapshots_[0], kBodyRow + 15, kBodyColumn, 7), "       ");  // the row above the buttons
}

// A page longer than the window says so: ▼ on the bottom border while more
// follows, ▲ on the top border while more lies above; the kit's key hint
// stands on the bottom border. A long page is never cut with no sign.
TEST_F(HelpTest, MarksSayWhereThePageGoesOnAndTheKeysStandOnTheBorder) {
    define();
    snapshotOnKey();
    backend_->queueKeys({kSnapshotKey, key::kDown, kSnapshotKey, key::kEnd, kSnapshotKey, key::kEsc});
    EXPECT_EQ(showHelp(0x400), 0);
    ASSERT_EQ(snapshots_.size(), 3u);
    const auto above = [](const Screen& s) { return text(s, 2, 8 + 59, 3); };
    const auto below = [](const Screen& s) { return text(s, 20, 8 + 59, 3); };
    EXPECT_EQ(above(snapshots_[0]), "\xC4\xC4\xC4");
    EXPECT_EQ(below(snapshots_[0]), " \x1F ");
    EXPECT_EQ(above(snapshots_[1]), " \x1E ");
    EXPECT_EQ(below(snapshots_[1]), " \x1F ");
    EXPECT_EQ(above(snapshots_[2]), " \x1E ");
    EXPECT_EQ(below(snapshots_[2]), "\xC4\xC4\xC4");
    EXPECT_EQ(attr(snapshots_[1], 20, 8 + 60), 0x4E);
    const std::string hint = wholeMessage(msg::kHelpHint);
    EXPECT_EQ(text(snapshots_[0], 20, 8 + 2, static_cast<int>(hint.size())), hint);
    EXPECT_TRUE(allAttr(snapshots_[0], 20, 8 + 2, static_cast<int>(hint.size()), 0x4E));
    // A page that fits has no mark.
    backend_->queueKeys({kSnapshotKey, key::kEsc});
    EXPECT_EQ(showHelp(0x200), 0);
    ASSERT_EQ(snapshots_.size(), 4u);
    EXPECT_EQ(above(snapshots_[3]), "\xC4\xC4\xC4");
    EXPECT_EQ(below(snapshots_[3]), "\xC4\xC4\xC4");
}

// A line wider than the window goes on in the next row, broken at a blank
// by what is shown, and a reference on it stays where its words are.
TEST_F(HelpTest, LongLinesAreBrokenByWhatIsShown) {
    std::string words;
    while (words.size() < 100) words += "word ";
    pages_[0x600] = page("Wide", words + "target end");
    addReference(pages_[0x600], "target", 0x200);
    define();
    snapshotOnKey();
    backend_->queueKeys({kSnapshotKey, key::kEsc});
    EXPECT_EQ(showHelp(0x600), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    const Screen& s = snapshots_[0];
    // 60 columns a row: twelve words fill it; the blank at the break goes.
    EXPECT_EQ(text(s, kBodyRow, kBodyColumn, 60), std::string(words, 0, 59) + " ");
    EXPECT_EQ(text(s, kBodyRow + 1, kBodyColumn, 4), "word");
    const std::string second = text(s, kBodyRow + 1, kBodyColumn, 60);
    const std::size_t at = second.find("target");
    ASSERT_NE(at, std::string::npos) << second;
    EXPECT_TRUE(allAttr(s, kBodyRow + 1, kBodyColumn + static_cast<int>(at), 6, 0x74));
}

// The window's words are the kit's texts of the message base, the project's
// or one of other words: the title of a page without one, the body of a
// page the source lacks, the buttons and the key hint.
TEST_F(HelpTest, TheWindowsWordsAreTheBasesTexts) {
    struct Case {
        const char* base;
        std::string title, missing, buttons, hint;
    };
    const Case cases[] = {
        {"the project's", " Help ", "No help is available here.", "\x10" "Close\x11  " " Back ",
         " Tab Next  Enter Choose  Esc Close "},
        {"of other words", " Hilfe ", "Hierzu gibt es keine Hilfe.", "\x10" "Schliessen\x11  " " Zurueck ",
         " Tab Weiter  Enter Waehlen  Esc Schliessen "},
    };
    pages_[0x500] = page("", "A page without a title.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        if (std::string(c.base) != "the project's") korveld::test::useBaseOfOtherWords();
        define();
        snapshotOnKey();
        snapshots_.clear();
        // Enter on a page without references presses Close.
        backend_->queueKeys({kSnapshotKey, key::kEnter, kSnapshotKey, key::kEnter});
        EXPECT_EQ(showHelp(0x999), 0);
        EXPECT_EQ(showHelp(0x500), 0);
        EXPECT_EQ(backend_->keysLeft(), 0);
        ASSERT_EQ(snapshots_.size(), 2u);
        for (const Screen& s : snapshots_) {
            EXPECT_NE(title(s).find(c.title), std::string::npos) << title(s);
            EXPECT_NE(text(s, kButtonRow, 9, 62).find(c.buttons), std::string::npos) << text(s, kButtonRow, 9, 62);
            EXPECT_EQ(text(s, 20, 8 + 2, static_cast<int>(c.hint.size())), c.hint);
        }
        EXPECT_EQ(text(snapshots_[0], kBodyRow, kBodyColumn, static_cast<int>(c.missing.size()) + 1), c.missing + " ");
    }
}

TEST_F(HelpTest, TheHelpKeyShowsTheContextPageWhereverKeysAreRead) {
    define(key::kF1);
    setHelpContext(0x200);
    backend_->queueKeys({key::kF1, key::kEsc, keyForChar('x')});
    EXPECT_EQ(readKey(), keyForChar('x'));  // F1 never comes back from readKey
    EXPECT_EQ(asked_, (std::vector<std::uint16_t>{0x200}));
    // With context 0 the key only sounds the bell.
    setHelpContext(0);
    const int bells = backend_->bells();
    backend_->queueKeys({key::kF1, keyForChar('y')});
    EXPECT_EQ(readKey(), keyForChar('y'));
    EXPECT_EQ(backend_->bells() - bells, 1);
    // Help ended: F1 is an ordinary key again.
    endHelp();
    backend_->queueKey(key::kF1);
    EXPECT_EQ(readKey(), key::kF1);
}

TEST_F(HelpTest, RefusesWhatItCannotShow) {
    EXPECT_EQ(showHelp(0x100), -1);  // not defined
    EXPECT_EQ(defineHelp(HelpSettings{}, nullptr), -1);
    HelpSettings tiny;
    tiny.bottom = tiny.top + 1;
    EXPECT_EQ(defineHelp(tiny, [](std::uint16_t, HelpText&) { return true; }), -1);
    EXPECT_FALSE(helpDefined());
    // Not re-entered: help asked for from inside the help window is refused.
    int inner = 1;
    HelpSettings s;
    s.key = key::kNone;
    s.onOpen = [&] { inner = showHelp(0x100); };
    ASSERT_EQ(defineHelp(s, [](std::uint16_t, HelpText& out) {
                  out.title = "T";
                  return true;
              }),
              0);
    EXPECT_EQ(showHelp(0), -1);
    backend_->queueKey(key::kEsc);
    EXPECT_EQ(showHelp(0x100), 0);
    EXPECT_EQ(inner, -1);
}

TEST_F(HelpTest, ReferencesOutsideTheBodyAreDropped) {
    pages_[0x500] = page("Bad", "short");
    pages_[0x500].references = {{3, 10, 0x100}, {0, 0, 0x100}, {0, 5, 0x200}};
    define();
    backend_->queueKeys({key::kEnter, key::kEsc});
    EXPECT_EQ(showHelp(0x500), 0);
    // The one good reference is the first selected: Enter led to page 0x200.
    EXPECT_EQ(asked_, (std::vector<std::uint16_t>{0x500, 0x200}));
}

}  // namespace
}  // namespace forms_test
