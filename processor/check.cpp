/*
 * Answers whether a run could work by asking the host about the directories it would use, one
 * after another. checkRun takes the paths from the run's record and settings and hands them to a
 * Report; directoryState turns a directory into a short text, which Report prints and counts as a
 * problem unless it reads "ok". A problem does not end the check, so one call shows them all, and
 * the count alone decides the last line and the exit code.
 */
#include "processor/check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "dos/dos.h"
#include "dos/escape.h"
#include "dos/host_files.h"
#include "dos/path.h"
#include "processor/run.h"
#include "processor/run_log.h"
#include "processor/run_state.h"

namespace processor {
namespace {

// An empty directory text means the current directory, which the host calls ".".
std::string hostOf(std::string_view directory) {
    return directory.empty() ? std::string(".") : dos::hostPath(directory);
}

// "ok", or what stands in the way of a directory the run writes to (or
// reads only, with `writes` false).
std::string directoryState(std::string_view directory, bool writes, bool linkRefused) {
    // Trailing slashes must go, because a status asked for "name/" would follow a link instead of
    // showing it; the size test keeps the root "/" whole.
    std::string host = hostOf(directory);
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    dos::EntryStatus st;
    if (dos::hostStatus(host.c_str(), st, dos::Links::Refuse) != 0)
        return errno == ENOENT ? "missing" : std::strerror(errno);
    if (st.link) {
        if (linkRefused) return "a symbolic link (refused)";
        // A link that is allowed is looked at a second time, now followed, so the tests below
        // judge its target.
        if (dos::hostStatus(host.c_str(), st) != 0)
            return std::string("a link that leads nowhere: ") + std::strerror(errno);
    }
    if (!st.directory) return "not a directory";
    const int refused = dos::hostAccess(host.c_str(), (writes ? dos::kMayWrite : 0) | dos::kMaySearch | dos::kMayRead);
    if (refused != 0)
        return std::string(writes ? "not writable" : "not readable") + " by this user: " + std::strerror(refused);
    return "ok";
}

class Report {
public:
    void line(const std::string& what, std::string_view directory, const std::string& state) {
        std::printf("%s: %s: %s\n", what.c_str(), dos::escapeControls(hostOf(directory)).c_str(),
                    dos::escapeControls(state).c_str());
        // The wording is also the verdict: any text but exactly "ok" counts as a problem.
        if (state != "ok") ++problems_;
    }
    void directory(const std::string& what, std::string_view directory, bool writes, bool linkRefused = false) {
        line(what, directory, directoryState(directory, writes, linkRefused));
    }
    int problems() const { return problems_; }

private:
    int problems_ = 0;
};

}  // namespace

int checkRun(Run& run) {
    const config::Record& record = run.record;
    Report report;
    report.directory("TIC directory", config::fieldText(record.ticDirectory), true);
    report.directory("inbound directory", config::fieldText(record.inboundDirectory), true);
    report.directory("temporary directory", config::fieldText(record.tempDirectory), true);
    const std::string list(config::fieldText(record.newFilesList));
    // The separator stays with the directory: "C:\BBS\NEW.TXT" gives "C:\BBS\", "C:NEW.TXT" gives
    // "C:", and a bare "NEW.TXT" gives an empty text, the current directory.
    const std::size_t cut = list.find_last_of("\\/:");
    report.directory("new-files list's directory", cut == std::string::npos ? std::string() : list.substr(0, cut + 1),
                     true);
    report.directory("destination (KORVELD.CFG)", config::fieldText(record.destinationDirectory), true);
    // Listed areas, and areas_root below, may not be links, while the directories from the record
    // above may.
    for (const AreaSetting& area : run.settings.areas)
        report.directory("area \"" + dos::escapeControls(area.name) + "\"", area.directory, true, true);
    if (run.settings.unknownAreas == UnknownAreas::Create)
        report.directory("areas_root (unknown_areas = \"create\")", run.settings.areasRoot, true, true);
    if (!run.settings.log.file.empty()) {
        const std::string trouble = logFileTrouble(run.settings.log.file);
        report.line("log file", run.settings.log.file, trouble.empty() ? std::string("ok") : trouble);
    }
    if (report.problems() == 0) {
        std::printf("ticproc: a run could work\n");
        std::fflush(stdout);
        return kExitNormal;
    }
    std::printf("ticproc: %d %s: a run would not work\n", report.problems(),
                report.problems() == 1 ? "problem" : "problems");
    std::fflush(stdout);
    return kExitBadSettings;
}

}  // namespace processor
