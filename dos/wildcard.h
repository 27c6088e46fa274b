#pragma once
// DOS wildcard matching, without regard to ASCII case.
//
// A name is matched as DOS does: the name proper and the extension (after the
// last dot) apart, `*` any run of characters within its part, `?` one
// character, or none at the end of a part (DOS pads names with blanks that
// `?` matches). `*` alone and `*.*` match every name; a pattern without a
// dot matches names without an extension, unless it ends in `*`. Names
// longer than 8.3 are matched in full.

#include <string_view>

namespace dos {

// One name against one pattern.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// A relative path (an archive member such as "docs/file_id.diz") against a
// pattern of as many components: `\` and `/` both separate, and each
// component matches by the name rule above.
bool wildcardMatchPath(std::string_view pattern, std::string_view path);

// A whole text against a pattern in which `*` matches any run of
// characters and `?` exactly one, without regard to ASCII case, no dot
// special (area names, which are no file names).
bool wholeNameMatch(std::string_view pattern, std::string_view text) noexcept;

// True when the text holds `*` or `?`.
constexpr bool hasWildcards(std::string_view text) noexcept {
    return text.find_first_of("*?") != std::string_view::npos;
}

}  // namespace dos
