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
// "C=/srv/bbs/c;D=/mnt/cdrom", as the dos::Host in use read it when it was
// made (host.h). A drive that is not mapped is the host root.
// A path that starts with a separator starts at the drive's (or the host's)
// root; any other path is relative to the current directory. `.` and `..`
// follow the DOS rule (parseDosPath): `C:\..\ETC` is `C:\ETC`.

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// A DOS path taken apart by the DOS rules alone, before the host is asked:
// `.` is dropped and `..` takes the component before it away; at the root
// of a drive (or of the host) `..` is the root itself, so a path never
// leaves the place its drive maps to. Only a relative path keeps leading
// `..` components (the current directory's parents).
struct DosPath {
    char drive = 0;       // the drive letter, upper case; 0 for none
    bool rooted = false;  // starts at a root: a drive prefix or a separator
    std::vector<std::string> components;
};
DosPath parseDosPath(std::string_view dosPath);

// True when a text begins with a drive: a letter (A-Z, either case) and a
// colon, as in `C:` and `c:\TIC`.
bool isDriveSpec(std::string_view text) noexcept;

// The host path that a DOS path names now.
std::string hostPath(std::string_view dosPath);

// The host directory that a drive letter maps to ("/" when unmapped).
std::string driveRoot(char drive);

// The drive letter a path names, upper case, or 0 when it names none.
char driveOf(std::string_view dosPath);

}  // namespace dos
