#pragma once
// A DOS path resolved on the host, with the pieces the file operations need.

#include <fcntl.h>

#include <string>
#include <string_view>

namespace dos::internal {

struct KeptDirectory;

struct Resolved {
    std::string path;       // the host path
    std::string directory;  // host directory of the last component ("" = current)
    std::string name;       // last component as it is (or will be) on the host
    char drive = 0;         // drive letter named by the DOS path, 0 for none
    // In a kept directory (directory.h): the directory, and the operations
    // name `name` relative to it. Elsewhere `atName` is the host path.
    KeptDirectory* kept = nullptr;
    std::string atName;

    int at() const;  // the directory descriptor `atName` is relative to
};

Resolved resolve(std::string_view dosPath);

// Gives the last component another host spelling.
void respell(Resolved& where, std::string_view name);
// In a kept directory, the last component as DOS matches it: the exact
// spelling when it is there, else the listing's spelling that differs only
// in case (resolve leaves that to the operation; this does it at once).
void matchName(Resolved& where);
// The same for a name about to be created, linked or renamed to: only a
// spelling in another case is looked for (the host refuses the exact one).
void matchTakenName(Resolved& where);

}  // namespace dos::internal
