/*
 * Builds each entry form from its table and runs it inside the form frame. The paths and commands
 * forms edit the record's own bytes, while the options form edits words made from the flags before
 * the run and turned back after it. Key routines read each key themselves and hand the form a
 * result, so the leave key can both accept the form and tell the main menu to stop. Editor texts
 * must be loaded first.
 */
#include "configurator/forms.h"

#include <string>

#include "configurator/desktop.h"
#include "configurator/main_menu.h"
#include "configurator/saving.h"
#include "configurator/texts.h"

namespace configurator {
namespace {

// The settings every form shares.
constexpr ui::FormAttributes kFormAttributes{0x1E, 0x1B, 0x4F, 0x18};

// The tables give offsetof(Record, ...) offsets, so fields built on this pointer edit the record
// in place.
char* recordBytes(config::Record& record) { return reinterpret_cast<char*>(&record); }

// The form that runs now, for the layout after a resize.
ui::Form* runningForm = nullptr;

// Runs one form: frame, fields, the run from tag 1, and the frame closed.
// `before` and `after` frame the run (the options form's conversions).
template <typename Before, typename After>
void runForm(const FormTable& table, char* data, ui::KeyRoutine keyRoutine, Before before,
             After after) {
    const std::string title = copyMessage(table.title);
    openFormFrame(title);
    // Must come before buildForm, so the buffers already hold their text when the fields are built
    // on them.
    before();
    {
        ui::Form form;
        buildForm(form, table, data, std::move(keyRoutine));
        form.setModeRoutine(showEditingMode);
        // Set only while the form runs and cleared before it is destroyed, so a resize never
        // reaches a dead form.
        runningForm = &form;
        form.run(1);
        runningForm = nullptr;
    }  // the prompt and picture copies go with the form
    after();
    closeFormFrame();
}

void nothing() {}

}  // namespace

// The frame's work window can exist with no form running in it, hence the null test.
void layOutRunningForm() noexcept {
    if (runningForm != nullptr) runningForm->layOut();
}

OptionWords& optionWords() {
    static OptionWords words{};
    return words;
}

namespace {

// The leave key accepts the form as Esc does, and the main menu is then left
// for the saving step at once.
bool leaveKey(ui::KeyCode key) {
    if (key != kLeaveKey) return false;
    leaveAfterForm();
    return true;
}

}  // namespace

ui::KeyCode escapeAcceptsKey(ui::Form&) {
    const ui::KeyCode key = ui::readKey();
    return leaveKey(key) ? ui::key::kCtrlEnter : escapeAccepts(key);
}

ui::KeyCode optionsFormKey(ui::Form& form) {
    const ui::KeyCode key = ui::readKey();
    // Tested first, so the leave key never counts as input to the option field.
    if (leaveKey(key)) return ui::key::kCtrlEnter;
    const EditorTexts& texts = editorTexts();
    const std::uint16_t tag = form.currentTag();
    const OptionsKeyAction action =
        decideOptionsKey(key, form.fieldText(tag), texts.yesWord, texts.noWord);
    if (action.push != ui::key::kNone) ui::pushKey(action.push);
    if (action.set == SetText::YesWord) form.setFieldText(tag, texts.yesWord);
    if (action.set == SetText::NoWord) form.setFieldText(tag, texts.noWord);
    return action.result;
}

void normaliseDirectoryField(ui::Form& form, std::uint16_t tag) {
    std::string workPath;
    // The field is rewritten only when the normalised text is to be used; otherwise its text stays
    // as it is.
    if (normaliseDirectoryText(form.fieldText(tag), workPath)) form.setFieldText(tag, workPath);
}

int buildForm(ui::Form& form, const FormTable& table, char* data, ui::KeyRoutine keyRoutine) {
    std::vector<ui::FormField> fields;
    for (const FieldRow& row : table.fields) {
        ui::FormField field;
        field.tag = row.tag;
        field.row = row.row;
        field.promptColumn = row.promptColumn;
        field.fieldColumn = row.fieldColumn;
        field.prompt = copyMessage(static_cast<std::uint16_t>(table.promptBase + row.tag - 1));
        field.picture = copyMessage(static_cast<std::uint16_t>(table.pictureBase + row.tag - 1));
        // Points into the caller's data, which must outlive the form. Options tag 3, for example,
        // edits the word at 2 * kOptionWordSize.
        field.buffer = data + row.offset;
        field.bufferSize = row.size;
        field.helpPage = static_cast<std::uint16_t>(table.helpBase + row.tag - 1);
        // Two switches carry three cases: AsTyped sets neither, Upper only the first,
        // UpperInDosPaths both.
        field.upperCase = row.letters != TypedLetters::AsTyped;
        field.hostPathKeepsCase = row.letters == TypedLetters::UpperInDosPaths;
        if (row.leave == LeaveCheck::Directory) field.leave = normaliseDirectoryField;
        fields.push_back(std::move(field));
    }
    return form.build(std::move(fields), kFormAttributes, std::move(keyRoutine));
}

void runPathsForm(config::Record& record) {
    runForm(kPathsForm, recordBytes(record), escapeAcceptsKey, nothing, nothing);
}

void runCommandsForm(config::Record& record) {
    runForm(kCommandsForm, recordBytes(record), escapeAcceptsKey, nothing, nothing);
}

void runOptionsForm(config::Record& record) {
    const EditorTexts& texts = editorTexts();
    OptionWords& words = optionWords();
    // The record's flags keep their old values until the form has ended.
    runForm(
        kOptionsForm, reinterpret_cast<char*>(&words), optionsFormKey,
        [&] { optionWordsFromFlags(record, words, texts.yesWord, texts.noWord); },
        [&] { flagsFromOptionWords(words, record, texts.yesWord); });
}

}  // namespace configurator
