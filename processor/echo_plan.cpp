/*
 * Works out what goes with placing a TIC file and records it in an EchoPlan, without changing a
 * file itself. storedName chooses between the FILE value and the long name; planEcho gathers the
 * listing entry, the files to replace and the hook's facts from the area's settings and the TIC
 * lines. Candidates for replacement come from a directory search, are narrowed by the Replaces and
 * keep rules, and are then checked by identity. What remains is recorded with its present version,
 * which the later removal compares against.
 */
#include "processor/echo_plan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "dos/directory.h"
#include "dos/escape.h"
#include "dos/find.h"
#include "dos/path.h"
#include "dos/wildcard.h"
#include "processor/echo_settings.h"
#include "processor/file_name.h"
#include "processor/host_files.h"
#include "processor/log_texts.h"
#include "processor/run_state.h"
#include "ui/kit.h"

namespace processor {
namespace {

// Keeps the separator, so that directory + name forms a path again: "C:\FILES\A.ZIP" gives
// "C:\FILES\" and "C:A.ZIP" gives "C:". A bare name gives an empty string, which stands for the
// current directory.
std::string directoryOf(const std::string& path) {
    const std::size_t last = path.find_last_of("\\/:");
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// A note of the TIC file at hand, on the screen and (headless) on
// standard error.
void tell(Run& run, const std::string& text) {
    run.screen.showActivityNote(text);
    if (!ui::kitInteractive())
        std::fprintf(stderr, log::kTicFileNote, dos::escapeControls(run.tic.name).c_str(),
                     dos::escapeControls(text).c_str());
}

// True when the directory is the TIC or the inbound directory: files of
// the mailer's and of the run's own, never to be replaced.
bool runsOwnDirectory(const Run& run, const std::string& directory) {
    dos::EntryStatus target;
    // A directory that cannot be looked at counts as the run's own, so a failure here means
    // nothing is replaced.
    if (dos::entryStatus(directory.empty() ? "." : directory.c_str(), target) != 0) return true;
    for (const std::string_view own :
         {config::fieldText(run.record.ticDirectory), config::fieldText(run.record.inboundDirectory)}) {
        dos::EntryStatus status;
        const std::string text = own.empty() ? std::string(".") : std::string(own);
        // Device and inode are compared rather than text, since one directory can be spelled in
        // several ways.
        if (dos::entryStatus(text.c_str(), status) == 0 && status.device == target.device &&
            status.inode == target.inode)
            return true;
    }
    return false;
}

// The same, looked at once per directory and run.
bool isRunsOwnDirectory(Run& run, const std::string& directory) {
    // Keyed by the directory as spelled. An answer of true that came from a failed look is kept as
    // well, so that directory is not tried again through this map.
    auto& known = run.echoConfig.ownDirectories;
    const auto found = known.find(directory);
    if (found != known.end()) return found->second;
    const bool own = runsOwnDirectory(run, directory);
    known.emplace(directory, own);
    return own;
}

// The files of the directory that a pattern matches (the DOS layer's
// search, on its listing of the directory) and that may be replaced at
// all; with `timed`, their modification times too (for keep).
std::vector<AreaFile> matchingFiles(const std::string& directory, const std::string& pattern, bool timed) {
    std::vector<std::string> names;
    if (!dos::hasWildcards(pattern)) {
        // One name: the directory's listing answers for a name it does not
        // hold, without a search (a weekly "Replaces NODELIST.008").
        const std::string path = directory + pattern;
        dos::EntryStatus status;
        if (dos::mayExist(path.c_str()) && dos::entryStatus(path.c_str(), status) == 0 && status.ordinary)
            names.push_back(pattern);
    } else {
        dos::findNames((directory + pattern).c_str(), dos::kAttrArchive, names);
    }
    std::vector<AreaFile> files;
    files.reserve(names.size());
    for (std::string& name : names) {
        if (!mayBeReplaced(name)) continue;
        AreaFile file{std::move(name), 0, 0};
        if (timed) {
            dos::EntryStatus status;
            // A file that vanished since the search, or whose time cannot be read, is left out:
            // keep could not place it by age.
            if (dos::entryStatus((directory + file.name).c_str(), status) != 0 || !status.ordinary) continue;
            file.seconds = static_cast<long long>(status.modified.tv_sec);
            file.nanoseconds = static_cast<long>(status.modified.tv_nsec);
        }
        files.push_back(std::move(file));
    }
    return files;
}

// The Replaces patterns of the TIC file that may be used; the others told.
std::vector<std::string> usablePatterns(Run& run) {
    // Reached only when the area honors Replaces and the directory is not the run's own, so in
    // other cases refused patterns go unmentioned.
    std::vector<std::string> patterns;
    for (const std::string& pattern : run.tic.echo.replaces) {
        std::string why;
        if (isReplacesPattern(pattern, &why))
            patterns.push_back(pattern);
        else
            tell(run, "Replaces \"" + pattern + "\" not taken: " + why);
    }
    if (run.tic.echo.tooManyReplaces)
        tell(run, "more than " + std::to_string(kMostReplaces) + " Replaces lines: the rest not taken");
    return patterns;
}

}  // namespace

std::string storedName(const Run& run, std::string& why) {
    // Cleared first, so that a non-empty `why` on return always means a long name was given and
    // refused.
    why.clear();
    const EchoSettings* echo = run.tic.echoSettings;
    const std::string& longName = run.tic.echo.longName;
    if (!echo || !echo->longNames || longName.empty()) return run.tic.fileName;
    const std::string refused = refusedNameReason(longName);
    if (!refused.empty()) {
        why = "the long name \"" + longName + "\" is not taken: " + refused;
        return run.tic.fileName;
    }
    return longName;
}

EchoPlan planEcho(Run& run, const std::string& name, const std::string& destination, long long size, bool sameName) {
    EchoPlan plan;
    const EchoSettings* echo = run.tic.echoSettings;
    // Without settings the plan keeps its defaults, and its sameName is false even when the
    // argument is true.
    if (!echo) return plan;
    plan.settings = echo;
    TicState& tic = run.tic;
    const std::string directory = directoryOf(destination);
    // Bounded by the array, so a description that fills it without a closing zero is not read past
    // its end. This is only a view into the TIC state; the hook gets its own copy below.
    const std::string_view description(tic.description, ::strnlen(tic.description, sizeof tic.description));
    plan.sameName = sameName;
    if (echo->listing != ListingFormat::None) {
        ListingEntry entry = listingEntry(echo->listing, name, description, echo->listingPrefix);
        plan.listing = echo->listing;
        plan.listingName = std::move(entry.name);
        plan.listingLines = std::move(entry.lines);
    }
    const bool honor = echo->replace != ReplaceMode::Never && !tic.echo.replaces.empty();
    // A same-name replacement enters here even with no Replaces or keep at work, because it too
    // needs the directory test and a record of the old file.
    if (honor || echo->keep > 0 || sameName) {
        if (isRunsOwnDirectory(run, directory)) {
            tell(run, "nothing replaced in " + directory + ": it is the TIC or the inbound directory");
            // Only the replacements are given up; the listing entry and the hook are still
            // planned. The caller has to go by plan.sameName from here on, not by the argument it
            // passed.
            plan.sameName = false;
        } else {
            std::vector<std::string> names;
            if (honor) {
                for (const std::string& pattern : usablePatterns(run)) {
                    // Patterns are taken one at a time, so names come in the order of the Replaces
                    // lines, and a file found by both "A*.ZIP" and "*.ZIP" is entered once.
                    for (std::string& found : replacedNames(matchingFiles(directory, pattern, false), {pattern}, name))
                        if (std::find(names.begin(), names.end(), found) == names.end())
                            names.push_back(std::move(found));
                }
            }
            if (echo->keep > 0 && !echo->keepMask.empty()) {
                const std::vector<AreaFile> kept = matchingFiles(directory, echo->keepMask, true);
                // These names are appended without a search for duplicates, so namesBeyondKeep has
                // to leave out those already chosen, which it is given in `names`.
                for (std::string& older : namesBeyondKeep(kept, echo->keepMask, echo->keep, name, names))
                    names.push_back(std::move(older));
            }
            // The old file of the same name is recorded too. The steps in echo_steps.cpp drop the
            // listing lines of replaced files by name, while the removal passes over a path equal
            // to the destination, so the new file is not deleted.
            if (sameName) names.insert(names.begin(), name);
            for (const std::string& replaced : names) {
                ReplacedFile old;
                old.path = directory + replaced;
                // The version is taken now and handed to removeIfSame when the group is settled. A
                // file whose version cannot be had is not planned for removal.
                if (!pathVersion(old.path.c_str(), old.version)) continue;
                // Whatever its name: never the list or the configuration.
                FileIdentity identity = old.version.identity;
                // An identity still at its default value is not compared, as it names no real
                // file.
                if (isTheListFile(run, identity) ||
                    (run.configKnown && run.configIdentity != FileIdentity{} && identity == run.configIdentity))
                    continue;
                plan.replaced.push_back(std::move(old));
            }
        }
    }
    // An empty command means no hook. The hook gets the host path, since it is a program of the
    // host and cannot use a DOS path.
    if (!echo->hook.argv.empty()) {
        plan.hooked = true;
        plan.hookFile.hostPath = dos::hostPath(destination);
        plan.hookFile.name = name;
        plan.hookFile.area = tic.areaName;
        plan.hookFile.size = size;
        plan.hookFile.description = std::string(description);
    }
    return plan;
}

}  // namespace processor
