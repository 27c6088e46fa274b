/*
 * Maps a drive letter purely through member construction.
 */
#include "support/drive_mapping.h"

namespace korveld::test {

DriveMapping::DriveMapping(char drive, const std::filesystem::path& root)
    : drives_("KORVELD_DRIVES", std::string(1, drive) + "=" + root.string()) {}

// host_ is destroyed first, then drives_.
DriveMapping::~DriveMapping() = default;

}  // namespace korveld::test
