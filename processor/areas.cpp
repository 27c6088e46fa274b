/*
 * Picks the directory a received file goes to from the area its TIC names, and deals with files
 * whose area is not carried. keepAreaDestinations enters the listed areas in the run's map and has
 * to come before the first lookup, or they would count as unknown. destinationOfArea asks that map
 * first and otherwise follows the setting for unknown areas; a directory made on the way joins the
 * map. rejectArea renames the TIC and reports the refusal.
 */
#include "processor/areas.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dos/dos.h"
#include "dos/escape.h"
#include "processor/destination.h"
#include "processor/host_problem.h"
#include "processor/log_texts.h"
#include "processor/run_state.h"
#include "processor/settings.h"
#include "ui/kit.h"

namespace processor {
namespace {

// The directory below areas_root for an area not listed, made when it is not
// there (with the run's umask) and kept for the run.
Destination* createdDestination(Run& run, const std::string& area, std::string& why, AreaRefusal& refused) {
    const std::string name = areaDirectoryName(area);
    if (name.empty()) return &run.defaultDestination();  // nothing of the name can be a directory
    const std::string directory = run.settings.areasRoot + name;
    const char separator = run.settings.areasRoot.back();
    // areasRoot must not be empty and its last character serves as the separator: root "C:\F\" and
    // name "NEWS" give the directory "C:\F\NEWS" and the destination "C:\F\NEWS\".
    Destination& destination = run.destinationFor(directory + separator);
    std::string trouble = directoryTrouble(destination.directory());
    // Only a missing directory is made. Whatever already exists under the name is left as it is
    // and goes to the refusal below.
    if (!trouble.empty() && !dos::exists(directory.c_str())) {
        if (dos::makeDirectory(directory.c_str()) != 0) {
            const HostProblem problem{log::kCannotMakeAreaDirectory, destination.directory(), errno, log::kItsFilesWait,
                                      ""};
            run.tellHostProblem(problem);
            why = hostProblemText(problem);
            // HostTold marks a problem the run has already been told of; with Refused only `why`
            // carries the reason.
            refused = AreaRefusal::HostTold;
            return nullptr;
        }
        run.log.write("area \"" + dos::escapeControls(area) + "\": directory " +
                      dos::escapeControls(destination.directory()) + " made");
        // A directory just made has to pass the same test as one that was there before.
        trouble = directoryTrouble(destination.directory());
    }
    // Never through a link planted under the area's name: the directory must
    // be one below areas_root.
    if (!trouble.empty()) {
        why = log::formatted(log::kAreaDirectoryRefused, dos::escapeControls(destination.directory()).c_str(),
                             trouble.c_str());
        refused = AreaRefusal::Refused;
        return nullptr;
    }
    destination.keep();
    destination.removeLeftoverCopies(run.list.handle);
    // Reached only on success, so a failed area is tried again with its next file, while a stored
    // one is found by destinationOfArea at once. The map keeps a pointer, so the Destination must
    // stay where it is.
    run.areaDestinations.emplace(area, &destination);
    return &destination;
}

}  // namespace

void keepAreaDestinations(Run& run) {
    for (const AreaSetting& area : run.settings.areas) {
        Destination& destination = run.destinationFor(area.directory);
        // Several areas may lead to a destination that is already kept; it is not kept twice.
        if (!destination.kept()) destination.keep();
        run.areaDestinations.emplace(area.key, &destination);
    }
}

// Returns null only together with a reason in `why` and a value other than None in `refused`.
Destination* destinationOfArea(Run& run, std::string& why, AreaRefusal& refused) {
    refused = AreaRefusal::None;
    if (!run.settings.present) return &run.defaultDestination();
    // An area counts only when the TIC had one; otherwise it is empty, which skips the lookup and,
    // under Create, leads to the default destination.
    const std::string& area = run.tic.flags.areaSeen ? run.tic.area : std::string();
    if (!area.empty()) {
        const auto found = run.areaDestinations.find(area);
        if (found != run.areaDestinations.end()) return found->second;
    }
    switch (run.settings.unknownAreas) {
        case UnknownAreas::Default: return &run.defaultDestination();
        case UnknownAreas::Reject:
            refused = AreaRefusal::Rejected;
            why =
                area.empty() ? std::string(log::kNoAreaNotCarried) : log::formatted(log::kAreaNotCarried, area.c_str());
            return nullptr;
        case UnknownAreas::Create:
            if (area.empty()) return &run.defaultDestination();
            return createdDestination(run, area, why, refused);
    }
    return &run.defaultDestination();
}

void rejectArea(Run& run, const std::string& why) {
    TicState& tic = run.tic;
    // Renamed first, because the outcome, the screen note and the message below all tell how the
    // renaming went.
    const TicState::Renamed renamed = tic.renameTo("ARE");
    const std::string what = renamed.text();
    run.settled(run.ticOutcome(TicOutcomeKind::RejectedArea, why + "; " + what));
    run.screen.showActivityNote("Not placed: " + why + "; " + what);
    // With an interactive kit the note on the screen is enough; standard error is written only
    // without one.
    if (ui::kitInteractive()) return;
    const std::string name = dos::escapeControls(tic.name), file = dos::escapeControls(tic.fileName),
                      reason = dos::escapeControls(why), renamedShown = dos::escapeControls(renamed.name);
    if (renamed.done)
        std::fprintf(stderr, log::kRejected, name.c_str(), file.c_str(), reason.c_str(), renamedShown.c_str());
    else
        std::fprintf(stderr, log::kRejectedNotRenamed, name.c_str(), file.c_str(), reason.c_str(), renamedShown.c_str(),
                     std::strerror(renamed.error));
}

}  // namespace processor
