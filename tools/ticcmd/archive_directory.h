#pragma once
// The members of an archive read from the archive itself: names and sizes
// are known before anything is extracted, without running the archiver to
// list them. ZIP from its central directory; ARC and ARJ from the header
// before each member.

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

// The headers of an ARC archive (the 0x1A header before each member, up to
// the end mark), and of an ARJ archive (the main header, then one header
// per file; directories, labels and chapters are no members). False when a
// header is not where it should be, is damaged or is of a kind not known
// here: the archiver's own listing is asked then.
bool readArcDirectory(int fd, std::vector<ArchiveEntry>& entries);
bool readArjDirectory(int fd, std::vector<ArchiveEntry>& entries);

}  // namespace ticcmd
