#include "processor/host_problem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "dos/ascii.h"
#include "dos/dos.h"
#include "dos/escape.h"
#include "dos/path.h"

namespace processor {
namespace {

bool isDirectory(const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether KORVELD_DRIVES names the drive (an entry "K=..." in either case).
bool mapNames(const char* map, char drive) {
    std::string_view rest = map;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view entry = rest.substr(0, end);
        if (entry.size() >= 2 && entry[1] == '=' && dos::toUpper(entry[0]) == drive) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

std::string driveNote(std::string_view dosPath) {
    const char drive = dos::driveOf(dosPath);
    if (drive == 0) return {};
    const std::string root = dos::driveRoot(drive);
    const std::string letter = std::string(1, drive) + ":";
    if (root == "/") {
        const char* map = dos::getEnvironment("KORVELD_DRIVES");
        if (map != nullptr && mapNames(map, drive)) return {};
        return "drive " + letter + " is not in KORVELD_DRIVES (" + (map == nullptr ? "not set" : "which names others") +
               "), so it is the host's root /";
    }
    if (isDirectory(root)) return {};
    return "drive " + letter + " is " + dos::escapeControls(root) + ", which does not exist";
}

std::string hostProblemText(const HostProblem& problem) {
    std::string host;
    try {
        host = dos::hostPath(problem.dosPath.empty() ? std::string_view(".") : std::string_view(problem.dosPath));
    } catch (...) {}
    std::string text = problem.doing + " " + dos::escapeControls(problem.dosPath);
    if (!host.empty()) text += " (" + dos::escapeControls(host) + ")";
    text += ": ";
    text += dos::errorText(problem.error != 0 ? problem.error : EIO);
    // Only a path the host did not find is explained by the drive map.
    if (problem.error == ENOENT || problem.error == ENOTDIR) {
        const std::string note = driveNote(problem.dosPath);
        if (!note.empty()) text += "; " + note;
    }
    if (!problem.outcome.empty()) text += "; " + problem.outcome;
    return text;
}

bool sameCause(const HostProblem& a, const HostProblem& b) noexcept {
    return a.doing == b.doing && a.dosPath == b.dosPath && a.error == b.error;
}

}  // namespace processor
