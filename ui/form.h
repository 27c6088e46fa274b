#pragma once
// Entry forms: a table of fields, each a prompt and an edit field tied to a
// text buffer of the program, run in the active window until accepted.
//
// Building a form (Form::build) writes every prompt at its row and prompt
// column in the prompt attribute and shows every field with its first
// contents, the present text of its buffer (up to its NUL, cut to the
// field's length), in the field attribute. Running it (Form::run) edits the
// fields in the window; the buffers change only on acceptance, and then only
// the fields whose text was changed: their text is stored with its trailing
// bytes 1 to 32 removed and a NUL. Unchanged fields leave their buffers
// alone, byte for byte.
//
// Pictures say how many characters a field takes and which: a sequence of
// position letters, each optionally followed by a repeat count in
// parentheses:
//   X   any character from 32 up (127 excepted), kept as typed
//   !   the same, with typed letters a..z made upper case
//   9   a digit 0..9
//   A   a letter A..Z or a..z
// "!(128)" is 128 positions; "X(45)" 45; "!!!" equals "!(3)". The number of
// positions is the field's length, never more than its buffer holds (buffer
// size - 1). An empty or malformed picture makes the field buffer size - 1
// positions of X. A field shown narrower than its length (its screen width:
// the length, cut at the window's right edge, or the width the table gives)
// scrolls sideways with the cursor.
//
// Typed letters are made upper case in a field marked upperCase, and at a
// "!" position; texts that the program puts in (the buffer's text,
// setFieldText) are shown and stored as they are. In a field marked
// hostPathKeepsCase, a text that begins with '/' is a host path, whose
// letters mean what they say: typed into such a text, they keep their case
// (at "!" positions too). The picture is kept as the
// user edits: a typed character its position refuses, and an insertion or
// deletion that would move typed characters to positions refusing them, only
// sound the bell. So acceptance has nothing left to refuse and always ends
// the form (a form that kept refusing would never end where keys run out and
// readKey answers Esc).
//
// Keys, after the form's key routine has had them (see KeyRoutine):
//   characters (32 to 255 but 127)  written at the cursor, if the picture
//                    takes them there: overtyping (the mode a form starts
//                    in) or inserting (a full field refuses; the bell)
//   Insert           switches between overtyping and inserting; the caret
//                    shows the mode (an underline while inserting, a block
//                    while overtyping), and so does the program's mode
//                    routine (ticconf: a word on the frame's bottom border)
//   Left / Right     one position; Home / End: the start / after the text
//   Backspace        deletes before the cursor; Del at the cursor
//   Ctrl-End         deletes from the cursor to the end of the field
//   Enter / Tab      the next field; Shift-Tab the previous one
//   Up / Down        the nearest field above / below on the screen (the
//                    nearest column on that row); PgUp / PgDn the first /
//                    last field. Every movement wraps: moving never ends a
//                    form.
//   F1               the current field's help page (help.h; the form keeps
//                    the help context on the current field's page, so the
//                    kit's help key shows it too)
//   Ctrl-Enter       accepts: the current field's leave routine runs, then
//                    every changed field is stored
//   Esc              leaves the form without storing anything (a key
//                    routine may map Esc to Ctrl-Enter instead)
//   mouse            a left press on a field makes it current, the cursor
//                    at the position clicked
// Other keys are ignored. Entering a field puts the cursor at its start;
// a field left shows its start again.
// Protected fields are drawn in their attribute and never become current.
//
// Leave routines run whenever their field is left: by any movement (also to
// the same field, as a one-field form's Tab does) and on acceptance. They may
// change the field (setFieldText); what they return plays no part.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/kit.h"

namespace ui {

class Form;

// The key routine: called whenever the engine wants the next key. It reads
// the key itself (ui::readKey, which has already run the help key) and
// returns the key the engine acts on; 0 means the key is ignored. It may
// push keys (ui::pushKey) and change fields. Without one the engine reads
// the keys itself.
using KeyRoutine = std::function<KeyCode(Form& form)>;
// Told the editing mode (true: inserting) as the form starts to run and
// whenever Insert switches it.
using ModeRoutine = std::function<void(bool inserting)>;
// A leave routine: `tag` is the field being left, still the current one.
using LeaveRoutine = std::function<void(Form& form, std::uint16_t tag)>;

struct FormField {
    std::uint16_t tag = 0;        // unique within the form, not 0
    int row = 0;                  // window-relative row of prompt and field
    int promptColumn = 0;
    int fieldColumn = 0;
    std::string prompt;           // CP437 bytes
    std::string picture;          // picture notation (above)
    char* buffer = nullptr;       // the program's text, NUL-terminated
    std::size_t bufferSize = 0;   // bytes of the buffer, the NUL's included
    std::uint16_t helpPage = 0;   // 0: none
    bool upperCase = false;       // typed letters made upper case
    bool hostPathKeepsCase = false;  // ... but not in a text beginning with '/'
    LeaveRoutine leave;           // may be empty
    int width = 0;                // screen columns; 0: the length, cut at the
                                  // window's right edge
    bool protectedField = false;  // shown, never edited
};

struct FormAttributes {
    Attribute prompt = 0x1E;
    Attribute field = 0x1B;
    Attribute editing = 0x4F;         // the current field
    Attribute protectedField = 0x18;
};

class Form {
public:
    Form();
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Builds the form in the active window from its table and draws it.
    // 0 on success; -1 when the kit has no active window, the table is empty,
    // a field has no buffer or a buffer size of 0, or two fields share a tag.
    // Building again replaces the earlier form.
    int build(std::vector<FormField> fields, const FormAttributes& attributes = {},
              KeyRoutine keyRoutine = {});

    // Runs the form from the field `startTag` (unknown: the first field that
    // is not protected). 0 when accepted (the changed fields stored), 1 when
    // left with Esc (nothing stored), -1 when it cannot run: not built, no
    // field to edit, or its window is no longer open.
    int run(std::uint16_t startTag = 1) noexcept;
    // The routine that shows the editing mode (may be empty).
    void setModeRoutine(ModeRoutine routine);
    // After the window changed size (a resized terminal): fields without a
    // width of their own take the window's new width, and every field is
    // drawn again. The program's layout hook calls it for a running form.
    void layOut() noexcept;

    // Sets a field's text: cut to the field's length, shown at once, and the
    // field counts as changed. Usable while the form runs (from key and leave
    // routines) and before. -1 for an unknown tag.
    int setFieldText(std::uint16_t tag, std::string_view text) noexcept;
    // The field's present text (empty for an unknown tag).
    std::string fieldText(std::uint16_t tag) const;
    // The field being edited (while running; after run, the one last
    // current); 0 before the first run.
    std::uint16_t currentTag() const noexcept;
    bool fieldChanged(std::uint16_t tag) const noexcept;
    // The field's length in characters (its picture's positions), -1 for an
    // unknown tag.
    int fieldLength(std::uint16_t tag) const noexcept;
    // The cursor's position in the current field, from 0.
    int cursorPosition() const noexcept;
    bool insertMode() const noexcept;
    bool running() const noexcept;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Pictures, as the form reads them. parsePicture gives one position letter
// per position ("X(3)9" gives "XXX9"); false for an empty or malformed
// picture (an unknown letter, a count that is not a number from 1 up, a
// missing parenthesis). A result longer than `limit` is cut to it.
bool parsePicture(std::string_view picture, std::string& positions,
                  std::size_t limit = 4096);
// Whether a position letter takes a character.
bool pictureAccepts(char position, std::uint8_t ch) noexcept;

}  // namespace ui
