#pragma once
// Running one program for ticcmd: directly (no shell), with its standard
// input on /dev/null and in a session of its own, so that nothing it asks
// (an overwrite question, a password) can wait for an answer: it has no
// keyboard and no terminal to open. Its output still goes where ours goes.
// A terminating signal that reaches ticcmd meanwhile is passed on to it.

#include <string>
#include <vector>

namespace ticcmd {

inline constexpr int kExitNotFound = 127;   // the program is not there
inline constexpr int kExitNotRunnable = 126;  // it is there but cannot be run

struct ChildRun {
    std::string directory;        // the child's working directory; empty: ours
    std::string* output = nullptr;  // when set, the child's standard output is collected here
    bool plainLocale = false;     // LC_ALL=C, for listings that are parsed
};

// Runs `path` with `args` (args[0] is the name the child sees) and waits for
// it: its exit code, 128 plus the signal that ended it, or kExitNotFound /
// kExitNotRunnable when it could not be started.
int runChild(const std::string& path, const std::vector<std::string>& args, const ChildRun& how = {});

}  // namespace ticcmd
