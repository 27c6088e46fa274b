// The editor's screens, cell by cell, on the kit's test backend: the
// desktop, the main menu, a form, the question box and the help window, at
// the places and in the attributes they are drawn with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "configurator/desktop.h"
#include "configurator/texts.h"
#include "editor_fixture.h"
#include "msgbase/message_numbers.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace configurator::test {
namespace {

namespace msg = msgbase::msg;
namespace key = ui::key;
using ui::Screen;

// Checks that `text` stands at a row and column in one attribute.
void expectText(const Screen& s, int row, int column, std::string_view text, ui::Attribute attr,
                const char* what) {
    EXPECT_EQ(ui::rowBytes(s, row, column, static_cast<int>(text.size())), text)
        << what << " at " << row << "," << column;
    for (int i = 0; i < static_cast<int>(text.size()); ++i)
        ASSERT_EQ(s.at(row, column + i).attr, attr) << what << " at " << row << "," << column + i;
}

// Checks that every cell of a box (corners included) has one attribute.
void expectAttr(const Screen& s, int top, int left, int bottom, int right, ui::Attribute attr,
                const char* what) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            ASSERT_EQ(s.at(r, c).attr, attr) << what << " at " << r << "," << c;
}

// Where a text centred in an inside that starts at `left` and is `width`
// wide begins.
int centred(int left, int width, std::string_view text) {
    return left + (width - static_cast<int>(text.size())) / 2;
}

// A user screen to see come back at the end.
Screen userScreen() {
    Screen s(25, 80, ui::Cell{' ', 0x07});
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) s.set(r, c, ui::Cell{static_cast<std::uint8_t>('a' + (r + c) % 26), 0x07});
    return s;
}

TEST_F(EditorTest, DesktopStatusLineTitleBoxAndMainMenu) {
    const Screen user = userScreen();
    ASSERT_EQ(run({kSnapshot, key::kEsc, key::kEsc}, &user), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    const Screen& s = snapshots_[0];
    const EditorTexts& t = editorTexts();

    // The shade outside the menu, the title box and their shadows.
    for (int r : {0, 5, 19, 23}) expectAttr(s, r, 0, r, 7, 0x30, "shade");
    EXPECT_EQ(s.at(23, 40).ch, 176);

    // The status line: blue, the notice line centred in bright cyan.
    const int notice = centred(0, 80, t.noticeLine);
    expectText(s, 24, notice, t.noticeLine, 0x1B, "notice line");
    expectAttr(s, 24, 0, 24, notice - 1, 0x11, "status line");

    // The title box at rows 1..3, columns 27..51, with its shadow.
    EXPECT_EQ(s.at(1, 27).ch, 0xDA);
    EXPECT_EQ(s.at(3, 51).ch, 0xD9);
    expectAttr(s, 1, 27, 1, 51, 0x7F, "title box border");
    expectText(s, 2, 28, " Korveld Configuration ", 0x79, "title");
    expectAttr(s, 2, 52, 4, 53, 0x08, "title box shadow, right");
    expectAttr(s, 4, 29, 4, 53, 0x08, "title box shadow, below");
    EXPECT_EQ(s.at(4, 40).ch, 176);  // a shadow keeps the characters

    // The main menu window: rows 6..21, columns 8..71, double border.
    EXPECT_EQ(s.at(6, 8).ch, 0xC9);
    EXPECT_EQ(s.at(21, 71).ch, 0xBC);
    expectAttr(s, 6, 8, 6, 71, 0x13, "menu border");
    expectText(s, 7, centred(9, 62, t.menuHeading), t.menuHeading, 0x1C, "heading");
    EXPECT_EQ(ui::rowBytes(s, 8, 8, 64),
              "\xC7" + std::string(62, '\xC4') + "\xB6");  // the divider joins the sides
    expectAttr(s, 8, 8, 8, 71, 0x13, "divider");
    expectText(s, 21, 10, t.hintHelp, 0x1B, "hint 80");
    expectText(s, 21, 53, t.hintMenuLeave.substr(0, 18), 0x1B, "hint 85");
    expectAttr(s, 7, 72, 22, 73, 0x08, "menu shadow, right");
    expectAttr(s, 22, 10, 22, 73, 0x08, "menu shadow, below");

    // The items: bars across the inside, texts 14 columns in; the bar on
    // item 1 in bright white on red, the others green with their letter.
    expectAttr(s, 10, 9, 10, 70, 0x4F, "bar on item 1");
    EXPECT_EQ(ui::rowBytes(s, 10, 23, static_cast<int>(t.menuItems[0].size())), t.menuItems[0]);
    for (int i : {1, 2}) {
        const int row = 10 + i;
        EXPECT_EQ(ui::rowBytes(s, row, 23, static_cast<int>(t.menuItems[i].size())), t.menuItems[i]);
        const char letter = static_cast<char>('B' + i - 1);
        const auto at = t.menuItems[i].find_first_of(std::string{letter, static_cast<char>(letter + 32)});
        ASSERT_NE(at, std::string::npos) << "select letter " << letter;
        for (int c = 9; c <= 70; ++c) {
            const ui::Attribute want = c == 23 + static_cast<int>(at) ? 0x1F : 0x1A;
            ASSERT_EQ(s.at(row, c).attr, want) << "item " << i + 1 << " at column " << c;
        }
    }

    // Every window closed: the user's screen is back as it was.
    EXPECT_EQ(last_, user);
}

TEST_F(EditorTest, AfterAFormTheBarIsOnTheItemThatOpenedIt) {
    ASSERT_EQ(run({key::kDown, key::kEnter, key::kEsc, kSnapshot, key::kEsc, key::kEsc}), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    const Screen& s = snapshots_[0];
    expectAttr(s, 11, 9, 11, 70, 0x4F, "bar on item 2");
    EXPECT_NE(s.at(10, 9).attr, 0x4F);
    EXPECT_NE(s.at(12, 9).attr, 0x4F);
}

TEST_F(EditorTest, OnFiftyRowsOnlyTheStatusLineMoves) {
    ASSERT_EQ(run({kSnapshot, key::kEsc, key::kEsc}, nullptr, 50), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    const Screen& s = snapshots_[0];
    ASSERT_EQ(s.rows(), 50);
    const std::string& notice = editorTexts().noticeLine;
    expectText(s, 49, centred(0, 80, notice), notice, 0x1B, "notice line on row 49");
    expectAttr(s, 48, 0, 48, 79, 0x30, "shade down to row 48");
    expectAttr(s, 24, 0, 24, 79, 0x30, "shade on row 24");
    EXPECT_EQ(s.at(1, 27).ch, 0xDA);   // the title box where it was
    EXPECT_EQ(s.at(6, 8).ch, 0xC9);    // the main menu where it was
    EXPECT_EQ(s.at(21, 71).ch, 0xBC);
}

TEST_F(EditorTest, PathsFormFrameAndFields) {
    ASSERT_EQ(run({key::kEnter, kSnapshot, key::kEsc, key::kEsc, key::kEsc}), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    const Screen& s = snapshots_[0];
    const EditorTexts& t = editorTexts();

    // The frame: the whole screen, double border in 0x13.
    EXPECT_EQ(s.at(0, 0).ch, 0xC9);
    EXPECT_EQ(s.at(24, 79).ch, 0xBC);
    expectAttr(s, 0, 0, 0, 79, 0x13, "frame border");
    expectText(s, 24, 2, t.hintHelp, 0x1B, "hint 80");
    expectText(s, 24, 20, t.hintFormLeave, 0x1B, "hint 82");
    const std::string title = text(msg::kPathsTitle);
    expectText(s, 1, centred(1, 78, title), title, 0x1C, "title");
    expectText(s, 2, centred(1, 78, t.noticeLine), t.noticeLine, 0x1C, "notice line");
    expectAttr(s, 1, 1, 1, centred(1, 78, title) - 1, 0x1F, "frame inside");
    EXPECT_EQ(ui::rowBytes(s, 3, 0, 80), "\xC7" + std::string(78, '\xC4') + "\xB6");
    expectAttr(s, 3, 0, 3, 79, 0x13, "divider");

    // The fields: rows 1..5 of the work window (screen rows 5..9), prompts
    // at column 1 (screen 2) in yellow, fields at 35 (screen 36) in bright
    // cyan, the current one, tag 1, in bright white on red.
    for (int i = 0; i < 5; ++i) {
        const int row = 5 + i;
        const std::string prompt = text(static_cast<std::uint16_t>(0x2001 + i));
        expectText(s, row, 2, prompt, 0x1E, "prompt");
        expectAttr(s, row, 36, row, 78, i == 0 ? 0x4F : 0x1B, "field");
    }
    expectText(s, 9, 36, "C:\\TEMP\\", 0x1B, "temporary directory's default");
    expectAttr(s, 4, 1, 4, 78, 0x1F, "work window");
    expectAttr(s, 10, 1, 23, 78, 0x1F, "work window");
}

TEST_F(EditorTest, OptionsFormShowsTheWords) {
    ASSERT_EQ(run({key::kDown, key::kEnter, kSnapshot, key::kEsc, key::kEsc, key::kEsc}), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    const Screen& s = snapshots_[0];
    const EditorTexts& t = editorTexts();
    const std::string title = text(msg::kOptionsTitle);
    expectText(s, 1, centred(1, 78, title), title, 0x1C, "title");
    for (int i = 0; i < 4; ++i) {
        expectText(s, 5 + i, 2, text(static_cast<std::uint16_t>(0x3001 + i)), 0x1E, "prompt");
        expectText(s, 5 + i, 46, t.noWord, i == 0 ? 0x4F : 0x1B, "option word");
    }
}

TEST_F(EditorTest, SaveQuestionBox) {
    ASSERT_EQ(run({key::kEsc, kSnapshot, key::kEsc}), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    const Screen& s = snapshots_[0];
    const EditorTexts& t = editorTexts();

    // Find the box by its single-line corners in bright white on red.
    int top = -1, left = -1;
    for (int r = 0; r < 25 && top < 0; ++r)
        for (int c = 0; c < 80; ++c)
            if (s.at(r, c).ch == 0xDA && s.at(r, c).attr == 0x4F) {
                top = r;
                left = c;
                break;
            }
    ASSERT_GE(top, 0) << "no question box";
    int right = left + 1;
    while (right < 80 && s.at(top, right).ch == 0xC4) ++right;
    int bottom = top + 1;
    while (bottom < 25 && s.at(bottom, left).ch == 0xB3) ++bottom;
    EXPECT_EQ(s.at(top, right).ch, 0xBF);
    EXPECT_EQ(s.at(bottom, left).ch, 0xC0);
    EXPECT_EQ(s.at(bottom, right).ch, 0xD9);
    expectAttr(s, top, left, top, right, 0x4F, "box border");
    expectAttr(s, bottom, left, bottom, right, 0x4F, "box border");
    // Centred on the screen.
    EXPECT_LE(std::abs((left + right) - 79), 1) << left << ".." << right;
    EXPECT_LE(std::abs((top + bottom) - 24), 1) << top << ".." << bottom;

    // The question inside in yellow on red, and the two buttons.
    const std::string question = text(msg::kSaveQuestion);
    const std::string inside = [&] {
        std::string all;
        for (int r = top + 1; r < bottom; ++r) all += ui::rowBytes(s, r, left + 1, right - left - 1) + "\n";
        return all;
    }();
    const std::string firstWord = question.substr(0, question.find(' '));
    const auto at = inside.find(firstWord);
    ASSERT_NE(at, std::string::npos) << inside;
    const int width = right - left;
    const int row = top + 1 + static_cast<int>(at) / width;
    const int col = left + 1 + static_cast<int>(at) % width;
    expectText(s, row, col, firstWord, 0x4E, "question");
    EXPECT_NE(inside.find(" " + t.yesWord + " "), std::string::npos) << inside;
    EXPECT_NE(inside.find(" " + t.noWord + " "), std::string::npos) << inside;
    EXPECT_LT(inside.find(t.yesWord), inside.rfind(t.noWord));
}

TEST_F(EditorTest, HelpWindowForTheItemUnderTheBar) {
    ASSERT_EQ(run({key::kDown, key::kF1, kSnapshot, key::kEsc, key::kEsc, key::kEsc}), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    const Screen& s = snapshots_[0];
    msgbase::HelpPage page;
    ASSERT_TRUE(texts_.helpPage(msg::kOptionsForm, page));

    // Rows 2..20, columns 8..71, single border in 0x4E, a shadow in 0x07.
    EXPECT_EQ(s.at(2, 8).ch, 0xDA);
    EXPECT_EQ(s.at(20, 71).ch, 0xD9);
    EXPECT_EQ(s.at(2, 8).attr, 0x4E);
    EXPECT_EQ(s.at(20, 8).attr, 0x4E);
    expectAttr(s, 3, 72, 21, 73, 0x07, "help shadow, right");
    expectAttr(s, 21, 10, 21, 73, 0x07, "help shadow, below");
    bool titled = false;
    for (int c = 9; c < 71 && !titled; ++c)
        titled = ui::rowBytes(s, 2, c, static_cast<int>(page.title.size())) == page.title;
    EXPECT_TRUE(titled) << "the page's title on the top border: " << page.title;
    const std::string firstLine = page.body.substr(0, page.body.find('\n'));
    bool shown = false;
    for (int r = 3; r < 20 && !shown; ++r)
        shown = ui::rowBytes(s, r, 9, 62).find(firstLine.substr(0, 40)) != std::string::npos;
    EXPECT_TRUE(shown) << "the body of page 0x3000: " << firstLine;
}

}  // namespace
}  // namespace configurator::test

namespace configurator::test {
namespace {

// The directory field check on texts from the file: trimmed and closed with
// a backslash when left, typed or not, their letters as they were; a text
// that fills its field keeps it without the backslash.
TEST_F(EditorTest, DirectoryFieldsFromTheFileAreNormalisedWhenLeft) {
    config::Record rec{};
    config::setDefaults(rec);
    config::setField(rec.ticDirectory, std::string(128, 'A'));
    config::setField(rec.inboundDirectory, "  c:\\in  ");
    config::setField(rec.newFilesList, "c:\\new.txt");
    config::setField(rec.destinationDirectory, "c:\\files");
    scratch_.write("cwd/KORVELD.CFG", std::string(reinterpret_cast<const char*>(&rec), sizeof rec));

    const ui::KeyCode y = ui::keyForChar('y');
    ASSERT_EQ(run({key::kEnter, key::kTab, key::kTab, key::kTab, key::kTab, key::kEsc, key::kEsc, y}), 0);
    const std::string file = config();
    ASSERT_EQ(file.size(), sizeof(config::Record));
    config::Record saved{};
    std::memcpy(&saved, file.data(), sizeof saved);
    EXPECT_EQ(config::fieldText(saved.ticDirectory), std::string(128, 'A'));
    EXPECT_EQ(config::fieldText(saved.inboundDirectory), "c:\\in\\");
    EXPECT_EQ(config::fieldText(saved.newFilesList), "c:\\new.txt");
    EXPECT_EQ(config::fieldText(saved.destinationDirectory), "c:\\files\\");
    EXPECT_EQ(config::fieldText(saved.tempDirectory), "C:\\TEMP\\");
    EXPECT_EQ(config::fieldText(saved.arjCommand), "ARJ.EXE e %1 %3\\ %2");
}

}  // namespace
}  // namespace configurator::test

namespace configurator::test {
namespace {

// The names of the three forms are spelled alike wherever they stand: the
// menu item (after its letter and two blanks), the form's title and its
// help page's title. The menu read "Paths and files", the form "Paths and
// Files".
TEST_F(EditorTest, EachFormIsNamedAlikeInTheMenuTheTitleAndTheHelp) {
    const struct {
        std::uint16_t item, title, help;
    } forms[] = {{msg::kMenuPaths, msg::kPathsTitle, msg::kPathsForm},
                 {msg::kMenuPaths + 1, msg::kOptionsTitle, msg::kOptionsForm},
                 {msg::kMenuPaths + 2, msg::kCommandsTitle, msg::kCommandsForm}};
    for (const auto& form : forms) {
        const std::string item = text(form.item);
        msgbase::HelpPage page;
        ASSERT_TRUE(texts_.helpPage(form.help, page)) << form.help;
        EXPECT_EQ(item.substr(3), text(form.title)) << item;
        EXPECT_EQ(page.title, text(form.title)) << form.help;
    }
}

// Help pages are broken into lines by what the help window shows, not by
// their source with its cross-reference markup: no line is wider than the
// window's body (60 columns), and a line of running text ends early only
// where the next word would not fit. Lines that start with a blank, a dash
// or a number, and examples, stand as they are.
TEST_F(EditorTest, HelpPagesAreBrokenEvenlyByWhatIsShown) {
    constexpr std::size_t kWidth = 60;
    const auto standsAlone = [](const std::string& line) {
        return line.empty() || line[0] == ' ' || line[0] == '-' || (line[0] >= '0' && line[0] <= '9') ||
               line.starts_with("Example:") || line.starts_with("Default:") || line.starts_with("See ");
    };
    for (const std::uint16_t base : std::initializer_list<std::uint16_t>{0x2000, 0x3000, 0x4000}) {
        for (std::uint16_t number = base; number <= base + 0x55; ++number) {
            msgbase::HelpPage page;
            if (!texts_.helpPage(number, page)) continue;
            std::vector<std::string> lines;
            std::vector<std::size_t> starts;
            for (std::size_t at = 0; at <= page.body.size();) {
                const std::size_t end = std::min(page.body.find('\n', at), page.body.size());
                lines.push_back(page.body.substr(at, end - at));
                starts.push_back(at);
                at = end + 1;
            }
            // What cannot be broken at the start of a line: its first word,
            // or the whole of a cross-reference that begins there.
            const auto firstUnit = [&](std::size_t i) {
                for (const msgbase::CrossReference& ref : page.references)
                    if (ref.position == starts[i]) return page.body.substr(ref.position, ref.length);
                return lines[i].substr(0, lines[i].find(' '));
            };
            for (std::size_t i = 0; i < lines.size(); ++i) {
                EXPECT_LE(lines[i].size(), kWidth) << std::hex << number << ": " << lines[i];
                if (i + 1 == lines.size() || standsAlone(lines[i]) || standsAlone(lines[i + 1])) continue;
                const std::string next = firstUnit(i + 1);
                EXPECT_GT(lines[i].size() + 1 + next.size(), kWidth)
                    << std::hex << number << ": \"" << lines[i] << "\" has room for \"" << next << "\"";
            }
        }
    }
}

}  // namespace
}  // namespace configurator::test
