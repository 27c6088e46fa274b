#pragma once
// The yes/no logic of the options form and the key routine of the other two
// forms, as pure functions of the key read and the field's text, so that the
// form engine's routines (forms.cpp) are thin and the rules can be tested on
// their own.
//
// An option field holds one of the two words of the editor (exactly three
// characters). The user sets it with y, n, Space, or the first letter of
// either word in either case; every other editing key is swallowed, and the
// keys that move or leave pass through to the form engine.

#include <string_view>

#include "config/config.h"
#include "ui/keys.h"

namespace configurator {

// An option word: the yes or no word, three characters and a NUL.
inline constexpr std::size_t kOptionWordSize = 4;
using OptionWord = char[kOptionWordSize];

// The four option words of the options form, one per flag in record order.
struct OptionWords {
    OptionWord words[4];
};

// The key routine of the paths and commands forms: Esc accepts the form with
// every change kept (Ctrl-Enter); any other key passes unchanged.
ui::KeyCode escapeAccepts(ui::KeyCode key) noexcept;

// What the options form's key routine does with one key.
enum class SetText { None, YesWord, NoWord };
struct OptionsKeyAction {
    ui::KeyCode push = ui::key::kNone;  // a key to push so it is read next
    SetText set = SetText::None;        // what to put into the current field
    ui::KeyCode result = ui::key::kNone;  // for the form engine; 0 ignores the key
};

// Decides one key of the options form. `field` is the current field's text,
// `yesWord` and `noWord` the editor's words (only their first characters
// matter here).
OptionsKeyAction decideOptionsKey(ui::KeyCode key, std::string_view field,
                                  std::string_view yesWord, std::string_view noWord) noexcept;

// The four flags in record order, as option words: the yes word for a flag
// that is not 0, else the no word.
void optionWordsFromFlags(const config::Record& record, OptionWords& words,
                          std::string_view yesWord, std::string_view noWord) noexcept;
// Back again: a flag is 1 when its word begins with the yes word's first
// character, else 0. Every flag is rewritten, touched or not.
void flagsFromOptionWords(const OptionWords& words, config::Record& record,
                          std::string_view yesWord) noexcept;

}  // namespace configurator
