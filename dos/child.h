#pragma once
// Child programs: started directly from an argument vector (never through a
// shell), waited for, and their end told as one result.
//
// Every child reads its standard input from /dev/null, so nothing it asks
// can wait for an answer. Its standard output and standard error go where
// the caller says: a descriptor, or /dev/null (the default): no byte a child
// writes reaches the terminal unless a caller hands it the terminal itself.
// It starts with the default handling of every signal and none blocked,
// whatever the caller set for itself, and by default in a session of its
// own, without a controlling terminal, so that it cannot open /dev/tty to
// ask or to draw (a caller that has no controlling terminal and leads no
// session can never get one, and its children share its session: they are
// as far from any terminal). The terminal's interrupt and quit keys then
// reach only the caller, which passes them on to the child for the time of the wait (they
// end the child, not the caller); a caller may ask to pass on the ending
// signals (SIGTERM, SIGHUP) too.
//
// A child may be given a time limit. It then always starts as the leader of
// a process group of its own (a session of its own is one), and when the
// limit passes the whole group gets SIGTERM, and SIGKILL once a grace time
// more has passed: what the child started in its group goes with it. Only
// the child itself is waited for: a daemon it leaves behind (in a session
// of its own, holding a copy of its output) never keeps the caller waiting.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Where a child's output goes.
inline constexpr int kChildDiscard = -1;  // /dev/null
inline constexpr int kChildCollect = -2;  // standard output only: into ChildSetup::collected
inline constexpr int kChildInherit = -3;  // the caller's own descriptor

struct ChildSetup {
    std::string directory;              // the child's working directory; empty: the caller's
    int output = kChildDiscard;         // a descriptor, kChildDiscard or kChildCollect
    int errors = kChildDiscard;         // a descriptor or kChildDiscard
    std::string* collected = nullptr;   // receives the standard output when output is kChildCollect
    bool ownSession = true;             // no controlling terminal for the child (a session of its own
                                        // when the caller may have one)
    bool passEndingSignals = false;     // SIGTERM and SIGHUP reach the child too
    bool plainLocale = false;           // LC_ALL=C, for output that is parsed
    long fileSizeLimit = 0;             // the largest file the child may write (bytes); 0: no limit
    long timeLimitMs = 0;               // then SIGTERM to its process group; 0: no limit
    long killGraceMs = 5000;            // from SIGTERM to SIGKILL
};

struct ChildEnd {
    bool started = false;    // false: `error` says why it could not be started
    int error = 0;           // the errno of a failed start
    bool signalled = false;  // ended by signal `code`
    int code = 0;            // its exit code, or the signal that ended it
    bool timedOut = false;   // its time limit passed: its group was sent SIGTERM
    bool killed = false;     // and SIGKILL, the grace time passed too
};

// Keeps an open file open in the programs started from now on (every
// handle of the DOS layer is closed at a child's start otherwise): for a
// child that reads it by the path handlePath gives.
int shareWithChildren(int handle);
// The path by which this process, and a child it shares the handle with,
// opens the same open file, whatever becomes of its name meanwhile; empty
// where the host has no such path.
std::string handlePath(int handle);

// Runs `path` with `args` (args[0] is the name the child sees) and waits
// for it.
ChildEnd runChild(const std::string& path, const std::vector<std::string>& args, const ChildSetup& setup = {});

// A child's end as a command interpreter reports it: its exit code, 128 plus
// the signal that ended it, 127 when the program is not there, 126 when it
// cannot be run.
inline constexpr int kExitNotFound = 127;
inline constexpr int kExitNotRunnable = 126;
int shellStatus(const ChildEnd& end) noexcept;

// Sets up this very process as runChild sets up a child (standard input
// from /dev/null, output and errors as given, its own session where it may
// have a terminal, the file size limit, default signal handling) and then
// replaces it with `path`, so that no second process is needed. Returns only when that fails: the errno.
// EPERM, before anything is changed, when a session of its own was asked
// for and this process leads a process group of a terminal (a shell's job):
// the caller then runs the program as a child instead. kChildCollect is not
// possible here (EINVAL).
int execInPlace(const std::string& path, const std::vector<std::string>& args, const ChildSetup& setup);

}  // namespace dos
