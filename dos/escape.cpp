/*
 * Turns bytes into visible ASCII; the line version splits at LF and escapes each piece by itself.
 */
#include "dos/escape.h"

#include <algorithm>

namespace dos {

std::string escapeControls(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so that 0xE9 shifts to index 14, never a negative one.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown.push_back(c);
        } else {
            shown += "\\x";
            shown.push_back(kHex[byte >> 4]);
            shown.push_back(kHex[byte & 0xF]);
        }
    }
    return shown;
}

std::string escapeLines(std::string_view text) {
    std::string shown;
    // With `<=` a final LF gets its own pass: "a\n" runs at 0 and 2, the second adding the LF
    // before an empty line.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (at > 0) shown.push_back('\n');
        shown += escapeControls(text.substr(at, end - at));
        at = end + 1;
    }
    return shown;
}

}  // namespace dos
