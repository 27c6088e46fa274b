#pragma once
// A DOS drive letter mapped onto a host directory for the life of the
// object, through KORVELD_DRIVES as the programs read it; the mapping that
// was there before (or none) comes back afterwards.

#include <filesystem>
#include <optional>
#include <string>

#include "support/environment.h"

namespace korveld::test {

class DriveMapping {
public:
    DriveMapping(char drive, const std::filesystem::path& root);
    ~DriveMapping();
    DriveMapping(const DriveMapping&) = delete;
    DriveMapping& operator=(const DriveMapping&) = delete;

private:
    // The map is read once per process and directory contents are cached:
    // both are read anew whenever the mapping changes.
    static void reload();

    std::optional<EnvironmentGuard> drives_;  // given back before the reload
};

}  // namespace korveld::test
