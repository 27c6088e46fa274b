#pragma once
// The order in which a run takes up the TIC files: up to a group's worth in
// the directory's own order, as the DOS search reads it; more in their inode
// numbers' order. Tests that look at what came first ask it.

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "dos/find.h"

namespace korveld::test {

// The names of `pattern` (ordinary files) in the order a run takes them
// with groups of `groupFiles` (processor::kGroupFiles; left out where the
// directory holds fewer TIC files than a group).
inline std::vector<std::string> searchOrder(const char* pattern,
                                            std::size_t groupFiles = std::numeric_limits<std::size_t>::max()) {
    std::vector<std::string> names;
    dos::NameSearch search;
    if (search.start(pattern, dos::kAttrArchive) != 0) return names;
    for (std::string name; search.next(name);) names.push_back(name);
    if (names.size() <= groupFiles) return names;
    names.clear();
    dos::DiskOrderSearch byInode;
    if (byInode.start(pattern, dos::kAttrArchive) != 0) return names;
    for (std::string name; byInode.next(name);) names.push_back(name);
    return names;
}

}  // namespace korveld::test
