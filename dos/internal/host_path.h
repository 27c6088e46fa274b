#pragma once
// A DOS path resolved on the host, with the pieces the file operations need.

#include <string>
#include <string_view>

namespace dos::internal {

struct Resolved {
    std::string path;       // the host path
    std::string directory;  // host directory of the last component ("" = current)
    std::string name;       // last component as it is (or will be) on the host
    char drive = 0;         // drive letter named by the DOS path, 0 for none
};

Resolved resolve(std::string_view dosPath);

}  // namespace dos::internal
