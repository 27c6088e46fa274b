#include "tools/ticcmd/lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include "dos/ascii.h"
#include "dos/lookup.h"
#include "dos/path.h"
#include "dos/wildcard.h"

namespace ticcmd {
namespace {

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// True when a directory entry names the program: equal to it, or to it
// without its DOS ending, either one with or without such an ending.
bool namesProgram(std::string_view entry, std::string_view program) {
    const std::string_view bare = withoutDosEnding(program);
    return equalFolded(entry, program) || equalFolded(entry, bare) ||
           equalFolded(withoutDosEnding(entry), bare);
}

}  // namespace

std::string findOnPath(std::string_view program, std::string_view searchPath) {
    if (program.empty() || program.find('/') != std::string_view::npos) return {};
    return dos::findAlongPath(program, searchPath, isExecutableFile, namesProgram);
}

std::string findHostProgram(std::string_view program, std::string_view searchPath) {
    if (program.empty() || program.find('/') != std::string_view::npos) return {};
    std::string exact = dos::findAlongPath(program, searchPath, isExecutableFile, nullptr);
    return exact.empty() ? findOnPath(program, searchPath) : exact;
}

bool isDosPath(std::string_view argument) noexcept {
    if (argument.find('\\') != std::string_view::npos) return true;
    if (argument.size() >= 2 && argument[1] == ':') {
        return dos::isLetter(argument[0]);
    }
    return false;
}

std::string hostArgument(std::string_view argument) {
    if (!isDosPath(argument)) return std::string(argument);
    std::string path = dos::hostPath(argument);
    const char last = argument.back();
    if ((last == '\\' || last == '/') && !path.empty() && path.back() != '/') path += '/';
    return path;
}

bool matchesPattern(std::string_view pattern, std::string_view name) { return dos::wildcardMatchPath(pattern, name); }

}  // namespace ticcmd
