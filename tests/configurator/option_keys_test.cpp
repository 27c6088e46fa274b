// The yes/no words and the options form's keys: pure rules, as tables.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "configurator/option_keys.h"
#include "configurator/texts.h"

namespace configurator {
namespace {

using ui::KeyCode;

// An option's word has a fixed width of three, so a national text of any length gives a word that
// fits its slot. "Yessir" is cut to "Yes" with its case kept, and an empty message still gives
// three blanks rather than an empty word.
TEST(WordFromMessage, TakesThreeCharactersPaddedWithBlanks) {
    struct Case {
        const char* message;
        const char* word;
    };
    const Case cases[] = {
        {"J", "J  "},        // one letter: two blanks follow
        {"YES", "YES"},      // three: unchanged
        {"Yessir", "Yes"},   // longer: cut after the third
        {"NO", "NO "},
        {"", "   "},
    };
    for (const Case& c : cases) EXPECT_EQ(wordFromMessage(c.message), c.word) << c.message;
}

// Only Esc is mapped; the loop feeds keys that must come back unchanged, Ctrl-Enter itself and the
// code 0 among them. The options form is stricter: in the table below a typed Ctrl-Enter gives 0,
// and only Esc yields its code.
TEST(EscapeAccepts, EscBecomesCtrlEnterAndEverythingElsePasses) {
    EXPECT_EQ(escapeAccepts(ui::key::kEsc), ui::key::kCtrlEnter);
    for (KeyCode k : {ui::key::kEnter, ui::key::kCtrlEnter, ui::key::kTab, ui::key::kF1,
                      KeyCode{0x2E63}, KeyCode{0x0000}})
        EXPECT_EQ(escapeAccepts(k), k);
}

// One row of the table: the key, the field's present text and the two words go in, the last three
// members are what must come out. Rows are filled by position, so a member moved here shifts the
// meaning of every row.
struct KeyCase {
    const char* what;
    KeyCode key;
    const char* field;
    const char* yes;
    const char* no;
    // 0 when no key is to be pushed back.
    KeyCode push;
    SetText set;
    // The key handed on to the engine, or 0 when it is swallowed, as it also is when a word is set
    // or another key is pushed.
    KeyCode result;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase. The hex setting stays on the stream: a number written after a case would come out in
// hex too.
std::ostream& operator<<(std::ostream& out, const KeyCase& c) {
    return out << c.what << " (key 0x" << std::hex << c.key << ", field '" << c.field
               << "', words '" << c.yes << "'/'" << c.no << "')";
}

// The low byte is the character, 0x79 for y and 0x6E for n; upper-case Y, 0x1559 in the table,
// differs from kY in that byte alone.
constexpr KeyCode kY = 0x1579, kN = 0x316E;

// A national letter takes two passes. With the words "JA " and "NEI", j gives push 0x1579 and sets
// nothing; that y, once read, is a key of its own and sets the yes word, as the "y still sets yes"
// row shows. Space depends on the field: the yes word turns to no, while the no word or an empty
// field turns to yes.
const KeyCase kKeyCases[] = {
    // English words: y, n, Space, Esc.
    {"y sets yes", kY, "NO ", "YES", "NO ", 0, SetText::YesWord, 0},
    {"n sets no", kN, "YES", "YES", "NO ", 0, SetText::NoWord, 0},
    {"Space on yes sets no", 0x3920, "YES", "YES", "NO ", 0, SetText::NoWord, 0},
    {"Space on no sets yes", 0x3920, "NO ", "YES", "NO ", 0, SetText::YesWord, 0},
    {"Space on an empty field sets yes", 0x3920, "", "YES", "NO ", 0, SetText::YesWord, 0},
    {"Esc accepts", 0x011B, "YES", "YES", "NO ", 0, SetText::None, 0x1C0A},
    {"Ctrl-Enter is ignored", 0x1C0A, "YES", "YES", "NO ", 0, SetText::None, 0},
    // Upper-case Y and N are characters for the engine to write.
    {"upper-case Y typed", 0x1559, "NO ", "YES", "NO ", 0, SetText::None, 0x1559},
    {"upper-case N typed", 0x314E, "YES", "YES", "NO ", 0, SetText::None, 0x314E},
    // Moving and leaving pass.
    {"Tab", 0x0F09, "YES", "YES", "NO ", 0, SetText::None, 0x0F09},
    {"Shift-Tab", 0x0F00, "YES", "YES", "NO ", 0, SetText::None, 0x0F00},
    {"Enter", 0x1C0D, "YES", "YES", "NO ", 0, SetText::None, 0x1C0D},
    {"Up", 0x4800, "YES", "YES", "NO ", 0, SetText::None, 0x4800},
    {"Down", 0x5000, "YES", "YES", "NO ", 0, SetText::None, 0x5000},
    {"PgUp", 0x4900, "YES", "YES", "NO ", 0, SetText::None, 0x4900},
    {"PgDn", 0x5100, "YES", "YES", "NO ", 0, SetText::None, 0x5100},
    {"left press", 0xD421, "YES", "YES", "NO ", 0, SetText::None, 0xD421},
    {"middle double click", 0xD444, "YES", "YES", "NO ", 0, SetText::None, 0xD444},
    {"mouse moved", 0xD450, "YES", "YES", "NO ", 0, SetText::None, 0xD450},
    {"triple click", 0xD453, "YES", "YES", "NO ", 0, SetText::None, 0xD453},
    {"engine code 0x0020", 0x0020, "YES", "YES", "NO ", 0, SetText::None, 0x0020},
    {"engine code 0x00D4", 0x00D4, "YES", "YES", "NO ", 0, SetText::None, 0x00D4},
    // Editing keys and other characters are swallowed.
    {"Left", 0x4B00, "YES", "YES", "NO ", 0, SetText::None, 0},
    {"Right", 0x4D00, "YES", "YES", "NO ", 0, SetText::None, 0},
    {"Home", 0x4700, "YES", "YES", "NO ", 0, SetText::None, 0},
    {"End", 0x4F00, "YES", "YES", "NO ", 0, SetText::None, 0},
    {"Backspace", 0x0E08, "YES", "YES", "NO ", 0, SetText::None, 0},
    {"Del", 0x5300, "YES", "YES", "NO ", 0, SetText::None, 0},
    {"a letter of neither word", 0x1E61, "YES", "YES", "NO ", 0, SetText::None, 0},
    {"a mouse code not in the list", 0xD423, "YES", "YES", "NO ", 0, SetText::None, 0},
    // National words whose first letters are not Y and N: either case of the
    // first letter is pushed back as y or n; y and n keep working.
    {"j is pushed as y", 0x246A, "NEI", "JA ", "NEI", kY, SetText::None, 0},
    {"J is pushed as y", 0x244A, "NEI", "JA ", "NEI", kY, SetText::None, 0},
    {"o of OUI is pushed as y", 0x186F, "OUI", "OUI", "NON", kY, SetText::None, 0},
    {"k is pushed as n", 0x256B, "JA ", "JA ", "KEI", kN, SetText::None, 0},
    {"K is pushed as n", 0x254B, "JA ", "JA ", "KEI", kN, SetText::None, 0},
    {"y still sets yes", kY, "KEI", "JA ", "KEI", 0, SetText::YesWord, 0},
    {"n still sets no", kN, "JA ", "JA ", "KEI", 0, SetText::NoWord, 0},
    {"Space on a national yes", 0x3920, "JA ", "JA ", "KEI", 0, SetText::NoWord, 0},
    {"Y with national words is ignored", 0x1559, "JA ", "JA ", "KEI", 0, SetText::None, 0},
};

class OptionsKey : public testing::TestWithParam<KeyCase> {};

// The three results are checked apart, so one failing row shows each part that differs. The row is
// streamed because the test's name carries only its index.
TEST_P(OptionsKey, ActsAsTheTableSays) {
    const KeyCase& c = GetParam();
    const OptionsKeyAction a = decideOptionsKey(c.key, c.field, c.yes, c.no);
    EXPECT_EQ(a.push, c.push) << c;
    EXPECT_EQ(a.set, c.set) << c;
    EXPECT_EQ(a.result, c.result) << c;
}

// Each row becomes a test of its own, numbered from 0; a row put in the middle renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Table, OptionsKey, testing::ValuesIn(kKeyCases));

// The arguments follow the order of the word slots: a goes with words[0], d with words[3].
config::Record flagsRecord(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    config::Record rec{};
    rec.deleteTicAfterPlacing = a;
    rec.deleteInboundAfterPlacing = b;
    rec.renameTicWhenMissing = c;
    rec.renameTicWhenDuplicate = d;
    return rec;
}

TEST(OptionWords, FlagsBecomeWordsAndWordsBecomeZeroOrOne) {
    config::Record rec = flagsRecord(0, 1, 2, 0xFF);
    OptionWords words{};
    optionWordsFromFlags(rec, words, "YES", "NO ");
    EXPECT_STREQ(words.words[0], "NO ");
    EXPECT_STREQ(words.words[1], "YES");
    EXPECT_STREQ(words.words[2], "YES");  // any non-zero byte is yes
    EXPECT_STREQ(words.words[3], "YES");

    // The no word isn't passed: a slot is either yes or, failing that, 0.
    flagsFromOptionWords(words, rec, "YES");
    EXPECT_EQ(rec.deleteTicAfterPlacing, 0);
    EXPECT_EQ(rec.deleteInboundAfterPlacing, 1);
    EXPECT_EQ(rec.renameTicWhenMissing, 1);  // 2 from the file becomes 1
    EXPECT_EQ(rec.renameTicWhenDuplicate, 1);
}

TEST(OptionWords, OnlyTheFirstCharacterCounts) {
    // 9 is neither result, so a flag the call left untouched would show.
    config::Record rec = flagsRecord(9, 9, 9, 9);
    OptionWords words{};
    std::strcpy(words.words[0], "YNN");
    std::strcpy(words.words[1], "NYY");
    // An empty slot has no first letter to match, so it reads as no.
    std::strcpy(words.words[2], "");
    std::strcpy(words.words[3], "y  ");  // compared as it stands
    flagsFromOptionWords(words, rec, "YES");
    EXPECT_EQ(rec.deleteTicAfterPlacing, 1);
    EXPECT_EQ(rec.deleteInboundAfterPlacing, 0);
    EXPECT_EQ(rec.renameTicWhenMissing, 0);
    EXPECT_EQ(rec.renameTicWhenDuplicate, 0);
}

// The flag 0 becomes "SIN", whose S is also the first letter of "SI ", so it comes back as 1. The
// trip through the words keeps a flag of 0 only if the two words begin differently.
TEST(OptionWords, WordsWithTheSameFirstLetterReadAsYes) {
    config::Record rec = flagsRecord(0, 1, 0, 1);
    OptionWords words{};
    optionWordsFromFlags(rec, words, "SI ", "SIN");
    flagsFromOptionWords(words, rec, "SI ");
    EXPECT_EQ(rec.deleteTicAfterPlacing, 1);
    EXPECT_EQ(rec.deleteInboundAfterPlacing, 1);
    EXPECT_EQ(rec.renameTicWhenMissing, 1);
    EXPECT_EQ(rec.renameTicWhenDuplicate, 1);
}

}  // namespace
}  // namespace configurator
