#include "processor/file_name.h"

#include <cstdio>

#include "processor/run_state.h"

namespace processor {
namespace {

// Characters a file name never holds here: the path separators and the drive
// colon (they would leave the directory), the redirection and pipe of
// COMMAND.COM, its variable mark and escape, the argument separators DOS
// treats like blanks, the wildcards, and the quote; and what a POSIX shell
// expands inside double quotes ($ and the backquote), so a received name is
// inert in a sysop's script over the files directory. ( ) ~ ! # { } ' stay:
// DOS names hold them.
constexpr std::string_view kRefused = "\\/:<>|\"%&^;,=*?$`";

}  // namespace

bool isPlainFileName(std::string_view name) noexcept {
    if (name.empty() || name.size() > kFileNameMax) return false;
    if (name == "." || name == "..") return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 33 || byte == 0x7F) return false;
        if (kRefused.find(c) != std::string_view::npos) return false;
    }
    return true;
}

std::string refusedNameReason(std::string_view name) {
    if (name.empty()) return "it is empty";
    if (name.size() > kFileNameMax) return "it is longer than " + std::to_string(kFileNameMax) + " characters";
    if (name == "." || name == "..") return "it names a directory";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ') return "it holds a blank";
        if (byte < 33 || byte == 0x7F) {
            char text[48];
            std::snprintf(text, sizeof text, "it holds the control byte 0x%02X", byte);
            return text;
        }
        if (kRefused.find(c) == std::string_view::npos) continue;
        const std::string shown = std::string("it holds '") + c + "', ";
        switch (c) {
            case '\\':
            case '/': return shown + "a path separator";
            case ':': return shown + "a drive's mark";
            case '$':
            case '`': return shown + "which a shell expands";
            case '*':
            case '?': return shown + "a wildcard";
            default: return shown + "which a command line treats specially";
        }
    }
    return std::string();
}

bool isAddressableEntryName(std::string_view name) noexcept {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("\\/:") == std::string_view::npos;
}

}  // namespace processor
