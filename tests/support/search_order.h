#pragma once
// The order in which a run takes up the TIC files: the directory's own, as
// the DOS search reads it. Tests that look at what came first ask it.

#include <string>
#include <vector>

#include "dos/find.h"

namespace korveld::test {

// The names a DOS search of `pattern` (ordinary files) gives, in its order.
inline std::vector<std::string> searchOrder(const char* pattern) {
    std::vector<std::string> names;
    dos::NameSearch search;
    if (search.start(pattern, dos::kAttrArchive) != 0) return names;
    for (std::string name; search.next(name);) names.push_back(name);
    return names;
}

}  // namespace korveld::test
