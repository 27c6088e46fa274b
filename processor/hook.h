#pragma once
// The program run after each placed file (exec = [...] per area or as a
// default): a nodelist compiler, a virus scanner, an announcement poster.
//
// It is an argument vector, never handed to a shell: the first word is the
// program's absolute path, and each word may hold the placeholders
//   {path}              the host path of the placed file
//   {name}              its name as placed
//   {area}              the area (the whole AREA value)
//   {size}              its size in bytes
//   {description_file}  a file holding its description (CR LF lines),
//                       made for the hook and removed afterwards
// which are filled in as text, so a name from outside can never become
// another argument or a command. It runs once the file is placed, listed
// and committed, with standard input from /dev/null, its output appended to
// the archiver log (KORVELD_ARCHIVER_LOG) or discarded, without a terminal,
// and within its time limit (exec_timeout, default 60 s): then its process
// group gets SIGTERM, and SIGKILL 5 s later. A daemon it starts is never
// waited for. Its end is told; a hook that fails never undoes a placement
// and never stops the run.

#include <string>
#include <string_view>
#include <vector>

namespace processor {

inline constexpr long kDefaultHookTimeoutSeconds = 60;
inline constexpr long kHookGraceMs = 5000;

struct HookSetting {
    std::vector<std::string> argv;  // empty: no hook
    long timeoutSeconds = kDefaultHookTimeoutSeconds;
};

// What a hook is told of the placed file.
struct HookFile {
    std::string hostPath;
    std::string name;
    std::string area;
    long long size = 0;
    std::string description;  // CR LF lines
};

// Why an exec word cannot be taken (an unknown or unclosed placeholder, a
// placeholder in the program's word, a program that is no absolute path):
// empty when it can. `first` says whether it is the program's word.
std::string hookWordTrouble(std::string_view word, bool first);

// The words with their placeholders filled in.
std::vector<std::string> hookArguments(const std::vector<std::string>& argv, const HookFile& file,
                                       const std::string& descriptionFile);

struct HookEnd {
    bool started = false;
    int error = 0;  // why it did not start
    bool signalled = false;
    int code = 0;  // its exit code, or the signal that ended it
    bool timedOut = false;
    bool killed = false;
};

// Runs the hook for one file and waits for it (within its time limit).
// `temporaryDirectory` (a DOS directory text, ending in its separator)
// holds the description file while it runs; `log` is the descriptor its output goes to, or -1 to discard it.
HookEnd runHook(const HookSetting& hook, const HookFile& file, const std::string& temporaryDirectory, int log);

// How a hook ended, for the log: "exit code 0", "killed by signal 9 after
// its time limit of 60 s", "could not be started: ...".
std::string hookEndText(const HookEnd& end, long timeoutSeconds);

}  // namespace processor
