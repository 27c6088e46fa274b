#pragma once
// The directory lookup cache behind case-insensitive name matching.
//
// DOS matches names without regard to case; the host does not. Finding the
// entry that a name means takes a scan of its directory when the exact
// spelling is not there, and a processor run asks about one directory tens of
// thousands of times (is FSXINFO.ZIP in the destination? the answer is
// usually no). So each scanned directory is remembered as a map from the
// folded name to the real one, together with the directory's time stamp;
// a changed stamp means a new scan. Changes that this process makes itself
// through the DOS layer are entered into the map directly, and the stamp is
// taken over when the directory was unchanged before them, so our own
// creations and deletions never force a rescan.

#include <string>
#include <string_view>

namespace dos::internal {

// The real name of the entry of `directory` whose name equals `name` without
// regard to ASCII case (the first in byte order when several do); empty when
// there is none.
std::string findFolded(const std::string& directory, std::string_view name);

// Called around a change to an entry of `directory` made by this process:
// `before` ahead of it, `after` once it succeeded (added true for a new entry,
// false for a removed one).
struct DirectoryChange {
    explicit DirectoryChange(std::string directory);
    void succeeded(std::string_view name, bool added);

private:
    std::string directory_;
    bool inStep_ = false;
};

void forgetAll();

}  // namespace dos::internal
