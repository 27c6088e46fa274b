#include "configurator/option_keys.h"

#include <array>
#include <cstring>

#include "dos/ascii.h"

namespace configurator {
namespace {

namespace key = ui::key;

// The y and n keys of a PC keyboard: what a national first letter is turned
// into, and what sets a field to the yes or the no word.
constexpr ui::KeyCode kYKey = 0x1579;
constexpr ui::KeyCode kNKey = 0x316E;

// Keys that the options form hands to the form engine unchanged: moving
// between fields, the kit's mouse events that the engine acts on, and the
// five codes the engine reserves for its own use.
constexpr std::array<ui::KeyCode, 25> kPassedKeys = {
    key::kTab,   key::kShiftTab, key::kEnter, key::kUp,   key::kDown, key::kPgUp, key::kPgDn,
    0xD421,      0xD422,         0xD424,      0xD431,     0xD432,     0xD434,     0xD441,
    0xD442,      0xD444,         0xD450,      0xD451,     0xD452,     0xD453,     0x0020,
    0x0030,      0x0040,         0x0050,      0x00D4,
};

char firstOf(std::string_view word) { return word.empty() ? '\0' : word.front(); }

bool passed(ui::KeyCode key) {
    for (const ui::KeyCode k : kPassedKeys)
        if (k == key) return true;
    return false;
}

}  // namespace

ui::KeyCode escapeAccepts(ui::KeyCode key) noexcept {
    return key == key::kEsc ? key::kCtrlEnter : key;
}

OptionsKeyAction decideOptionsKey(ui::KeyCode key, std::string_view field,
                                  std::string_view yesWord, std::string_view noWord) noexcept {
    char ch = static_cast<char>(ui::keyChar(key));
    ch = dos::toUpper(ch);
    const char yes = firstOf(yesWord);
    const char no = firstOf(noWord);

    // The first letter of a national word stands for y or n: it is pushed
    // back as that key, so the next read sets the word.
    if (ch != 'Y' && ch != 'N') {
        if (ch == yes) return {kYKey, SetText::None, 0};
        if (ch == no) return {kNKey, SetText::None, 0};
    }

    switch (key) {
    case kYKey: return {0, SetText::YesWord, 0};
    case kNKey: return {0, SetText::NoWord, 0};
    case key::kSpace:
        return {0, firstOf(field) == yes ? SetText::NoWord : SetText::YesWord, 0};
    case key::kEsc: return {0, SetText::None, key::kCtrlEnter};
    default: break;
    }
    if (passed(key)) return {0, SetText::None, key};
    // A first letter typed as itself (an upper-case Y or N) reaches the field
    // as a character; anything else is ignored.
    return {0, SetText::None, (ch == yes || ch == no) ? key : ui::KeyCode{0}};
}

namespace {

// The four flags in record order; the option words follow the same order.
template <typename Rec>
auto* flagOf(Rec& record, int index) {
    decltype(&record.deleteTicAfterPlacing) flags[4] = {&record.deleteTicAfterPlacing, &record.deleteInboundAfterPlacing,
                                                        &record.renameTicWhenMissing, &record.renameTicWhenDuplicate};
    return flags[index];
}

void setWord(OptionWord& word, std::string_view text) {
    std::memset(word, 0, kOptionWordSize);
    std::memcpy(word, text.data(), text.size() < kOptionWordSize ? text.size() : kOptionWordSize - 1);
}

}  // namespace

void optionWordsFromFlags(const config::Record& record, OptionWords& words,
                          std::string_view yesWord, std::string_view noWord) noexcept {
    for (int i = 0; i < 4; ++i) setWord(words.words[i], *flagOf(record, i) != 0 ? yesWord : noWord);
}

void flagsFromOptionWords(const OptionWords& words, config::Record& record,
                          std::string_view yesWord) noexcept {
    const char yes = firstOf(yesWord);
    for (int i = 0; i < 4; ++i) *flagOf(record, i) = words.words[i][0] == yes ? 1 : 0;
}

}  // namespace configurator
