#include "processor/options.h"

#include <string_view>

#include "dos/ascii.h"
#include "processor/run_state.h"

namespace processor {
namespace {

bool isWholeWord(const char* argument, std::string_view word) noexcept { return dos::equalFolded(argument, word); }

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
    } else if (dos::startsFolded(argument, kSwapType)) {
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
