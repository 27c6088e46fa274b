// The form engine: fields edited in the active window, stored on acceptance.
#include "ui/form.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>

#include "ui/help.h"
#include "ui/internal/caret_scope.h"

namespace ui {

namespace {

// Lets the user edit a table of text fields in one window and copies the changed texts back to the
// program's buffers when the form is accepted. build checks the table, works out each field's
// positions and width, loads the buffer texts and swaps in a new State, so it has to come before
// run. run then loops: it places the cursor, draws the current field, takes a key and either edits
// the text or picks a target field. A movement runs the leave routine first and switches fields
// afterwards. Edits touch only the working text and its changed flag; the buffers are written in
// store alone, when Ctrl-Enter accepts.
struct Field {
    FormField def;
    std::string positions;  // one picture letter per position
    // Equals positions.size(). It is 0 when the buffer has room for the NUL only, and such a field
    // is never editable.
    int length = 0;
    int screenWidth = 0;
    std::string text;
    // Set by every edit and by setFieldText, even if the new text equals the old; cleared by
    // store.
    bool changed = false;
    // Index in text of the character shown in the field's first screen column.
    int scroll = 0;

    bool editable() const { return !def.protectedField && length > 0; }
};

// NUL is not a blank here, nor is any byte above 32.
bool isBlankByte(char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return b >= 1 && b <= 32;
}

// Leading and inner blanks stay: " A B  " gives " A B". A text of blanks alone becomes empty, so
// store then writes just the NUL.
std::string withoutTrailingBlanks(std::string text) {
    while (!text.empty() && isBlankByte(text.back())) text.pop_back();
    return text;
}

}  // namespace

// What one key did to a form's run.
enum class KeyOutcome : std::uint8_t { Going, Stored, Cancelled };

struct Form::State {
    std::vector<Field> fields;
    FormAttributes attributes;
    KeyRoutine keyRoutine;
    ModeRoutine modeRoutine;
    WindowHandle window = kNoWindow;
    // -1 until the first run; afterwards it keeps the field last edited, also when the form is not
    // running.
    int current = -1;
    int cursor = 0;
    bool insert = false;
    bool running = false;

    int find(std::uint16_t tag) const {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].def.tag == tag) return static_cast<int>(i);
        return -1;
    }

    // Keeps the cursor within the text and in view.
    void place() {
        if (current < 0) return;
        Field& f = fields[current];
        cursor = std::clamp(cursor, 0, static_cast<int>(f.text.size()));
        // In a full field the cursor may stand one past the last position, but the view stops at
        // that last position. With length 10, width 4 and cursor 10, shown is 9 and scroll becomes
        // 6, so positions 6 to 9 are in view.
        const int shown = std::min(cursor, f.length - 1);
        if (shown < f.scroll) f.scroll = shown;
        if (shown >= f.scroll + f.screenWidth) f.scroll = shown - f.screenWidth + 1;
        f.scroll = std::max(0, f.scroll);
    }

    void draw(int index) const {
        const Field& f = fields[index];
        const bool editing = running && index == current;
        const Attribute attr = f.def.protectedField ? attributes.protectedField
                               : editing            ? attributes.editing
                                                    : attributes.field;
        std::string shown(static_cast<std::size_t>(std::max(0, f.screenWidth)), ' ');
        for (int i = 0; i < f.screenWidth && f.scroll + i < static_cast<int>(f.text.size()); ++i)
            shown[i] = f.text[f.scroll + i];
        printAt(window, f.def.row, f.def.fieldColumn, attr, shown);
        if (editing && activeWindow() == window) {
            // Uses the same limit as place, so the caret of a full field sits on its last
            // character and not beyond the field.
            setCursor(f.def.row, f.def.fieldColumn + std::min(cursor, f.length - 1) - f.scroll);
            markSelection(f.def.row, f.def.fieldColumn, f.screenWidth);  // reverse without colours
        }
    }

    // The editing mode as the user sees it: the caret's shape and the
    // program's word for it.
    void showMode() const {
        setCaretShape(insert ? CaretShape::Underline : CaretShape::Block);
        if (modeRoutine) modeRoutine(insert);
    }

    void leave(Form& form) {
        if (current < 0) return;
        const Field& f = fields[current];
        // The routine may call setFieldText on this very field. The reference stays valid because
        // fields never grows after build, and build refuses to run while the form does.
        if (f.def.leave) f.def.leave(form, f.def.tag);
    }

    void moveTo(int index) {
        const int old = current;
        // Switched before the old field is drawn, so that draw gives it the ordinary attribute.
        // The new field is not drawn here; the loop in run does that on its next round.
        current = index;
        cursor = 0;
        fields[index].scroll = 0;
        // A field left shows its start again, whatever part of it was
        // in view while it was edited.
        if (old >= 0 && old != index) {
            fields[old].scroll = 0;
            draw(old);
        }
        setHelpContext(fields[index].def.helpPage);
    }

    int step(int from, int direction) const {
        const int count = static_cast<int>(fields.size());
        // n goes up to count, so the last field tried is `from` itself: in a form with one
        // editable field, Tab comes back to it.
        for (int n = 1; n <= count; ++n) {
            // The remainder of a negative number is negative in C++, hence the added count: from 0
            // with direction -1 and 3 fields, -1 % 3 is -1, and (-1 + 3) % 3 is 2, the last field.
            const int i = ((from + direction * n) % count + count) % count;
            if (fields[i].editable()) return i;
        }
        // Reached only when no field is editable; run tests for that after its first call.
        return from;
    }

    // The nearest field on the nearest row above (direction -1) or below
    // (+1); past the top or the bottom the search goes on from the other
    // end.
    int vertical(int direction) const {
        const Field& here = fields[current];
        int best = -1;
        const auto better = [&](int i) {
            const Field& f = fields[i];
            if (!f.editable()) return false;
            // Fields on the current row never qualify, so Up and Down do not move sideways within
            // a row here.
            if (direction < 0 ? f.def.row >= here.def.row : f.def.row <= here.def.row) return false;
            if (best < 0) return true;
            const Field& b = fields[best];
            // The nearer row wins whatever its columns; columns are compared only within one row.
            if (f.def.row != b.def.row) return direction < 0 ? f.def.row > b.def.row : f.def.row < b.def.row;
            const int df = std::abs(f.def.fieldColumn - here.def.fieldColumn);
            const int db = std::abs(b.def.fieldColumn - here.def.fieldColumn);
            // On equal distance the left field wins: from column 20, fields at 10 and 30 are both
            // 10 away, and 10 is taken.
            return df < db || (df == db && f.def.fieldColumn < b.def.fieldColumn);
        };
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (better(static_cast<int>(i))) best = static_cast<int>(i);
        if (best >= 0) return best;
        // Wrapping: the farthest row the other way, that is the bottom row
        // when going up and the top row when going down.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Field& f = fields[i];
            if (!f.editable()) continue;
            // The first editable field is taken unseen as the one to beat. The current field takes
            // part as well, so best is never -1 at the end; if all editable fields share its row,
            // its distance of 0 keeps the cursor there.
            if (best < 0) {
                best = static_cast<int>(i);
                continue;
            }
            const Field& b = fields[best];
            const bool farther = direction < 0 ? f.def.row > b.def.row : f.def.row < b.def.row;
            const int df = std::abs(f.def.fieldColumn - here.def.fieldColumn);
            const int db = std::abs(b.def.fieldColumn - here.def.fieldColumn);
            if (farther || (f.def.row == b.def.row &&
                            (df < db || (df == db && f.def.fieldColumn < b.def.fieldColumn))))
                best = static_cast<int>(i);
        }
        return best;
    }

    // A host path's letters are kept as typed: the text begins with '/', and
    // the letter does not go before that slash (or over it).
    bool keepsCase(const Field& f) const {
        return f.def.hostPathKeepsCase && cursor > 0 && !f.text.empty() && f.text.front() == '/';
    }

    void type(std::uint8_t ch) {
        Field& f = fields[current];
        if (cursor >= f.length) {
            bell();
            return;
        }
        const char position = f.positions[cursor];
        if ((f.def.upperCase || position == '!') && ch >= 'a' && ch <= 'z' && !keepsCase(f)) ch -= 32;
        if (!pictureAccepts(position, ch)) {
            bell();
            return;
        }
        if (insert && cursor < static_cast<int>(f.text.size())) {
            if (static_cast<int>(f.text.size()) >= f.length || !shiftKeeps(f, cursor, 1)) {
                bell();
                return;
            }
            f.text.insert(f.text.begin() + cursor, static_cast<char>(ch));
        } else if (cursor < static_cast<int>(f.text.size())) {
            f.text[cursor] = static_cast<char>(ch);
        } else {
            f.text.push_back(static_cast<char>(ch));
        }
        f.changed = true;
        ++cursor;
    }

    // Whether moving the characters from `from` on by `delta` positions
    // (an insertion or a deletion) keeps every one that its place takes
    // acceptable at its new place. Characters the program put where their
    // place refuses them do not stop the edit.
    static bool shiftKeeps(const Field& f, int from, int delta) {
        for (int j = from; j < static_cast<int>(f.text.size()); ++j) {
            const auto c = static_cast<std::uint8_t>(f.text[j]);
            // With picture "9A9" and text "1B", an insertion at 0 would move "1" to the letter
            // position, so the result is false.
            if (pictureAccepts(f.positions[j], c) && !pictureAccepts(f.positions[j + delta], c)) return false;
        }
        return true;
    }

    // Deletes the character at `at`; the bell when that would break the
    // picture for the characters behind it.
    bool erase(int at) {
        Field& f = fields[current];
        if (at < 0 || at >= static_cast<int>(f.text.size())) return false;
        // Checks from at + 1 on, as the deleted character itself moves nowhere; j - 1 is therefore
        // never below 0.
        if (!shiftKeeps(f, at + 1, -1)) {
            bell();
            return false;
        }
        f.text.erase(f.text.begin() + at);
        f.changed = true;
        return true;
    }

    // The field a run starts in: the tagged one when it can be edited, else
    // the first that can; -1 when none can.
    int startField(std::uint16_t tag) const {
        int start = find(tag);
        if (start < 0 || !fields[start].editable()) start = step(-1 + static_cast<int>(fields.size()), 1);
        return fields[start].editable() ? start : -1;
    }

    // The field a moving key goes to (Enter, Tab and Shift-Tab, Up and
    // Down, PgUp to the first field and PgDn to the last); -1 for a key
    // that moves nowhere.
    int fieldFor(KeyCode key) const {
        switch (key) {
            case key::kEnter:
            case key::kTab: return step(current, 1);
            case key::kShiftTab: return step(current, -1);
            case key::kUp: return vertical(-1);
            case key::kDown: return vertical(1);
            case key::kPgUp: return step(-1 + static_cast<int>(fields.size()), 1);
            case key::kPgDn: return step(0, -1);
            default: return -1;
        }
    }

    // A key that edits the current field or moves the cursor in it; false
    // for any other key.
    bool edit(KeyCode key) {
        Field& f = fields[current];
        const int size = static_cast<int>(f.text.size());
        switch (key) {
            case key::kLeft: cursor = std::max(0, cursor - 1); return true;
            case key::kRight: cursor = std::min(size, cursor + 1); return true;
            case key::kHome: cursor = 0; return true;
            case key::kEnd: cursor = size; return true;
            case key::kIns:
                insert = !insert;
                showMode();
                return true;
            case key::kBackspace:
                if (cursor > 0 && erase(cursor - 1)) --cursor;
                return true;
            case key::kDel: erase(cursor); return true;
            case key::kCtrlEnd:
                if (cursor < size) {
                    f.text.erase(cursor);
                    f.changed = true;
                }
                return true;
            default: return false;
        }
    }

    // A click on an editable field: into that field, the cursor where the
    // click was.
    void click(Form& form) {
        const Rect rect = windowRect(window);
        const int inset = (rect.rows() - windowRows(window)) / 2;
        const int row = mouseRow() - rect.top - inset;
        const int column = mouseColumn() - rect.left - inset;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Field& g = fields[i];
            if (!g.editable() || g.def.row != row || column < g.def.fieldColumn ||
                column >= g.def.fieldColumn + g.screenWidth)
                continue;
            const int offset = column - g.def.fieldColumn;
            if (static_cast<int>(i) != current) {
                leave(form);
                moveTo(static_cast<int>(i));
            }
            cursor = fields[i].scroll + offset;
            return;
        }
    }

    // One key of a run: Ctrl-Enter stores every changed field, Esc leaves
    // them, every other key moves, edits or types.
    KeyOutcome handleKey(Form& form, KeyCode key) {
        switch (key) {
            case key::kCtrlEnter:
                leave(form);
                store();
                return KeyOutcome::Stored;
            case key::kEsc: return KeyOutcome::Cancelled;
            case key::kF1: showHelp(fields[current].def.helpPage); return KeyOutcome::Going;
            case key::kMouseLeftDown:
            case key::kMouseLeftDouble: click(form); return KeyOutcome::Going;
            default: break;
        }
        if (const int target = fieldFor(key); target >= 0) {
            leave(form);
            moveTo(target);
        } else if (!edit(key) && !isMouseEvent(key) && keyChar(key) >= 32 && keyChar(key) != 127) {
            type(keyChar(key));
        }
        return KeyOutcome::Going;
    }

    // After a run: the selection and the insert caret go, and the field the
    // run ended in shows its start again.
    void finish() {
        running = false;
        if (activeWindow() == window) clearSelection();
        setCaretShape(CaretShape::Underline);
        if (current >= 0 && windowOpen(window)) {
            fields[current].scroll = 0;
            draw(current);
        }
    }

    void store() {
        // Protected fields are not left out: one changed through setFieldText is stored too.
        for (Field& f : fields) {
            if (!f.changed) continue;
            const std::string text = withoutTrailingBlanks(f.text);
            // bufferSize - 1 cannot wrap around, because build refuses a buffer size of 0. It
            // leaves the last byte for the NUL.
            const std::size_t n = std::min(text.size(), f.def.bufferSize - 1);
            std::memcpy(f.def.buffer, text.data(), n);
            f.def.buffer[n] = '\0';
            // The form goes on with exactly what the buffer now holds, without the trailing
            // blanks.
            f.text = text.substr(0, n);
            f.changed = false;
        }
    }
};

Form::Form() : state_(std::make_unique<State>()) {}
Form::~Form() = default;

int Form::build(std::vector<FormField> fields, const FormAttributes& attributes, KeyRoutine keyRoutine) {
    // A key or leave routine could call build from within run, which holds references into the
    // State that would be replaced here.
    if (state_->running) return -1;
    const WindowHandle window = activeWindow();
    if (window == kNoWindow || fields.empty()) return -1;
    std::set<std::uint16_t> tags;
    // The whole table is checked before anything is replaced, so a refused one leaves the earlier
    // form as it was. Tag 0 is refused because currentTag returns it for "no field".
    for (const FormField& f : fields)
        if (f.tag == 0 || f.buffer == nullptr || f.bufferSize == 0 || !tags.insert(f.tag).second) return -1;

    auto state = std::make_unique<State>();
    state->attributes = attributes;
    state->keyRoutine = std::move(keyRoutine);
    state->window = window;
    const int columns = windowColumns(window);
    for (FormField& def : fields) {
        Field f;
        const std::size_t room = def.bufferSize - 1;
        // A buffer of 11 bytes leaves room for 10 positions, so "X(45)" is cut to 10, and a
        // malformed picture gives 10 times X.
        if (!parsePicture(def.picture, f.positions, room)) f.positions.assign(room, 'X');
        f.length = static_cast<int>(f.positions.size());
        // Without a width of its own, a field of length 45 at column 50 in an 80-column window
        // shows 30 characters and scrolls for the rest.
        f.screenWidth = def.width > 0 ? std::min(def.width, std::max(f.length, 1))
                                      : std::min(f.length, columns - def.fieldColumn);
        // A field column at or past the window's edge would give 0 or less.
        f.screenWidth = std::max(f.screenWidth, 1);
        // The search stops at bufferSize, so a buffer without a NUL is read to its end and no
        // further.
        const char* end = static_cast<const char*>(std::memchr(def.buffer, '\0', def.bufferSize));
        const std::size_t present = end ? static_cast<std::size_t>(end - def.buffer) : def.bufferSize;
        f.text.assign(def.buffer, std::min(present, static_cast<std::size_t>(f.length)));
        f.def = std::move(def);
        state->fields.push_back(std::move(f));
    }
    state_ = std::move(state);
    // running is still false in the new State, so no field is drawn as being edited and the caret
    // is not moved.
    for (std::size_t i = 0; i < state_->fields.size(); ++i) {
        const Field& f = state_->fields[i];
        printAt(window, f.def.row, f.def.promptColumn, attributes.prompt, f.def.prompt);
        state_->draw(static_cast<int>(i));
    }
    return 0;
}

int Form::run(std::uint16_t startTag) noexcept {
    State& s = *state_;
    if (s.running || s.fields.empty() || !windowOpen(s.window)) return -1;
    const int start = s.startField(startTag);
    if (start < 0) return -1;

    HelpContextScope context(s.fields[start].def.helpPage);
    internal::CaretScope caret(true);
    s.running = true;
    s.current = -1;
    s.moveTo(start);
    s.showMode();
    int result = -1;
    try {
        for (;;) {
            if (!windowOpen(s.window)) break;
            s.place();
            s.draw(s.current);
            const KeyCode key = s.keyRoutine ? s.keyRoutine(*this) : readKey();
            if (!windowOpen(s.window)) break;
            if (key == key::kNone) continue;
            const KeyOutcome outcome = s.handleKey(*this, key);
            if (outcome == KeyOutcome::Stored) {
                result = 0;
                break;
            }
            if (outcome == KeyOutcome::Cancelled) {
                result = 1;
                break;
            }
        }
    } catch (const std::bad_alloc&) {  // the form is noexcept: -1, as for a form that could not run
        result = -1;
    }
    s.finish();
    return result;
}

// Kept in the State, which build replaces: set the routine after build, or it is gone, and before
// run, which reports the first mode.
void Form::setModeRoutine(ModeRoutine routine) { state_->modeRoutine = std::move(routine); }

void Form::layOut() noexcept {
    State& s = *state_;
    if (!windowOpen(s.window)) return;
    const int columns = windowColumns(s.window);
    for (Field& f : s.fields)
        if (f.def.width <= 0) f.screenWidth = std::max(1, std::min(f.length, columns - f.def.fieldColumn));
    // A narrower view may no longer contain the cursor, so the scroll is corrected before the
    // field is drawn.
    if (s.current >= 0) s.place();
    for (std::size_t i = 0; i < s.fields.size(); ++i)
        if (static_cast<int>(i) != s.current) s.draw(static_cast<int>(i));
    if (s.current >= 0) s.draw(s.current);  // last: it places the caret
}

int Form::setFieldText(std::uint16_t tag, std::string_view text) noexcept {
    State& s = *state_;
    const int index = s.find(tag);
    if (index < 0) return -1;
    Field& f = s.fields[index];
    // The picture is not asked, so the text may hold characters that typing would refuse;
    // shiftKeeps allows for them.
    f.text.assign(text.substr(0, static_cast<std::size_t>(f.length)));
    f.changed = true;
    // The new text may be shorter: with the cursor at 8, "ABC" brings it back to 3.
    if (index == s.current) s.place();
    if (windowOpen(s.window)) s.draw(index);
    return 0;
}

// Gives the working text, trailing blanks included, which may differ from the buffer until the
// form is accepted.
std::string Form::fieldText(std::uint16_t tag) const {
    const int index = state_->find(tag);
    return index < 0 ? std::string() : state_->fields[index].text;
}

std::uint16_t Form::currentTag() const noexcept {
    return state_->current < 0 ? 0 : state_->fields[state_->current].def.tag;
}

// Stays true after Esc, which neither stores the texts nor resets them.
bool Form::fieldChanged(std::uint16_t tag) const noexcept {
    const int index = state_->find(tag);
    return index >= 0 && state_->fields[index].changed;
}

int Form::fieldLength(std::uint16_t tag) const noexcept {
    const int index = state_->find(tag);
    return index < 0 ? -1 : state_->fields[index].length;
}

// Behind the last character this equals the text's length, so in a full field it is one more than
// the last position.
int Form::cursorPosition() const noexcept { return state_->cursor; }
bool Form::insertMode() const noexcept { return state_->insert; }
bool Form::running() const noexcept { return state_->running; }

}  // namespace ui
