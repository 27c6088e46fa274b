/*
 * Sets KORVELD_DRIVES, then reloads; on destruction the old value must return before the reload,
 * or the ending mapping would be read again.
 */
#include "support/drive_mapping.h"

#include "dos/path.h"

namespace korveld::test {

DriveMapping::DriveMapping(char drive, const std::filesystem::path& root) {
    drives_.emplace("KORVELD_DRIVES", std::string(1, drive) + "=" + root.string());
    reload();
}

DriveMapping::~DriveMapping() {
    drives_.reset();
    reload();
}

void DriveMapping::reload() {
    dos::reloadDriveMap();
    dos::forgetDirectoryCache();
}

}  // namespace korveld::test
