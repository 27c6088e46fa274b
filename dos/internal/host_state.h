#pragma once
// What a dos::Host holds, for the DOS layer's files.

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/host.h"
#include "dos/internal/dir_cache.h"
#include "dos/internal/kept.h"

namespace dos::internal {

struct HostState {
    // Drive letter -> host directory ("" for a drive that is not mapped).
    std::array<std::string, 26> driveRoots;
    DirectoryCache directories;
    KeptRegistry kept;
    // The drive of each open handle, for the critical-error box.
    std::vector<char> handleDrives;
    // Today's date, kept until `dateValidUntil` (system.cpp).
    std::time_t dateValidUntil = 0;
    Date date{};
    // This process was found to have no controlling terminal and to lead
    // no session: it can never gain one (child.cpp).
    bool noTerminal = false;
    // Files are read without their access time written (O_NOATIME) until
    // the host refuses it once: a file that is not this process's own.
    bool accessTimesKept = false;
    // Tells this host from every other made in the process, alive or gone
    // (a kept directory is given back only to the host it was kept on).
    std::uint64_t serial = 0;
};

inline HostState& host() noexcept { return Host::current().state(); }

// The host of that serial while it is alive, else nullptr.
HostState* hostOf(std::uint64_t serial) noexcept;

// Reads a drive map in KORVELD_DRIVES's spelling.
void readDriveMap(const char* map, std::array<std::string, 26>& roots);

}  // namespace dos::internal
