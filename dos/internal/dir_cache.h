#pragma once
// The directory lookup cache behind case-insensitive name matching.
//
// DOS matches names without regard to case; the host does not. Finding the
// entry that a name means takes a scan of its directory when the exact
// spelling is not there, and the components of a path are asked about again
// and again. So each scanned directory is remembered as its listing
// (lookup.h), together with the directory's time stamp; a changed stamp
// means a new scan. (The directories a run works in are kept open instead,
// directory.h.) Changes that this process makes itself
// through the DOS layer are entered into the map directly, and the stamp is
// taken over when the directory was unchanged before them, so our own
// creations and deletions never force a rescan.

#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>

#include "dos/lookup.h"

namespace dos::internal {

// A directory as it was scanned: which one it was and when it was changed.
struct DirectoryStamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};

    bool operator==(const DirectoryStamp& other) const {
        return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

struct CachedDirectory {
    DirectoryStamp stamp;
    Listing names;
};

// Host directory path -> what was scanned of it; a dos::Host holds it.
using DirectoryCache = std::unordered_map<std::string, CachedDirectory>;

// The real name of the entry of `directory` whose name equals `name` without
// regard to ASCII case (the first in byte order when several do); empty when
// there is none.
std::string findFolded(const std::string& directory, std::string_view name);

// Made ahead of a change to an entry of `directory` by this process;
// succeeded() once it succeeded (added true for a new entry, false for a
// removed one).
struct DirectoryChange {
    explicit DirectoryChange(std::string directory);
    void succeeded(std::string_view name, bool added);

private:
    std::string directory_;
    bool inStep_ = false;
};

}  // namespace dos::internal
