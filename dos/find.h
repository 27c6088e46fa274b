#pragma once
// Directory search by wildcard, as DOS's find first / find next.
//
// The pattern is a DOS path whose last component may hold `*` and `?`,
// matched as DOS does and without regard to case: `*.TIC` finds
// `test0001.tic`, `*` alone and `*.*` find every name, `?` matches one
// character or none at the end of the name or the extension. Names longer
// than 8.3 are matched and returned in full.
//
// A search takes a snapshot of the matching names, in byte order, when it
// starts; find next walks the snapshot. A name removed since is still
// returned (the open that follows fails, as it would on DOS), with no
// attributes and size 0; every other entry comes with its own attributes
// and size as they are when find first or find next returns it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/wildcard.h"

namespace dos {

inline constexpr unsigned kAttrReadOnly = 0x01;
inline constexpr unsigned kAttrHidden = 0x02;
inline constexpr unsigned kAttrSystem = 0x04;
inline constexpr unsigned kAttrDirectory = 0x10;
inline constexpr unsigned kAttrArchive = 0x20;

struct FindData {
    std::string name;       // the host name of the entry, in full
    unsigned attributes = 0;
    long long size = 0;

    // The search's snapshot; the caller leaves it alone.
    std::vector<std::string> snapshot;
    std::string directory;  // host directory of the snapshot
    std::shared_ptr<const int> handle;  // the directory, open while the search lasts
    std::size_t next = 0;
};

// Attribute 0x20 (or 0) returns ordinary files only: no directories, links to
// directories or dot files (hidden). Adding kAttrDirectory returns
// directories too; kAttrHidden returns dot files too.
// 0 when a name was found, -1 when none (no more files).
int findFirst(const char* pattern, unsigned attributes, FindData& data);
int findNext(FindData& data);

// The names alone, as find first / find next would return them one by one
// (the same snapshot, in byte order), without looking at each entry's
// attributes and size: for a caller that opens each name itself anyway.
// 0, or -1 when the directory cannot be read.
int findNames(const char* pattern, unsigned attributes, std::vector<std::string>& names);

}  // namespace dos
