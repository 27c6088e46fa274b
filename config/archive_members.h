#pragma once
// The members of an archive, known before anything is extracted: names and
// sizes from the archive's own headers (ZIP from its central directory; ARC,
// ARJ and LHA from the header before each member), or, where an ARC or ARJ
// header is of a form not read here, from the archiver's listing.
//
// A received archive is outside input: every reader keeps within the file
// and within its buffers whatever a header claims, and a header that is not
// where it should be, is damaged or is of a kind not known here makes the
// reader fail rather than guess.

#include <string_view>
#include <vector>

#include "config/archive_kind.h"

namespace config {

// Reads the central directory of a ZIP archive. Data before the archive (a
// self-extracting stub) is allowed, as unzip allows it. False when no
// central directory can be found or it is damaged: then it is no ZIP
// archive unzip could read.
bool readZipHeaders(int fd, ArchiveContents& contents);

// The headers of an ARC archive (the 0x1A header before each member, up to
// the end mark), and of an ARJ archive (the main header, then one header
// per file; directories, labels and chapters are no members).
bool readArcHeaders(int fd, ArchiveContents& contents);
bool readArjHeaders(int fd, ArchiveContents& contents);

// The headers of an LHA archive, of levels 0 to 3, up to the end mark (or
// the end of the file at a header's start); directories are no members.
// Each name is given as lhasa names it: its directory parts joined by '/',
// and all in lower case where the archive was made on MS-DOS or OS/2 (or
// names no system) and the name holds no lower-case letter.
bool readLhaHeaders(int fd, ArchiveContents& contents);

// The members in an archiver's listing, read line by line in linear time,
// whatever the length of a name: `arj v` and `arc l` under LC_ALL=C.
std::vector<ArchiveEntry> listedEntriesArj(std::string_view listing);
std::vector<ArchiveEntry> listedEntriesArc(std::string_view listing);

}  // namespace config
