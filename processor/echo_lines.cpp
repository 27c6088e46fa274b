/*
 * Sorts the lines of a TIC file, one per call, into the fields of an EchoLines. Values gather
 * there until clear() empties it, so clear() has to come between two TIC files, or the Replaces
 * patterns of the first would still count for the second.
 */
#include "processor/echo_lines.h"

#include <cstring>
#include <string_view>

#include "dos/ascii.h"
#include "dos/host_files.h"
#include "processor/replaces.h"

namespace processor {
namespace {

// The longest value kept: a long name or a pattern past this is no name.
constexpr std::size_t kLongestValue = 255;

std::string_view trimmed(std::string_view text) noexcept {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    // The casts matter: where char is signed, letters above 127 would be negative and trimmed away
    // as blanks.
    return text;
}

// Overwrites the bytes before clear(), which only resets the length and leaves them in the buffer.
void wipe(std::string& text) noexcept {
    dos::wipeSecret(text.data(), text.size());
    text.clear();
}

}  // namespace

void EchoLines::clear() noexcept {
    from.clear();
    wipe(password);
    replaces.clear();
    tooManyReplaces = false;
    longName.clear();
}

void EchoLines::clearPassword() noexcept { wipe(password); }

bool readEchoLine(EchoLines& lines, const char* line) {
    const std::string_view text(line, ::strnlen(line, 4096));
    const auto value = [&](std::string_view keyword, std::string_view& out) {
        if (!dos::startsFolded(text, keyword)) return false;
        out = trimmed(text.substr(keyword.size()));
        return true;
    };
    std::string_view found;
    if (value("FROM ", found)) {
        lines.from.assign(found.substr(0, kLongestValue));
    } else if (value("PW ", found)) {
        // Wiped first because assign may move to a larger buffer and free the old one with an
        // earlier password still in it.
        wipe(lines.password);
        lines.password.assign(found.substr(0, kLongestValue));
    } else if (value("REPLACES ", found)) {
        if (found.empty()) return true;
        if (lines.replaces.size() >= kMostReplaces)
            lines.tooManyReplaces = true;
        else
            lines.replaces.emplace_back(found.size() > kLongestValue ? std::string_view() : found);
    } else if (value("LFILE ", found) || value("FULLNAME ", found)) {
        // Too long is no name: left empty, the 8.3 name serves.
        lines.longName.assign(found.size() > kLongestValue ? std::string_view() : found);
    } else {
        return false;
    }
    return true;
}

}  // namespace processor
