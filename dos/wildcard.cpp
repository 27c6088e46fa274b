#include "dos/wildcard.h"

#include "dos/ascii.h"

namespace dos {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The text against a pattern: `*` matches any run of characters, `?` one
// character; with a padded tail, `?` also matches none at the pattern's
// end (DOS pads a name's parts with blanks that `?` matches).
bool globMatch(std::string_view pattern, std::string_view text, bool paddedTail) noexcept {
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || toLower(pattern[p]) == toLower(text[t]))) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == '*' || (paddedTail && pattern[p] == '?'))) ++p;
    return p == pattern.size();
}

// One part of a name (the name proper, or the extension) against one part of
// a pattern.
bool matchPart(std::string_view pattern, std::string_view text) { return globMatch(pattern, text, true); }

// Splits a name at its last dot into the name proper and the extension; a
// leading dot belongs to the name.
void splitName(std::string_view name, std::string_view& base, std::string_view& extension) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        base = name;
        extension = {};
    } else {
        base = name.substr(0, dot);
        extension = name.substr(dot + 1);
    }
}

// The next component of a path, taking it off the front.
std::string_view nextComponent(std::string_view& rest) {
    std::size_t end = 0;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    const std::string_view part = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    return part;
}

}  // namespace

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == "*" || pattern == "*.*") return true;
    std::string_view patternBase, patternExtension, nameBase, nameExtension;
    splitName(pattern, patternBase, patternExtension);
    splitName(name, nameBase, nameExtension);
    if (pattern.find('.') == std::string_view::npos) {
        // No extension in the pattern: the name must have none either, unless
        // the pattern ends in `*`, which runs across the dot.
        if (!pattern.empty() && pattern.back() == '*') return matchPart(pattern, name);
        return nameExtension.empty() && matchPart(patternBase, nameBase);
    }
    return matchPart(patternBase, nameBase) && matchPart(patternExtension, nameExtension);
}

bool wildcardMatchPath(std::string_view pattern, std::string_view path) {
    if (pattern.empty() || path.empty()) return pattern.empty() && path.empty();
    while (!pattern.empty() && !path.empty()) {
        const std::string_view wanted = nextComponent(pattern);
        const std::string_view part = nextComponent(path);
        if (wanted.empty() || part.empty() || !wildcardMatch(wanted, part)) return false;
    }
    return pattern.empty() && path.empty();
}

bool wholeNameMatch(std::string_view pattern, std::string_view text) noexcept {
    return globMatch(pattern, text, false);
}

}  // namespace dos
