#pragma once
// The command line of ticproc: /NORECEIVEDBY, /USEUPLOADEDBY, /CHECKCRC,
// /VERBOSE and /SWAPTYPE:x. Every argument is tested against them in that order; the
// first that matches decides, and anything else is ignored (named once in a
// warning on standard error). Before any of that, --help, -h and /? ask for
// the usage and --version for the version: the run then does nothing else.
// --check reads KORVELD.CFG and korveld.toml and says whether a run could
// work, touching nothing.

#include <string>
#include <vector>

namespace processor {

enum class CommandLineRequest { Run, Usage, Version, Check };

// What the command line asks for; `unknown` receives the arguments that
// are none of the options (they are ignored).
CommandLineRequest commandLineRequest(int argc, const char* const* argv, std::vector<std::string>& unknown);

// The usage text (several lines, each ended), and the version line.
const char* usageText() noexcept;
std::string versionLine();

struct RunOptions;

// Applies one argument to a run's options.
void applyOption(RunOptions& options, const char* argument) noexcept;

// Applies the arguments argv[1] .. argv[argc - 1] in order.
void readOptions(RunOptions& options, int argc, const char* const* argv) noexcept;

}  // namespace processor
