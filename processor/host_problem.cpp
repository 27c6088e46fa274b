/*
 * Builds the log line for a failed host operation: what was being done, the DOS path, the host
 * path where there is one, the reason and what follows from it. hostProblemText puts the line
 * together and asks driveNote for a hint when the path was not found; driveNote tells a drive
 * absent from the map from one whose directory is missing.
 */
#include "processor/host_problem.h"

#include <cerrno>
#include <cstdlib>

#include "dos/ascii.h"
#include "dos/dos.h"
#include "dos/escape.h"
#include "dos/host_files.h"
#include "dos/path.h"
#include "processor/log_texts.h"

namespace processor {
namespace {

bool isDirectory(const std::string& host) {
    dos::EntryStatus status;
    return dos::hostStatus(host.c_str(), status) == 0 && status.directory;
}

// Whether KORVELD_DRIVES names the drive (an entry "K=..." in either case).
bool mapNames(const char* map, char drive) {
    // With "C=/dos;D=/files" and drive D, the first entry fails, 7 characters are dropped and
    // "D=/files" matches. Only the entry's letter is folded, so drive must come in upper case.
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
    // A drive can be mapped to "/" on purpose, so the root alone does not settle it: the map is
    // searched, and a drive named there gets no note.
    if (root == "/") {
        const char* map = dos::getEnvironment("KORVELD_DRIVES");
        if (map != nullptr && mapNames(map, drive)) return {};
        return log::formatted(log::kDriveUnmapped, drive, map == nullptr ? log::kMapNotSet : log::kMapNamesOthers);
    }
    if (isDirectory(root)) return {};
    return log::formatted(log::kDriveMissing, drive, dos::escapeControls(root).c_str());
}

std::string hostProblemText(const HostProblem& problem) {
    // An empty path is looked up as ".", though the line still shows it as empty.
    const std::string host =
        dos::hostPath(problem.dosPath.empty() ? std::string_view(".") : std::string_view(problem.dosPath));
    const std::string path = dos::escapeControls(problem.dosPath);
    // why counts only when error is 0; with neither given, the reason is the text for EIO.
    const std::string reason = problem.error == 0 && !problem.why.empty()
                                   ? problem.why
                                   : std::string(dos::errorText(problem.error != 0 ? problem.error : EIO));
    std::string text =
        host.empty() ? log::formatted(log::kHostProblemNoHost, problem.doing.c_str(), path.c_str(), reason.c_str())
                     : log::formatted(log::kHostProblem, problem.doing.c_str(), path.c_str(),
                                      dos::escapeControls(host).c_str(), reason.c_str());
    // Only a path the host did not find is explained by the drive map.
    if (problem.error == ENOENT || problem.error == ENOTDIR) {
        const std::string note = driveNote(problem.dosPath);
        if (!note.empty()) text += log::formatted(log::kAndThen, note.c_str());
    }
    if (!problem.outcome.empty()) text += log::formatted(log::kAndThen, problem.outcome.c_str());
    return text;
}

}  // namespace processor
