#pragma once
// Directory search by wildcard, as DOS's find first / find next.
//
// The pattern is a DOS path whose last component may hold `*` and `?`,
// matched as DOS does and without regard to case: `*.TIC` finds
// `test0001.tic`, `*` alone and `*.*` find every name, `?` matches one
// character or none at the end of the name or the extension. Names longer
// than 8.3 are matched and returned in full.
//
// A search reads its directory as it goes, one buffer of entries at a time
// (the directory's own batches, getdents64), and returns the matching names
// in the directory's own order, as DOS's find next does: what a search
// holds does not grow with the directory. An entry that is there for the
// whole search is returned exactly once; one removed or renamed before the
// search reads the batch that holds it is not returned (a renamed or
// deleted TIC file is never seen again); one that arrives meanwhile may be.
// Each entry comes with its own attributes and size as they are when find
// first or find next returns it; one removed after its batch was read comes
// with no attributes and size 0 (the open that follows fails, as it would
// on DOS).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/wildcard.h"

namespace dos {

inline constexpr unsigned kAttrReadOnly = 0x01;
inline constexpr unsigned kAttrHidden = 0x02;
inline constexpr unsigned kAttrSystem = 0x04;
inline constexpr unsigned kAttrDirectory = 0x10;
inline constexpr unsigned kAttrArchive = 0x20;

// A search in progress over one directory: the directory held open, the
// wildcard, and the entries of the last batch read.
class NameSearch {
public:
    NameSearch();
    ~NameSearch();
    NameSearch(NameSearch&&) noexcept;
    NameSearch& operator=(NameSearch&&) noexcept;
    NameSearch(const NameSearch&) = delete;
    NameSearch& operator=(const NameSearch&) = delete;

    // Starts a search; 0, or -1 when the directory cannot be read.
    int start(const char* pattern, unsigned attributes);
    // The next matching name in the directory's order; false when there is
    // none left (the directory is then let go).
    bool next(std::string& name);
    // The same with the entry's inode number, as the directory holds it.
    bool next(std::string& name, std::uint64_t& inode);
    // The directory being searched, open (-1 when none).
    int directory() const noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The names of a directory in the order of their inode numbers: on the
// file systems a node runs on, the order in which the files were made (so,
// the order they arrived in), and the order in which their inodes lie on
// the disk. Whoever deletes the files as it goes then changes a few
// neighbouring blocks of the inode table at a time, not blocks all over it.
//
// It holds a window of names, not the directory: each pass reads the whole
// directory and keeps the `window` names of the lowest inode numbers above
// the last one given (by inode number, then name, so that two names of one
// file are each given), until a pass finds none. A directory of up to a
// window's names takes two passes; a million, some seventeen (about 40
// bytes a name are held). An entry that is there for the whole search is
// given exactly once; one removed before its pass is not given; one that
// arrives meanwhile is given if its inode number lies above those given
// already (a file system may give a new file the number of one deleted
// before).
inline constexpr std::size_t kDiskOrderWindow = 65536;

class DiskOrderSearch {
public:
    explicit DiskOrderSearch(std::size_t window = kDiskOrderWindow) noexcept : window_(window) {}

    // As NameSearch's.
    int start(const char* pattern, unsigned attributes);
    bool next(std::string& name);

private:
    using Entry = std::pair<std::uint64_t, std::string>;
    // Reads the directory for the next window: false when no name is left.
    bool nextWindow();

    NameSearch search_;  // the pass at work
    std::string pattern_;
    unsigned attributes_ = 0;
    std::size_t window_;
    bool passed_ = false;  // a pass was made: only entries above `last_` are left
    bool ended_ = true;    // a pass found none left
    Entry last_;           // the last entry of the last window
    // The window being given out, sorted, and how many of its names were
    // given.
    std::vector<Entry> names_;
    std::size_t given_ = 0;
};

struct FindData {
    std::string name;       // the host name of the entry, in full
    unsigned attributes = 0;
    long long size = 0;

    // The search; the caller leaves it alone.
    std::shared_ptr<NameSearch> search;
};

// Attribute 0x20 (or 0) returns ordinary files only: no directories, links to
// directories or dot files (hidden). Adding kAttrDirectory returns
// directories too; kAttrHidden returns dot files too.
// 0 when a name was found, -1 when none (no more files).
int findFirst(const char* pattern, unsigned attributes, FindData& data);
int findNext(FindData& data);

// Every name a search matches at once, sorted in byte order, without
// looking at each entry's attributes and size: for a caller that wants the
// few names a pattern picks out of a directory together and opens each
// itself anyway (it holds them all, so not for the TIC files of a run).
// 0, or -1 when the directory cannot be read.
int findNames(const char* pattern, unsigned attributes, std::vector<std::string>& names);

}  // namespace dos
