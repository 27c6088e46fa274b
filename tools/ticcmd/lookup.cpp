/*
 * Tells DOS paths from other arguments, turns them into host paths and matches archive member
 * names.
 */
#include "tools/ticcmd/lookup.h"

#include "dos/path.h"
#include "dos/wildcard.h"

namespace ticcmd {

bool isDosPath(std::string_view argument) noexcept {
    if (argument.find('\\') != std::string_view::npos) return true;
    return dos::isDriveSpec(argument);
}

std::string hostArgument(std::string_view argument) {
    if (!isDosPath(argument)) return std::string(argument);
    std::string path = dos::hostPath(argument);
    const char last = argument.back();
    // An empty result stays empty, since a slash added to it would name the root directory.
    if ((last == '\\' || last == '/') && !path.empty() && path.back() != '/') path += '/';
    return path;
}

bool matchesPattern(std::string_view pattern, std::string_view name) { return dos::wildcardMatchPath(pattern, name); }

}  // namespace ticcmd
