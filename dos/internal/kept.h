#pragma once
// The registry of kept directories (directory.h), for the file operations.

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/internal/dir_cache.h"
#include "dos/internal/host_path.h"
#include "dos/internal/name_tags.h"
#include "dos/lookup.h"

namespace dos::internal {

struct KeptDirectory {
    std::string key;       // the folded DOS components, the lookup key
    std::string host;      // its host path, as resolved when kept
    int handle = -1;       // the open directory
    char drive = 0;
    bool listed = false;   // `names` has been read
    bool shared = true;    // other programs change its names too
    dev_t device = 0;      // the host directory, to know it kept under another path
    ino_t inode = 0;
    struct timespec stamp {};  // its modification time when last read
    NameTags names;            // its names' tags (name_tags.h), not the names
};

struct KeptEntry {
    KeptDirectory directory;
    int users = 0;  // the KeptDirectories objects that keep it
};
// The kept directories of a dos::Host.
using KeptRegistry = std::vector<std::unique_ptr<KeptEntry>>;

// The kept directory that holds the last of `components` (the others name
// it), or nullptr.
KeptDirectory* keptHolding(char drive, bool rooted, const std::vector<std::string>& components);

// The kept directory that a DOS directory path names itself, or nullptr.
KeptDirectory* keptAt(std::string_view dosDirectory);

// Whether a kept directory may hold a name of the fold of `name`, in any
// spelling (its names are read first when they have not been): false only
// when it holds none.
bool keptMayHold(KeptDirectory& directory, std::string_view name);

// The spelling of a name of the fold of `name` in a kept directory, for a
// `name` whose own spelling is not there: the first of them in byte order;
// none when there is none.
std::optional<std::string> keptSpelling(KeptDirectory& directory, std::string_view name);

// Notes a change made through the DOS layer in a kept directory.
void keptAdded(KeptDirectory& directory, std::string_view name);
void keptRemoved(KeptDirectory& directory, std::string_view name);
// An entry the listing holds was not there: read the listing again when
// it is next needed.
void keptStale(KeptDirectory& directory);

// Notes a change to an entry of the directory of a resolved path: in the
// kept directory's listing, else in the lookup cache (dir_cache.h). Made
// ahead of the change, told when it succeeded.
class EntryChange {
public:
    explicit EntryChange(const Resolved& where);
    void succeeded(std::string_view name, bool added);

private:
    KeptDirectory* kept_;
    std::optional<DirectoryChange> plain_;
};

// Stats the entry a DOS path names (fstatat flags), matched as DOS does.
int statEntry(const char* path, struct stat& st, int flags);

// Closes every kept directory of a host that ends; their owners' releases
// that follow find nothing.
void closeKept(KeptRegistry& registry);

}  // namespace dos::internal
