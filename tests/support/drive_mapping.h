#pragma once
// A DOS drive letter mapped onto a host directory for the life of the
// object: through KORVELD_DRIVES for the programs a test starts, and by a
// dos::Host of that map for the DOS layer in the test's own process; the
// mapping and the host that were there before come back afterwards.

#include <filesystem>
#include <optional>
#include <string>

#include "dos/host.h"
#include "support/environment.h"

namespace korveld::test {

class DriveMapping {
public:
    DriveMapping(char drive, const std::filesystem::path& root);
    ~DriveMapping();
    DriveMapping(const DriveMapping&) = delete;
    DriveMapping& operator=(const DriveMapping&) = delete;

private:
    EnvironmentGuard drives_;
    dos::Host host_;  // made after the environment holds the map
};

}  // namespace korveld::test
