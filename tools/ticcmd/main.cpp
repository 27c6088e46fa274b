// ticcmd: the command interpreter that ticproc runs its archivers through
// (set COMSPEC to it). It takes "/c PROGRAM ARGS...", as COMMAND.COM does,
// and runs PROGRAM directly, never through a shell:
//
// - PKUNZIP, ARJ, LHA and PKXARC (with or without .EXE/.COM, any case) are
//   done by Debian's unzip, arj, lhasa and arc (the rows of
//   config/archive_kind.h; archivers.h);
// - any other PROGRAM is looked for along PATH without regard to case, with
//   or without a .EXE/.COM ending (a PROGRAM with a directory is taken as a
//   DOS path), and gets ARGS with every DOS path among them turned into the
//   host path it names.
//
// PROGRAM runs with its standard input on /dev/null, in a session of its
// own (no controlling terminal), its output where ticcmd's goes. Where
// nothing is left to do after it, ticcmd becomes PROGRAM (exec) rather than
// waiting for it as a second process.
//
// The exit code is PROGRAM's; 127 when it is not there, 126 when it cannot
// be run, 2 for a command line ticcmd cannot take; for the default
// archivers 0 when the member came out whole, else those of
// config/archive_extraction.h. "ticcmd --version" tells its version.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/archive_extraction.h"
#include "dos/child.h"
#include "dos/dos.h"
#include "dos/escape.h"
#include "dos/host.h"
#include "dos/path.h"
#include "tools/ticcmd/archivers.h"
#include "tools/ticcmd/lookup.h"

namespace {

constexpr int kExitUsage = 2;

int usage() {
    std::fputs("usage: ticcmd /c PROGRAM [ARGUMENTS...]\n", stderr);
    return kExitUsage;
}

std::string searchPath() {
    const char* path = std::getenv("PATH");
    return path ? path : "/usr/local/bin:/usr/bin:/bin";
}

// PROGRAM as a host file: along PATH when it is a bare name, else the DOS
// path it names (also without its .EXE/.COM ending).
std::string programPath(const std::string& program) {
    if (program.find_first_of("/\\:") == std::string::npos) return ticcmd::findOnPath(program, searchPath());
    const std::string host = dos::hostPath(program);
    if (dos::exists(program.c_str())) return host;
    const std::string_view bare = ticcmd::withoutDosEnding(program);
    if (bare.size() != program.size()) {
        const std::string shorter(bare);
        if (dos::exists(shorter.c_str())) return dos::hostPath(shorter);
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const dos::Host host;  // the drive map the DOS-path arguments go through
    if (argc < 2) return usage();
    const std::string switchArg = argv[1];
    if (switchArg == "--version") {
        std::printf("ticcmd (Korveld) %s\n", KORVELD_VERSION);
        return 0;
    }
    if (switchArg.size() < 2 || switchArg[0] != '/' || (switchArg[1] != 'c' && switchArg[1] != 'C')) return usage();

    std::vector<std::string> words;
    if (switchArg.size() > 2) words.push_back(switchArg.substr(2));  // "/cPROGRAM"
    for (int i = 2; i < argc; ++i) words.emplace_back(argv[i]);
    if (words.empty()) return 0;  // nothing to run, as COMMAND.COM /c with no command

    const std::string program = words.front();
    const std::vector<std::string> args(words.begin() + 1, words.end());

    if (const config::ArchiveKind* kind = config::archiveKindOfProgram(program)) {
        config::ExtractRequest request;
        std::string error;
        if (const int code = config::readRequest(*kind, args, request, error); code != 0) {
            std::fprintf(stderr, "ticcmd: %s: %s\n", dos::escapeControls(program).c_str(),
                         dos::escapeControls(error).c_str());
            return code;
        }
        return ticcmd::runArchiver(request, searchPath());
    }

    const std::string path = programPath(program);
    if (path.empty()) {
        std::fprintf(stderr, "ticcmd: %s: not found\n", dos::escapeControls(program).c_str());
        return dos::kExitNotFound;
    }
    std::vector<std::string> childArgs = {program};
    for (const std::string& arg : args) childArgs.push_back(ticcmd::hostArgument(arg));
    // Nothing is left to do afterwards: ticcmd becomes the program. From a
    // shell's job (which keeps its terminal) it runs it as a child instead.
    dos::ChildSetup how;
    how.output = dos::kChildInherit;
    how.errors = dos::kChildInherit;
    how.passEndingSignals = true;
    dos::execInPlace(path, childArgs, how);
    return dos::shellStatus(dos::runChild(path, childArgs, how));
}
