// Numbered texts: the program's message base, through the source it plugs in.
#include <utility>

#include "ui/internal/kit_state.h"
#include "ui/kit.h"

namespace ui {
namespace {

// A text for display is cut to this many characters, as the kit's message
// buffer of 255 bytes held.
constexpr std::size_t kDisplayLength = 254;

MessageSource& source() { return internal::kit().messages; }

}  // namespace

void setMessageSource(MessageSource newSource) { source() = std::move(newSource); }

std::string wholeMessage(std::uint16_t number) {
    if (!source()) return std::string();
    return source()(number);
}

std::string messageText(std::uint16_t number) {
    std::string text = wholeMessage(number);
    if (text.size() > kDisplayLength) text.resize(kDisplayLength);
    return text;
}

}  // namespace ui
