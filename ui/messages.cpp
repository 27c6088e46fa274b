// Numbered texts: the program's message base, through the source it plugs in.
#include <utility>

#include "ui/kit.h"

namespace ui {
namespace {

// A text for display is cut to this many characters, as the kit's message
// buffer of 255 bytes held.
constexpr std::size_t kDisplayLength = 254;

MessageSource& source() {
    static MessageSource installed;
    return installed;
}

}  // namespace

void setMessageSource(MessageSource newSource) { source() = std::move(newSource); }

std::string wholeMessage(std::uint16_t number) {
    if (!source()) return std::string();
    return source()(number);
}

const char* messageText(std::uint16_t number) {
    static std::string buffer;
    buffer = wholeMessage(number);
    if (buffer.size() > kDisplayLength) buffer.resize(kDisplayLength);
    return buffer.c_str();
}

}  // namespace ui
