#pragma once
// Finding a directory entry by its DOS name on the host, where names have a
// case: the exact spelling first, else the entries that stand for the name
// without regard to ASCII case, the first in byte order (DOS could not hold
// two such names; the host can). Used for the lookups of the path
// resolution (through a directory's kept listing), the message base's
// places and the programs along PATH.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dos {

// When an entry's name stands for the name asked for. The usual rule is
// equalFolded (ascii.h); a program's name may also drop its .EXE ending.
using NameRule = bool (*)(std::string_view entry, std::string_view wanted);
// Whether a found host path will do (an ordinary file, an executable, a
// base that opens, ...); the search goes on past one that does not.
using EntryTest = std::function<bool(const std::string& hostPath)>;

// Calls `each` with the name of every entry of a directory and its kind as
// the directory tells it (a dirent d_type; DT_UNKNOWN where the file system
// does not say), "." and ".." left out. The directory is `path` relative
// to the descriptor `at` (AT_FDCWD: the current directory). False when it
// cannot be read.
bool forEachEntry(int at, const char* path, const std::function<void(std::string_view name, unsigned char kind)>& each);

// The real names of the entries of a host directory ("" is the current one)
// that the rule takes, in byte order. Empty when none or unreadable.
std::vector<std::string> matchingEntries(const std::string& directory, std::string_view wanted, NameRule rule);

// The host path of the entry of `directory` that `wanted` names: the exact
// spelling first, else the entries the rule takes, in byte order; the first
// that passes `test`. Empty when none does. A null rule: the exact spelling
// only, without reading the directory.
std::string findEntry(const std::string& directory, std::string_view wanted, const EntryTest& test, NameRule rule);

// The same along a search path (a PATH value: directories separated by `:`,
// an empty one is the current directory), directory by directory in order.
std::string findAlongPath(std::string_view wanted, std::string_view searchPath, const EntryTest& test,
                          NameRule rule);

// The names of one directory kept by their folded form: answers "which entry
// does this DOS name mean" without asking the host again.
class Listing {
public:
    void clear() { names_.clear(); }
    void add(const std::string& name);
    void remove(const std::string& name);
    // The first name in byte order that equals `wanted` without regard to
    // case; nullptr when there is none.
    const std::string* find(std::string_view wanted) const;
    // True when the listing holds this very spelling.
    bool contains(std::string_view name) const;
    std::size_t size() const { return names_.size(); }

private:
    // folded name -> the real names that fold to it, in byte order (almost
    // always one).
    std::unordered_map<std::string, std::vector<std::string>> names_;
};

}  // namespace dos
