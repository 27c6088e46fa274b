#include "processor/options.h"

#include <cstring>
#include <string_view>

#include "processor/run_state.h"

namespace processor {
namespace {

// ASCII letters compared without regard to case, over `count` characters.
bool equalNoCase(const char* text, std::string_view word, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[i];
        if (c == '\0') return false;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != word[i]) return false;
    }
    return true;
}

bool isWholeWord(const char* argument, std::string_view word) noexcept {
    return std::strlen(argument) == word.size() && equalNoCase(argument, word, word.size());
}

// The swap type that each letter after /SWAPTYPE: selects; only the upper-case
// letters count.
constexpr std::string_view kSwapLetters = "AEXD";

}  // namespace

void applyOption(const char* argument) noexcept {
    RunState& state = runState();
    constexpr std::string_view kSwapType = "/SWAPTYPE:";
    if (isWholeWord(argument, "/NORECEIVEDBY")) {
        state.closingLineEnabled = false;
    } else if (isWholeWord(argument, "/USEUPLOADEDBY")) {
        state.uploadedByWording = true;
    } else if (isWholeWord(argument, "/CHECKCRC")) {
        state.checkCrc = true;
    } else if (equalNoCase(argument, kSwapType, kSwapType.size())) {
        const char letter = argument[kSwapType.size()];
        const std::size_t type = letter ? kSwapLetters.find(letter) : std::string_view::npos;
        if (type != std::string_view::npos) state.swapType = static_cast<std::uint16_t>(type);
    }
}

void readOptions(int argc, const char* const* argv) noexcept {
    for (int i = 1; i < argc; ++i) {
        if (argv[i]) applyOption(argv[i]);
    }
}

}  // namespace processor
