#pragma once
// ASCII letter case, as DOS knows it: only A-Z and a-z have a case; every
// other byte (digits, punctuation, the code page's upper half) is itself in
// both. Independent of the host's locale, so a name or a keyword compares the
// same on every machine.

#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

constexpr char toUpper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char toLower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr unsigned char toUpper(unsigned char c) noexcept {
    return static_cast<unsigned char>(toUpper(static_cast<char>(c)));
}

constexpr bool isLetter(char c) noexcept { return toLower(c) != toUpper(c); }

// The same text without regard to ASCII case.
constexpr bool equalFolded(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (toLower(a[i]) != toLower(b[i])) return false;
    return true;
}

// True when `text` begins with `prefix`, without regard to ASCII case.
constexpr bool startsFolded(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && equalFolded(text.substr(0, prefix.size()), prefix);
}

// The name in its folded form (lower case): the key under which names that
// DOS holds for one are kept together.
inline std::string foldName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = toLower(c);
    return folded;
}

// Upper-cases a text in place, as DOS names are written.
inline void upperInPlace(char* text) noexcept {
    for (; *text; ++text) *text = toUpper(*text);
}
inline void upperInPlace(std::string& text) noexcept {
    for (char& c : text) c = toUpper(c);
}

}  // namespace dos
