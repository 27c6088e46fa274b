// The form engine on the test backend: movement, editing, pictures, key and
// leave routines, setting texts by tag, acceptance and what it stores.
#include "ui/form.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "support/kit_fixture.h"

namespace forms_test {
namespace {

using korveld::test::KitTest;
using korveld::test::kSnapshotKey;

using namespace ui;

// The editor's form work window: rows 4 to 23, columns 1 to 78, no border.
constexpr int kTop = 4;
// Form rows and columns count from the corner of this borderless window, so the tests add kTop and
// kLeft to reach a screen cell: form row 1, column 35 is screen row 5, column 36.
constexpr int kLeft = 1;

// The cast to an unsigned byte matters where char is signed: '\xFF' would otherwise widen to a
// negative number and not to 255.
KeyCode ch(char c) { return keyForChar(static_cast<std::uint8_t>(c)); }

// The tests queue their keys before calling run(), so a list must be followed by a key that ends
// the form, Ctrl-Enter or Esc.
void queue(TestBackend* backend, const std::vector<KeyCode>& keys) {
    for (KeyCode k : keys) backend->queueKey(k);
}

// Keeps the work window open and active for the test body. A form depends on that window after
// build() too: once it is closed, run() returns -1.
class FormTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // With no border, only the second attribute shows: 0x1F is what a test finds in window
        // cells that no field or prompt covers.
        window_ = openWindow(kTop, kLeft, 23, 78, Border::None, 0x13, 0x1F);
        // A fatal failure in SetUp makes gtest skip the test body, so no form is built without its
        // window.
        ASSERT_NE(window_, kNoWindow);
    }

    // One field: picture, buffer text, upper-casing.
    FormField field(std::uint16_t tag, int row, int column, const char* picture, char* buffer,
                    std::size_t size) {
        FormField f;
        f.tag = tag;
        f.row = row;
        // Prompts start at form column 1, and the tests place fields at column 35 or further
        // right, which leaves room for "Field 1".
        f.promptColumn = 1;
        f.fieldColumn = column;
        f.prompt = "Field " + std::to_string(tag);
        f.picture = picture;
        // The buffer stays the caller's. The form writes to it on acceptance, so it has to outlive
        // run().
        f.buffer = buffer;
        // The size counts the closing NUL: a picture of 10 positions needs 11 bytes, or the field
        // comes out shorter than its picture.
        f.bufferSize = size;
        // Gives each tag a page of its own, tag 1 page 0x2051 and tag 2 page 0x2052, so the F1
        // test can tell which field was asked about.
        f.helpPage = static_cast<std::uint16_t>(0x2050 + tag);
        return f;
    }

    WindowHandle window_ = kNoWindow;
};

// The movement layout: two columns of fields.
//   row 1: tag 1 (column 35)
//   row 2: tag 2 (column 35)
//   row 3: tag 3 (column 35)   tag 4 (column 60)
//   row 5:                     tag 5 (column 58)
struct MoveCase {
    const char* name;
    // Passed to run() as the tag to begin in; 9 matches none of the five fields.
    std::uint16_t start;
    std::vector<KeyCode> keys;
    std::uint16_t ends;
};

TEST_F(FormTest, MovementGoesToTheRightFieldAndWraps) {
    // Up from tag 5 (column 58) has two fields to choose from in row 3: column 35 is 23 away and
    // column 60 only 2, so tag 4 wins. Up from tag 4 finds a single field in row 2 and takes it,
    // however far left it is. Down from tag 3 passes over the empty row 4.
    const MoveCase cases[] = {
        {"tab", 1, {key::kTab}, 2},
        {"enter twice", 1, {key::kEnter, key::kEnter}, 3},
        {"tab wraps to the first", 5, {key::kTab}, 1},
        {"shift-tab wraps to the last", 1, {key::kShiftTab}, 5},
        {"down to the next row", 1, {key::kDown}, 2},
        {"down from row 3 to row 5", 3, {key::kDown}, 5},
        {"down from the bottom wraps to the top", 5, {key::kDown}, 1},
        {"up from the top wraps to the bottom row", 1, {key::kUp}, 5},
        {"up takes the nearest column", 5, {key::kUp}, 4},
        {"up from the right column", 4, {key::kUp}, 2},
        {"pgdn and pgup", 2, {key::kPgDn}, 5},
        {"pgup", 4, {key::kPgUp}, 1},
        {"unknown start tag: first field", 9, {}, 1},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh, zeroed buffers for each case, so no text carries over. They are declared before
        // the form that points into them and so outlive it.
        std::array<std::array<char, 11>, 5> buffers{};
        std::vector<FormField> fields;
        const int rows[] = {1, 2, 3, 3, 5};
        const int columns[] = {35, 35, 35, 60, 58};
        for (int i = 0; i < 5; ++i)
            fields.push_back(field(static_cast<std::uint16_t>(i + 1), rows[i], columns[i], "X(10)",
                                   buffers[i].data(), buffers[i].size()));
        Form form;
        ASSERT_EQ(form.build(fields), 0);
        queue(backend_, c.keys);
        // Ctrl-Enter accepts without moving, so currentTag() afterwards is the field the case's
        // own keys reached.
        backend_->queueKey(key::kCtrlEnter);
        EXPECT_EQ(form.run(c.start), 0);
        EXPECT_EQ(form.currentTag(), c.ends);
    }
}

struct EditCase {
    const char* name;
    const char* before;
    std::vector<KeyCode> keys;
    const char* after;
    // Bells expected for refused typing. A key that merely has nothing to do, such as Backspace at
    // the start, rings none.
    int bells;
};

TEST_F(FormTest, EditingKeysChangeTheText) {
    // A field is entered with the cursor on its first character. End goes behind the last one:
    // with ten letters in ten positions no room is left there, so typing rings the bell, while End
    // and Left stand on the j and Z replaces it. In "right stops after the text" the third Right
    // has no effect, or c would land one position too far.
    const EditCase cases[] = {
        {"overwrite is the start mode", "abcdef", {key::kRight, key::kRight, ch('Z')}, "abZdef", 0},
        {"insert after Ins", "abcdef", {key::kIns, key::kRight, key::kRight, ch('Z')}, "abZcdef", 0},
        {"end appends", "abcdef", {key::kEnd, ch('g'), ch('h')}, "abcdefgh", 0},
        {"backspace at the end", "abcdef", {key::kEnd, key::kBackspace}, "abcde", 0},
        {"backspace at the start does nothing", "abc", {key::kBackspace}, "abc", 0},
        {"del at the start", "abcdef", {key::kHome, key::kDel}, "bcdef", 0},
        {"ctrl-end cuts the rest", "abcdef", {key::kRight, key::kRight, key::kCtrlEnd}, "ab", 0},
        {"left stops at the start", "abc", {key::kLeft, ch('Q')}, "Qbc", 0},
        {"right stops after the text", "ab", {key::kRight, key::kRight, key::kRight, ch('c')}, "abc", 0},
        {"a full field refuses inserting", "abcdefghij", {key::kIns, ch('Z')}, "abcdefghij", 1},
        {"a full field refuses typing at its end", "abcdefghij", {key::kEnd, ch('Z')}, "abcdefghij", 1},
        {"the last position of a full field can be retyped", "abcdefghij",
         {key::kEnd, key::kLeft, ch('Z')}, "abcdefghiZ", 0},
        {"backspace at the end of a full field", "abcdefghij", {key::kEnd, key::kBackspace}, "abcdefghi", 0},
        {"space is a character", "ab", {key::kEnd, key::kSpace, ch('c')}, "ab c", 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[11] = {};
        // The longest text is ten letters, which with its NUL fills the 11 bytes exactly. A longer
        // case needs a larger buffer and picture.
        std::strcpy(buffer, c.before);
        Form form;
        ASSERT_EQ(form.build({field(1, 1, 35, "X(10)", buffer, sizeof buffer)}), 0);
        // The backend's bell count runs on through all the cases, so each one compares with the
        // count at its own start.
        const int bells = backend_->bells();
        queue(backend_, c.keys);
        backend_->queueKey(key::kCtrlEnter);
        EXPECT_EQ(form.run(), 0);
        EXPECT_STREQ(buffer, c.after);
        EXPECT_EQ(backend_->bells() - bells, c.bells);
    }
}

TEST_F(FormTest, OnlyTypedLettersAreMadeUpperCase) {
    char path[21] = "c:\\bbs";
    char command[21] = "unzip";
    char bang[11] = "ab";
    std::vector<FormField> fields = {
        field(1, 1, 35, "X(20)", path, sizeof path),
        field(2, 2, 35, "X(20)", command, sizeof command),
        field(3, 3, 35, "!(10)", bang, sizeof bang),
    };
    // Set on the first field alone: the second shows that typing keeps its case without it, the
    // third that a "!" picture needs no flag.
    fields[0].upperCase = true;
    Form form;
    ASSERT_EQ(form.build(fields), 0);
    // End has to come first. Entry is in overtype mode at the start of the field, so the four
    // typed characters would otherwise replace "c:\b" and not follow the loaded text.
    backend_->queueKeys({key::kEnd});
    backend_->queueText("\\tic");
    backend_->queueKeys({key::kTab, key::kEnd});
    backend_->queueText(" -o");
    backend_->queueKeys({key::kTab, key::kEnd});
    backend_->queueText("cd1");
    backend_->queueKey(key::kCtrlEnter);
    EXPECT_EQ(form.run(), 0);
    EXPECT_STREQ(path, "c:\\bbs\\TIC");   // the loaded text keeps its case
    EXPECT_STREQ(command, "unzip -o");    // as typed
    EXPECT_STREQ(bang, "abCD1");          // "!" positions make letters upper case
}

// A host path means its letters as they are: typed into a text that begins
// with '/', they keep their case, "!" positions included; before the slash,
// or in a DOS path, they are made upper case as ever.
TEST_F(FormTest, HostPathKeepsTheCaseOfTypedLetters) {
    struct Case {
        const char* loaded;
        std::vector<KeyCode> before;  // keys before the text is typed
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"", {}, "/srv/bbs/In", "/srv/bbs/In"},
        {"", {}, "c:\\bbs\\in", "C:\\BBS\\IN"},
        {"/srv", {key::kEnd}, "/bbs", "/srv/bbs"},
        {"/srv", {}, "x", "Xsrv"},      // over the slash: no host path any more
        {"srv", {}, "/bbs/", "/bbs/"},  // a slash typed over the start makes it one
    };
    for (const Case& c : cases) {
        for (const char* picture : {"X(20)", "!(20)"}) {
            char buffer[21] = {};
            std::snprintf(buffer, sizeof buffer, "%s", c.loaded);
            std::vector<FormField> fields = {field(1, 1, 35, picture, buffer, sizeof buffer)};
            fields[0].upperCase = true;
            fields[0].hostPathKeepsCase = true;
            Form form;
            ASSERT_EQ(form.build(fields), 0);
            for (const KeyCode k : c.before) backend_->queueKey(k);
            backend_->queueText(c.typed);
            backend_->queueKey(key::kCtrlEnter);
            EXPECT_EQ(form.run(), 0);
            EXPECT_STREQ(buffer, c.stored) << "loaded \"" << c.loaded << "\", typed \"" << c.typed << "\", " << picture;
        }
    }
}

TEST_F(FormTest, PicturesLimitLengthAndCharacters) {
    char digits[6] = "";
    char letters[6] = "";
    // Six bytes hold five characters and the NUL, so the 50 positions asked for are cut to 5.
    char longPicture[6] = "";
    char badPicture[5] = "";
    std::vector<FormField> fields = {
        field(1, 1, 35, "9(3)", digits, sizeof digits),
        field(2, 2, 35, "A(3)", letters, sizeof letters),
        field(3, 3, 35, "X(50)", longPicture, sizeof longPicture),
        field(4, 4, 35, "Q(3)", badPicture, sizeof badPicture),
    };
    Form form;
    ASSERT_EQ(form.build(fields), 0);
    EXPECT_EQ(form.fieldLength(1), 3);
    EXPECT_EQ(form.fieldLength(2), 3);
    EXPECT_EQ(form.fieldLength(3), 5);  // never more than the buffer holds
    EXPECT_EQ(form.fieldLength(4), 4);  // a bad picture: the buffer's size in X
    const int bells = backend_->bells();
    // A refused character does not move the cursor: after the a, the 2 still goes into the second
    // position, giving "123".
    backend_->queueText("1a2345");      // a refused, 4 and 5 past the end
    backend_->queueKey(key::kTab);
    backend_->queueText("x1Yz");        // 1 refused
    backend_->queueKey(key::kTab);
    backend_->queueText("abcdefg");     // f and g past the end
    backend_->queueKey(key::kTab);
    backend_->queueText("\x7F" "ok");   // DEL is no character
    backend_->queueKey(key::kCtrlEnter);
    EXPECT_EQ(form.run(), 0);
    EXPECT_STREQ(digits, "123");
    EXPECT_STREQ(letters, "xYz");
    EXPECT_STREQ(longPicture, "abcde");
    EXPECT_STREQ(badPicture, "ok");
    // Three bells in the digits field (a, 4, 5), one in the letters field (1) and two in the long
    // one (f, g). The DEL typed into the fourth field is dropped without a bell.
    EXPECT_EQ(backend_->bells() - bells, 3 + 1 + 2);
}

TEST_F(FormTest, AcceptanceStoresChangedFieldsTrimmedAndLeavesTheOthersAlone) {
    // Bytes after the NUL and trailing blanks must survive in an unchanged
    // field; a changed one loses its trailing blanks.
    char untouched[12] = {'a', 'b', ' ', ' ', '\0', 'X', 'Y', 'Z', '\x01', '\x7F', '\xFF', 'q'};
    char edited[12] = "keep";
    char viaTag[12] = "old";
    char before[sizeof untouched];
    // Copies the whole array, because a string comparison would stop at the NUL and miss a change
    // in the bytes after it.
    std::memcpy(before, untouched, sizeof untouched);
    Form form;
    ASSERT_EQ(form.build({field(1, 1, 35, "X(11)", untouched, sizeof untouched),
                          field(2, 2, 35, "X(11)", edited, sizeof edited),
                          field(3, 3, 35, "X(11)", viaTag, sizeof viaTag)}),
              0);
    EXPECT_EQ(form.fieldText(1), "ab  ");
    // Setting a text marks the field as changed, so acceptance stores it and trims it. The tab
    // goes as well as the blanks, which leaves "new".
    EXPECT_EQ(form.setFieldText(3, "new \t "), 0);
    EXPECT_TRUE(form.fieldChanged(3));
    EXPECT_FALSE(form.fieldChanged(1));
    // The two blanks typed at the end of field 2 make its text "keep  ", and storing trims it back
    // to "keep". Field 1 is entered and left without an edit, which must not count as a change.
    backend_->queueKeys({key::kTab, key::kEnd, key::kSpace, key::kSpace, key::kTab, key::kCtrlEnter});
    EXPECT_EQ(form.run(), 0);
    EXPECT_EQ(std::memcmp(untouched, before, sizeof untouched), 0);
    EXPECT_STREQ(edited, "keep");
    EXPECT_STREQ(viaTag, "new");
    EXPECT_EQ(form.setFieldText(99, "x"), -1);
}

TEST_F(FormTest, EscLeavesWithoutStoringUnlessTheKeyRoutineMapsIt) {
    char buffer[11] = "abc";
    {
        Form form;
        ASSERT_EQ(form.build({field(1, 1, 35, "X(10)", buffer, sizeof buffer)}), 0);
        backend_->queueKeys({key::kEnd, ch('d'), key::kEsc});
        EXPECT_EQ(form.run(), 1);
        EXPECT_STREQ(buffer, "abc");
    }
    // The key routine sees every key first: Esc becomes Ctrl-Enter, and
    // Ctrl-Enter itself is ignored (returns 0).
    std::vector<KeyCode> seen;
    // A key routine takes over the reading: it must call readKey() itself, and the form acts on
    // what it returns, with 0 meaning no key. Here d gives "abcd", the queued Ctrl-Enter is
    // swallowed, e gives "abcde", and Esc comes back as Ctrl-Enter and accepts.
    const KeyRoutine escapeAccepts = [&](Form&) -> KeyCode {
        const KeyCode k = readKey();
        seen.push_back(k);
        if (k == key::kCtrlEnter) return 0;
        return k == key::kEsc ? key::kCtrlEnter : k;
    };
    Form form;
    ASSERT_EQ(form.build({field(1, 1, 35, "X(10)", buffer, sizeof buffer)}, {}, escapeAccepts), 0);
    backend_->queueKeys({key::kEnd, ch('d'), key::kCtrlEnter, ch('e'), key::kEsc});
    EXPECT_EQ(form.run(), 0);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(seen, (std::vector<KeyCode>{key::kEnd, ch('d'), key::kCtrlEnter, ch('e'), key::kEsc}));
}

TEST_F(FormTest, KeyRoutineCanPushKeysAndSetFieldsByTag) {
    char word[4] = "NO ";
    char other[11] = "";
    // F5 puts YES in the current field; 'j' is pushed back as 'y'.
    const KeyRoutine routine = [&](Form& form) -> KeyCode {
        const KeyCode k = readKey();
        if (k == key::kF5) {
            // The field has three positions, so only "YES" is kept. Returning 0 afterwards stops
            // the form from handling F5 itself.
            form.setFieldText(form.currentTag(), "YES, longer than the field");
            return 0;
        }
        if (k == ch('j')) {
            // The pushed key is read on the next call, ahead of the Esc still in the queue. It
            // comes through this routine again, so it has to differ from the key tested here;
            // pushing j would go round without end.
            pushKey(ch('y'));
            return 0;
        }
        return k == key::kEsc ? key::kCtrlEnter : k;
    };
    Form form;
    ASSERT_EQ(form.build({field(1, 1, 45, "!(3)", word, sizeof word), field(2, 2, 45, "X(10)", other, sizeof other)},
                         {}, routine),
              0);
    backend_->queueKeys({key::kF5, key::kTab, ch('j'), key::kEsc});
    EXPECT_EQ(form.run(), 0);
    EXPECT_STREQ(word, "YES");  // cut to the field's length
    EXPECT_STREQ(other, "y");
}

TEST_F(FormTest, LeaveRoutinesRunOnEveryLeavingAndMayChangeTheirField) {
    char first[11] = " c:\\in ";
    char second[11] = "";
    std::vector<std::uint16_t> left;
    // Trims the blanks at both ends and adds a backslash if there is none. For " c:\in " the first
    // non-blank is at 1 and the last at 5, so substr takes 5 characters, "c:\in", and the stored
    // text becomes "c:\in\".
    const LeaveRoutine addBackslash = [&](Form& form, std::uint16_t tag) {
        left.push_back(tag);
        std::string text = form.fieldText(tag);
        const auto from = text.find_first_not_of(' ');
        // An empty or all-blank field stops here: substr would throw for a start of npos, and
        // back() must not be called on an empty string.
        if (from == std::string::npos) return;
        text = text.substr(from, text.find_last_not_of(' ') - from + 1);
        if (text.back() != '\\') text += '\\';
        form.setFieldText(tag, text);
    };
    std::vector<FormField> fields = {field(1, 1, 35, "X(10)", first, sizeof first),
                                     field(2, 2, 35, "X(10)", second, sizeof second)};
    fields[0].leave = addBackslash;
    fields[1].leave = addBackslash;
    Form form;
    ASSERT_EQ(form.build(fields), 0);
    // Leave field 1 untouched (it is trimmed and gets its backslash), type in
    // field 2 and accept there (its routine runs on acceptance).
    backend_->queueKey(key::kTab);
    backend_->queueText("d:\\x");
    backend_->queueKey(key::kCtrlEnter);
    EXPECT_EQ(form.run(), 0);
    // One entry per field, in the order of leaving: Tab leaves field 1, acceptance leaves field 2.
    // Field 1 had no typing, so its new text in the buffer comes from the routine's setFieldText.
    EXPECT_EQ(left, (std::vector<std::uint16_t>{1, 2}));
    EXPECT_STREQ(first, "c:\\in\\");
    EXPECT_STREQ(second, "d:\\x\\");
}

TEST_F(FormTest, ProgramTextsAreStoredAsTheyAreAndEditsKeepThePicture) {
    char number[4] = "12";
    char mixed[4] = "a12";
    Form form;
    // A failed build does not spoil the form: the same object is built again below and runs.
    ASSERT_EQ(form.build({field(1, 1, 35, "X(3)", nullptr, 0)}), -1);  // no buffer
    ASSERT_EQ(form.build({field(1, 1, 35, "9(3)", number, sizeof number),
                          field(2, 2, 35, "A9(2)", mixed, sizeof mixed)}),
              0);
    // setFieldText does not check the picture, and neither does leaving the field or accepting the
    // form, so "1x" reaches the buffer as it is.
    form.setFieldText(1, "1x");  // the program's text, though the picture refuses x
    const int bells = backend_->bells();
    // Del at the start would move 1 to the letter position, inserting would
    // move a to a digit position: both refused. Backspace at the end is fine.
    backend_->queueKeys({key::kTab, key::kDel, key::kIns, keyForChar('b'), key::kEnd, key::kBackspace,
                         key::kCtrlEnter});
    EXPECT_EQ(form.run(), 0);
    EXPECT_EQ(backend_->bells() - bells, 2);
    EXPECT_STREQ(number, "1x");
    EXPECT_STREQ(mixed, "a1");
}

TEST_F(FormTest, DrawsPromptsAndFieldsInTheirAttributes) {
    char path[21] = "C:\\TIC\\";
    char locked[11] = "fixed";
    char narrow[21] = "0123456789ABCDEF";
    std::vector<FormField> fields = {field(1, 1, 35, "X(20)", path, sizeof path),
                                     field(2, 2, 35, "X(10)", locked, sizeof locked),
                                     field(3, 3, 35, "X(20)", narrow, sizeof narrow)};
    fields[1].protectedField = true;
    // Width limits what is shown, not what is held: the field still takes 20 characters and
    // scrolls them through 6 cells.
    fields[2].width = 6;  // narrower than its 20 positions: scrolls
    Form form;
    ASSERT_EQ(form.build(fields), 0);
    // Nothing has run yet, so these checks show that build() itself draws the prompts and fields,
    // with no field in the editing attribute.
    const Screen& s = kitScreen();
    EXPECT_EQ(text(kTop + 1, kLeft + 1, 7), "Field 1");
    EXPECT_TRUE(allAttr(s, kTop + 1, kLeft + 1, 7, 0x1E));
    // The seven characters are followed by 13 blanks, since a field is drawn over its full width
    // in its own attribute.
    EXPECT_EQ(text(kTop + 1, kLeft + 35, 20), "C:\\TIC\\             ");
    EXPECT_TRUE(allAttr(s, kTop + 1, kLeft + 35, 20, 0x1B));
    EXPECT_TRUE(allAttr(s, kTop + 2, kLeft + 35, 10, 0x18));
    EXPECT_EQ(text(kTop + 3, kLeft + 35, 7), "012345 ");
    EXPECT_EQ(attr(kTop + 3, kLeft + 41), 0x1F);  // past the field's width: the window

    snapshotOnKey();
    // Tab skips the protected field; End scrolls field 3 to its end.
    backend_->queueKeys({kSnapshotKey, key::kTab, key::kEnd, kSnapshotKey, key::kCtrlEnter});
    EXPECT_EQ(form.run(), 0);
    ASSERT_EQ(snapshots_.size(), 2u);
    EXPECT_TRUE(allAttr(snapshots_[0], kTop + 1, kLeft + 35, 20, 0x4F));  // being edited
    EXPECT_TRUE(allAttr(snapshots_[0], kTop + 3, kLeft + 35, 6, 0x1B));
    EXPECT_TRUE(allAttr(snapshots_[1], kTop + 1, kLeft + 35, 20, 0x1B));
    // The text has 16 characters and End puts the cursor behind them at position 16. The six cells
    // then show positions 11 to 16: "BCDEF" and a blank for the cursor.
    EXPECT_EQ(text(snapshots_[1], kTop + 3, kLeft + 35, 6), "BCDEF ");
    EXPECT_TRUE(allAttr(snapshots_[1], kTop + 3, kLeft + 35, 6, 0x4F));
    // One Tab from field 1 lands on 3, because the protected field 2 cannot be entered.
    EXPECT_EQ(form.currentTag(), 3);
    // After the run no field shows the editing attribute.
    EXPECT_TRUE(allAttr(kitScreen(), kTop + 3, kLeft + 35, 6, 0x1B));
}

// A field left after its end was edited shows its start again, as it did
// before it was entered, not its tail.
TEST_F(FormTest, AFieldLeftShowsItsStartAgain) {
    char narrow[21] = "0123456789ABCDEF";
    char other[11] = "other";
    std::vector<FormField> fields = {field(1, 1, 35, "X(20)", narrow, sizeof narrow),
                                     field(2, 2, 35, "X(10)", other, sizeof other)};
    fields[0].width = 6;
    Form form;
    ASSERT_EQ(form.build(fields), 0);
    snapshotOnKey();
    // The second End scrolls the field to its tail again just before Esc. Without it the last
    // check would pass even if ending the run did not reset the view.
    backend_->queueKeys({key::kEnd, kSnapshotKey, key::kTab, kSnapshotKey, key::kShiftTab, key::kEnd, key::kEsc});
    EXPECT_EQ(form.run(), 1);
    ASSERT_EQ(snapshots_.size(), 2u);
    EXPECT_EQ(text(snapshots_[0], kTop + 1, kLeft + 35, 6), "BCDEF ");
    EXPECT_EQ(text(snapshots_[1], kTop + 1, kLeft + 35, 6), "012345");
    // Left by the end of the run as well.
    EXPECT_EQ(text(kTop + 1, kLeft + 35, 6), "012345");
}

// The editing mode shows: the form starts overtyping with a block caret,
// Insert gives an underline caret, and the mode routine hears of each.
TEST_F(FormTest, TheCaretAndTheModeRoutineShowInsertAndOvertype) {
    char a[11] = "abc";
    Form form;
    ASSERT_EQ(form.build({field(1, 1, 35, "X(10)", a, sizeof a)}), 0);
    std::vector<bool> modes;
    form.setModeRoutine([&](bool inserting) { modes.push_back(inserting); });
    std::vector<bool> blocks;
    // Gives the snapshot key an action for this test: it records the caret's shape. The refresh
    // comes first so that the backend has the caret as it stands at that moment.
    ui::setHelpKey(kSnapshotKey, [&] {
        ui::refreshScreen();
        blocks.push_back(backend_->caretBlock());
    });
    backend_->queueKeys({kSnapshotKey, key::kIns, kSnapshotKey, key::kIns, kSnapshotKey, key::kEsc});
    EXPECT_EQ(form.run(), 1);
    // Two presses of Ins make three calls: the first false is the mode reported when the run
    // starts, then true and false follow the key.
    EXPECT_EQ(modes, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(blocks, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(backend_->caretBlock());  // the usual caret after the form
}

TEST_F(FormTest, MouseClickMovesToAField) {
    char a[11] = "alpha";
    char b[11] = "beta";
    std::vector<std::uint16_t> left;
    std::vector<FormField> fields = {field(1, 1, 35, "X(10)", a, sizeof a), field(2, 2, 35, "X(10)", b, sizeof b)};
    fields[0].leave = [&](Form&, std::uint16_t tag) { left.push_back(tag); };
    Form form;
    ASSERT_EQ(form.build(fields), 0);
    // Column 37 is two past the field's start at 35, so the click lands on the t of "beta" and the
    // overtyped X gives "beXa".
    backend_->queueMouse(key::kMouseLeftDown, kTop + 2, kLeft + 37);  // field 2, third position
    backend_->queueText("X");
    backend_->queueMouse(key::kMouseLeftDown, kTop + 5, kLeft + 37);  // no field there
    backend_->queueKey(key::kCtrlEnter);
    EXPECT_EQ(form.run(), 0);
    // Only the click on field 2 left field 1. The click on the empty row moved nothing, so it ran
    // no leave routine.
    EXPECT_EQ(left, (std::vector<std::uint16_t>{1}));
    EXPECT_STREQ(b, "beXa");
    EXPECT_STREQ(a, "alpha");
}

TEST_F(FormTest, F1ShowsTheCurrentFieldsHelpPage) {
    char a[11] = "";
    char b[11] = "";
    std::vector<std::uint16_t> asked;
    ASSERT_EQ(defineHelp(HelpSettings{}, [&](std::uint16_t page, HelpText& out) {
                  asked.push_back(page);
                  out.title = "Field help";
                  return true;
              }),
              0);
    Form form;
    ASSERT_EQ(form.build({field(1, 1, 35, "X(10)", a, sizeof a), field(2, 2, 35, "X(10)", b, sizeof b)}), 0);
    // F1 is taken by the kit before any key routine would see it.
    backend_->queueKeys({key::kF1, key::kEsc, key::kTab, key::kF1, key::kEsc, key::kCtrlEnter});
    EXPECT_EQ(form.run(), 0);
    EXPECT_EQ(asked, (std::vector<std::uint16_t>{0x2051, 0x2052}));
}

TEST_F(FormTest, CaretShowsWhileEditingAndComesBackAsItWas) {
    char a[11] = "abc";
    std::vector<bool> shown;
    ASSERT_EQ(defineHelp(HelpSettings{}, [&](std::uint16_t, HelpText&) {
                  refreshScreen();
                  shown.push_back(backend_->caretVisible());
                  return false;
              }),
              0);
    // Called once per key the form wants, but one call can use up several: the second records
    // true, then its readKey() handles F1, where the help callback records false, and Esc, and
    // returns Left. The third call records the last true, which makes four entries.
    const KeyRoutine look = [&](Form&) -> KeyCode {
        refreshScreen();
        shown.push_back(backend_->caretVisible());
        return readKey();
    };
    Form form;
    ASSERT_EQ(form.build({field(1, 2, 35, "X(10)", a, sizeof a)}, {}, look), 0);
    // The program hid the caret and keeps the user's state in the kit's slot.
    showCursor();
    saveCursor();
    // The kit's slot now holds "shown" while the caret is hidden. If the form used that slot for
    // its own saving, the restoreCursor() below would bring back the hidden state.
    hideCursor();
    backend_->queueKeys({key::kRight, key::kF1, key::kEsc, key::kLeft, key::kCtrlEnter});
    EXPECT_EQ(form.run(), 0);
    refreshScreen();
    // Shown in the form (at the cursor's place), hidden in the help window,
    // shown again after it; hidden once the form is done.
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false, true}));
    EXPECT_FALSE(backend_->caretVisible());
    restoreCursor();
    refreshScreen();
    EXPECT_TRUE(backend_->caretVisible());
}

TEST_F(FormTest, RunFailsWithoutAFormOrItsWindow) {
    Form empty;
    EXPECT_EQ(empty.run(), -1);
    EXPECT_EQ(empty.build({}), -1);
    char a[4] = "";
    char b[4] = "";
    Form twice;
    // Tags must be unique within a form, since setting a text, reading it and starting a run all
    // find a field by its tag.
    EXPECT_EQ(twice.build({field(1, 1, 35, "X(3)", a, sizeof a), field(1, 2, 35, "X(3)", b, sizeof b)}), -1);
    Form form;
    ASSERT_EQ(form.build({field(1, 1, 35, "X(3)", a, sizeof a)}), 0);
    closeWindow(window_);
    EXPECT_EQ(form.run(), -1);
}

struct PictureCase {
    const char* picture;
    bool good;
    // The expected expansion, one letter per position. A null pointer leaves the comparison out,
    // as for the 128 positions checked after the loop; a bad picture expects an empty string.
    const char* positions;
};

TEST(PictureTest, ParsesLettersAndCounts) {
    // A letter without a count stands for one position, so "X(3)9" gives "XXX9", and a small
    // letter counts as its capital: "A(2)x" gives "AAX". A count must be digits, above zero and
    // closed by a bracket.
    const PictureCase cases[] = {
        {"!(128)", true, nullptr},  {"X(3)9", true, "XXX9"}, {"!!!", true, "!!!"},
        {"A(2)x", true, "AAX"},     {"9(0)", false, ""},     {"9(", false, ""},
        {"9(3", false, ""},         {"9()", false, ""},      {"Q", false, ""},
        {"", false, ""},            {"X(2a)", false, ""},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.picture);
        std::string positions;
        EXPECT_EQ(parsePicture(c.picture, positions), c.good);
        // Comparing a std::string with a null pointer is undefined, so the cases without an
        // expansion have to skip this.
        if (c.positions) {
            EXPECT_EQ(positions, c.positions);
        }
    }
    std::string positions;
    EXPECT_TRUE(parsePicture("!(128)", positions));
    EXPECT_EQ(positions, std::string(128, '!'));
    // The count is too large for 64 bits, so it must not wrap round while it is read; the limit of
    // 45 decides the length. The string still holds the 128 marks from before, so the size also
    // shows that it is replaced and not added to.
    EXPECT_TRUE(parsePicture("X(99999999999999999999)", positions, 45));
    EXPECT_EQ(positions.size(), 45u);
    EXPECT_TRUE(pictureAccepts('X', ' '));
    EXPECT_TRUE(pictureAccepts('!', 0xB0));
    // 127 and 31 lie just outside the printable ASCII range of 32 to 126. Bytes above it are a
    // separate matter: "!" takes 0xB0.
    EXPECT_FALSE(pictureAccepts('X', 127));
    EXPECT_FALSE(pictureAccepts('X', 31));
    EXPECT_FALSE(pictureAccepts('9', 'a'));
    EXPECT_FALSE(pictureAccepts('A', '1'));
}

}  // namespace
}  // namespace forms_test
