// The project's own texts: every number the programs and the kit use is
// there, and each text fits where it is shown.

#include <gtest/gtest.h>

#include <cctype>
#include <map>

#include "msgbase/base_fixture.h"
#include "msgbase/message_numbers.h"
#include "ui/message_numbers.h"

namespace {

namespace msg = msgbase::msg;

// The map is built on the first call and then shared by the tests. It holds pointers into the
// vector behind sourceTexts(), so that vector must stay in place and unchanged while the tests
// run.
const std::map<std::uint16_t, const msgbase::SourceText*>& byNumber() {
    static const auto map = [] {
        std::map<std::uint16_t, const msgbase::SourceText*> m;
        for (const auto& t : korveld::test::sourceTexts()) m[t.number] = &t;
        return m;
    }();
    return map;
}

// Numbers come as int so that a loop can count through a block (0x2031 + i).
const std::string& text(int number) {
    // A missing number yields this empty string. It is static because the function returns a
    // reference, which must outlive the call.
    static const std::string none;
    const auto found = byNumber().find(static_cast<std::uint16_t>(number));
    return found == byNumber().end() ? none : found->second->decoded;
}

bool has(std::uint16_t number) { return byNumber().count(number) != 0; }
// The has() check comes first because at() throws for a number that is not in the map.
bool isHelp(std::uint16_t number) { return has(number) && byNumber().at(number)->help; }

// The number of positions of a picture, or -1 when it does not follow the
// notation (letters X ! 9 A, each with an optional count in parentheses).
int picturePositions(const std::string& picture) {
    // For "X(45)" the letter sets the count to 1, the parentheses replace it with 45, and 45 is
    // added. "99!" has no counts and gives 3. An empty picture gives 0, so a missing text cannot
    // pass for a valid picture of some length.
    int positions = 0;
    for (std::size_t i = 0; i < picture.size();) {
        // A 9 is a picture letter here but a digit inside parentheses, so "9(3)" is three
        // positions.
        if (std::string("X!9A").find(picture[i]) == std::string::npos) return -1;
        ++i;
        int count = 1;
        if (i < picture.size() && picture[i] == '(') {
            const std::size_t close = picture.find(')', i);
            if (close == std::string::npos || close == i + 1) return -1;
            count = std::stoi(picture.substr(i + 1, close - i - 1));
            i = close + 1;
        }
        positions += count;
    }
    return positions;
}

// Both ends belong to the range; a single number is written with first equal to last.
struct Range {
    std::uint16_t first;
    std::uint16_t last;
};

TEST(Texts, EveryNumberOfTheProgramsAndTheKitIsThere) {
    const Range ranges[] = {
        {35, 38}, {48, 48}, {80, 90}, {0x1FFF, 0x2005}, {0x2031, 0x2035}, {0x2051, 0x2055},
        {0x2FFF, 0x3004}, {0x3031, 0x3034}, {0x3051, 0x3054}, {0x3FFF, 0x4004}, {0x4031, 0x4034},
        {0x4051, 0x4054}, {0x9FFF, 0x9FFF}, {0xF000, 0xF01B}, {0xF100, 0xF124}, {0xF1FF, 0xF204},
        {0xF300, 0xF31B}, {0xF400, 0xF414}, {0xF500, 0xF502}, {0xF600, 0xF608},
    };
    for (const auto& r : ranges) {
        // The counter is wider than 16 bits, so the loop would still end if a range reached
        // 0xFFFF, where a 16-bit counter would wrap to 0.
        for (unsigned n = r.first; n <= r.last; ++n) {
            // This check tells a missing message from an empty one, since text() returns an empty
            // string for both.
            EXPECT_TRUE(has(static_cast<std::uint16_t>(n))) << std::hex << "message 0x" << n;
            EXPECT_FALSE(text(static_cast<int>(n)).empty()) << std::hex << "message 0x" << n;
        }
    }
}

TEST(Texts, YesAndNoWordsBeginWithDifferentCapitals) {
    const std::string yes = text(msg::kYesWord);
    const std::string no = text(msg::kNoWord);
    ASSERT_FALSE(yes.empty());
    ASSERT_FALSE(no.empty());
    // The cast is needed because isupper is undefined for negative values, which a plain char may
    // hold.
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(yes[0])));
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(no[0])));
    EXPECT_NE(yes[0], no[0]);
    EXPECT_EQ(yes, "Yes");
    EXPECT_EQ(no, "No");
}

TEST(Texts, PicturesFollowTheNotationAndFitTheBuffers) {
    // The pictures of a form have consecutive numbers, one for each field, so the constant plus i
    // picks the field. Each must come to exactly the given number of positions, not merely stay
    // below it.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(picturePositions(text(msg::kPathsPictures + i)), 128) << "paths field " << i + 1;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(picturePositions(text(msg::kOptionsPictures + i)), 3) << "options field " << i + 1;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(picturePositions(text(msg::kCommandsPictures + i)), 45) << "commands field " << i + 1;
}

TEST(Texts, EachTextFitsWhereItIsShown) {
    // The width is the largest size allowed, in bytes of the decoded text, so escapes count as
    // what they become.
    struct Fit {
        std::uint16_t number;
        std::size_t width;
        const char* where;
    };
    const Fit fits[] = {
        {msg::kCreateDirectory, 126, "after a path in the 256-byte work path"},
        {msg::kNotSaved, 70, "a line of the error box"},
        {msg::kSavedNotCommitted, 70, "a line of the error box"},
        {msg::kNotCreated, 70, "a line of the error box"},
        {msg::kMenuPaths, 48, "a menu bar, 14 columns in"},
        {msg::kMenuOptions, 48, "a menu bar, 14 columns in"},
        {msg::kMenuCommands, 48, "a menu bar, 14 columns in"},
        {msg::kMenuHeading, 62, "the main menu's inner row"},
        {msg::kHintHelp, 18, "the bottom border before offset 20"},
        {msg::kHintFormLeave, 58, "the form frame's border from offset 20"},
        {msg::kHintMenuLeave, 18, "the main menu's border from offset 45"},
        {msg::kNoticeLine, 78, "a line of the screen"},
        {msg::kPathsTitle, 78, "the form frame's row"},
        {msg::kOptionsTitle, 78, "the form frame's row"},
        {msg::kCommandsTitle, 78, "the form frame's row"},
    };
    // Only the upper limit is tested here; a missing text reads as empty and has size 0.
    for (const auto& f : fits) {
        EXPECT_LE(text(f.number).size(), f.width) << std::hex << "message 0x" << f.number << ": " << f.where;
    }
    // The paths form has five fields and the other two have four, so the loop bounds here match
    // those of the picture checks.
    for (int i = 0; i < 5; ++i) EXPECT_LE(text(msg::kPathsPrompts + i).size(), 33u) << "paths prompt " << i + 1;
    for (int i = 0; i < 4; ++i) EXPECT_LE(text(msg::kOptionsPrompts + i).size(), 43u) << "options prompt " << i + 1;
    for (int i = 0; i < 4; ++i) EXPECT_LE(text(msg::kCommandsPrompts + i).size(), 33u) << "commands prompt " << i + 1;
    // The menu items show their select letters A, B and C first.
    EXPECT_EQ(text(msg::kMenuPaths)[0], 'A');
    // On an empty string, index 0 gives a NUL character, so a missing menu text fails the
    // comparison without reading out of bounds.
    EXPECT_EQ(text(msg::kMenuOptions)[0], 'B');
    EXPECT_EQ(text(msg::kMenuCommands)[0], 'C');
}

TEST(Texts, HelpPagesOfTheMenuAndEveryField) {
    // The pages are listed by number, not taken from the constants, and a plain text under one of
    // these numbers does not count as a help page.
    const std::uint16_t pages[] = {0x2000, 0x2051, 0x2052, 0x2053, 0x2054, 0x2055, 0x3000, 0x3051, 0x3052,
                                   0x3053, 0x3054, 0x4000, 0x4051, 0x4052, 0x4053, 0x4054};
    for (std::uint16_t p : pages) EXPECT_TRUE(isHelp(p)) << std::hex << "help page 0x" << p;
    // Each menu item's page leads to the pages of its form's fields.
    for (std::uint16_t base : {msg::kPathsForm, msg::kOptionsForm, msg::kCommandsForm}) {
        // Field pages start 0x51 above the form's page: for a form page of 0x2000 with five fields
        // they are 0x2051 to 0x2055.
        const int fields = base == msg::kPathsForm ? 5 : 4;
        for (int i = 0; i < fields; ++i) {
            bool linked = false;
            // The result is gathered with |= because the link may stand anywhere among the page's
            // references, and a later one must not clear a match.
            for (const auto& r : byNumber().at(base)->references) linked |= r.page == base + 0x51 + i;
            EXPECT_TRUE(linked) << std::hex << "page 0x" << base << " to field page 0x" << base + 0x51 + i;
        }
    }
}

TEST(Texts, MonthNames) {
    const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    // Months count from 0, so January is at kMonthNames itself and December at kMonthNames + 11;
    // the twelve numbers must stay consecutive and in calendar order.
    for (int m = 0; m < 12; ++m) EXPECT_EQ(text(static_cast<std::uint16_t>(ui::msg::kMonthNames + m)), months[m]);
}

}  // namespace
