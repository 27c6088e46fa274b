#pragma once
// DOS paths on the host.
//
// A DOS path is taken apart into its drive and its components; the drive is
// looked up in the drive map; each existing component is matched, exact
// spelling first, else without regard to ASCII case (the first match in byte
// order); only then is a host path formed. Components that do not exist keep
// their spelling, so created files get the names the programs give them.
//
// The drive map is the environment variable KORVELD_DRIVES, for example
// "C=/srv/bbs/c;D=/mnt/cdrom". A drive that is not mapped is the host root.
// A path that starts with a separator starts at the drive's (or the host's)
// root; any other path is relative to the current directory.

#include <string>
#include <string_view>

namespace dos {

// The host path that a DOS path names now.
std::string hostPath(std::string_view dosPath);

// The host directory that a drive letter maps to ("/" when unmapped).
std::string driveRoot(char drive);

// The drive letter a path names, upper case, or 0 when it names none.
char driveOf(std::string_view dosPath);

// Forgets what is known of directory contents (the lookup cache). Call it
// when another program may have renamed entries in a way that keeps the
// directory's time stamp (rare; the cache checks the stamp itself).
void forgetDirectoryCache();

// The drive map is read once; tests that change KORVELD_DRIVES call this.
void reloadDriveMap();

}  // namespace dos
