#pragma once
// A failure of the host that leaves received files waiting: a directory
// that is missing, may not be written or searched, a full disk, an I/O
// error. It is told in one line per cause, as a sysop reads it from cron's
// mail or the journal: what could not be done, on which DOS path, the host
// path that leads to, the host's reason, and, where the drive map explains
// it, how (a drive that KORVELD_DRIVES does not name is the host's root; a
// drive whose host directory is not there, a mount that is not up).

#include <string>
#include <string_view>

namespace processor {

struct HostProblem {
    std::string doing;    // "cannot search the TIC directory"
    std::string dosPath;  // the path as the configuration gives it
    int error = 0;        // the host's reason (errno)
    std::string outcome;  // "its TIC files wait for the next run"
    std::string why;      // the reason where no errno gives it (error 0)
};

// What the drive map says about a path that the host did not find: empty
// when the drive is mapped onto a directory that is there (or the path
// names no drive), else "drive K: is /srv/bbs/k, which does not exist" or
// "drive K: is not in KORVELD_DRIVES (not set), so it is the host's root /".
std::string driveNote(std::string_view dosPath);

// The line for a problem, without the program's name: "cannot search the
// TIC directory K:\TIC\ (/srv/bbs/k/TIC): No such file or directory; drive
// ...; its TIC files wait for the next run". Outside bytes are escaped.
std::string hostProblemText(const HostProblem& problem);

}  // namespace processor
