#include "support/drive_mapping.h"

#include <cstdlib>

#include "dos/path.h"

namespace korveld::test {

DriveMapping::DriveMapping(char drive, const std::filesystem::path& root) {
    if (const char* old = std::getenv("KORVELD_DRIVES")) {
        hadMapping_ = true;
        saved_ = old;
    }
    const std::string map = std::string(1, drive) + "=" + root.string();
    ::setenv("KORVELD_DRIVES", map.c_str(), 1);
    reload();
}

DriveMapping::~DriveMapping() {
    if (hadMapping_)
        ::setenv("KORVELD_DRIVES", saved_.c_str(), 1);
    else
        ::unsetenv("KORVELD_DRIVES");
    reload();
}

void DriveMapping::reload() {
    dos::reloadDriveMap();
    dos::forgetDirectoryCache();
}

}  // namespace korveld::test
