#pragma once
// The members of a ZIP archive, read from its central directory: names and
// sizes are known before anything is extracted, without running unzip.

#include <cstdint>
#include <string>
#include <vector>

namespace ticcmd {

// One member of an archive as its directory (or its archiver's listing)
// gives it.
struct ArchiveEntry {
    std::string name;      // as stored, with its directories
    std::uint64_t size = 0;  // its size when extracted
};

// Reads the central directory of the ZIP archive open on `fd` (a seekable
// ordinary file). Data before the archive (a self-extracting stub) is
// allowed, as unzip allows it. False when no central directory can be
// found or it is damaged: then it is no ZIP archive unzip could read.
bool readZipDirectory(int fd, std::vector<ArchiveEntry>& entries);

}  // namespace ticcmd
