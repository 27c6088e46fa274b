// Numbered texts: the program's message base through the source it plugs
// in, and the kit's own English texts where the base has none.
#include <array>
#include <utility>

#include "ui/kit.h"

namespace ui {
namespace {

// The kit's own texts, numbered from 0xF000 like those a message base may
// carry in their place: the box words, the day names (0xF300 to 0xF306) and
// the month names of dateText (0xF310 to 0xF31B).
constexpr std::pair<std::uint16_t, const char*> kOwnTexts[] = {
    {0xF000, "Error"},
    {0xF001, "OK"},
    {0xF002, "Cancel"},
    {0xF003, "Help"},
    {0xF004, "Press any key to continue."},
    {0xF300, "Sunday"},
    {0xF301, "Monday"},
    {0xF302, "Tuesday"},
    {0xF303, "Wednesday"},
    {0xF304, "Thursday"},
    {0xF305, "Friday"},
    {0xF306, "Saturday"},
    {0xF310, "January"},
    {0xF311, "February"},
    {0xF312, "March"},
    {0xF313, "April"},
    {0xF314, "May"},
    {0xF315, "June"},
    {0xF316, "July"},
    {0xF317, "August"},
    {0xF318, "September"},
    {0xF319, "October"},
    {0xF31A, "November"},
    {0xF31B, "December"},
};

constexpr const char* kNoMessageFile = "Error: No Default Message File Found";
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
    if (source()) {
        std::optional<std::string> text = source()(number);
        if (text) return std::move(*text);
    }
    for (const auto& [own, text] : kOwnTexts)
        if (own == number) return text;
    return kNoMessageFile;
}

const char* messageText(std::uint16_t number) {
    static std::string buffer;
    buffer = wholeMessage(number);
    if (buffer.size() > kDisplayLength) buffer.resize(kDisplayLength);
    return buffer.c_str();
}

}  // namespace ui
