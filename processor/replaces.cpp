/*
 * Picks the files of an area that give way to a newly received one, by name pattern or by a limit
 * on how many to keep. It works on lists alone: both selections only return names and delete
 * nothing themselves. Both pass their candidates through mayBeReplaced and leave out the new
 * file's own name, compared without regard to case.
 */
#include "processor/replaces.h"

#include <algorithm>

#include "dos/ascii.h"
#include "dos/wildcard.h"
#include "processor/file_name.h"

namespace processor {
namespace {

bool sameName(std::string_view a, std::string_view b) noexcept { return dos::equalFolded(a, b); }

bool listed(const std::vector<std::string>& names, std::string_view name) noexcept {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return sameName(n, name); });
}

}  // namespace

// `why` may be null; it is written only when the pattern is refused.
bool isReplacesPattern(std::string_view pattern, std::string* why) {
    const auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (pattern.empty()) return refuse("it is empty");
    if (pattern.size() > 128) return refuse("it is longer than 128 characters");
    for (const char c : pattern) {
        // Unsigned, so that bytes above 127 pass: where char is signed they would be negative and
        // refused as control bytes.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 127) return refuse("it holds a blank or a control byte");
        if (c == '\\' || c == '/') return refuse("it holds a path separator");
        if (c == ':') return refuse("it names a drive");
    }
    if (pattern == "." || pattern == "..") return refuse("it names a directory");
    if (pattern.front() == '.') return refuse("it begins with a dot");
    return true;
}

bool mayBeReplaced(std::string_view name) noexcept {
    // Hidden names are the run's own (journals, copies not yet named); the
    // listings are rewritten, never replaced; TIC files are the mailer's.
    if (name.empty() || name.front() == '.' || !isPlainFileName(name)) return false;
    if (sameName(name, "FILES.BBS") || sameName(name, "DESCRIPT.ION")) return false;
    return !(name.size() > 4 && sameName(name.substr(name.size() - 4), ".TIC"));
}

std::vector<std::string> replacedNames(const std::vector<AreaFile>& files, const std::vector<std::string>& patterns,
                                       std::string_view newName) {
    std::vector<std::string> names;
    for (const AreaFile& file : files) {
        if (sameName(file.name, newName) || !mayBeReplaced(file.name)) continue;
        for (const std::string& pattern : patterns) {
            if (dos::wildcardMatch(pattern, file.name)) {
                names.push_back(file.name);
                // One match is enough; a second matching pattern would list the file twice.
                break;
            }
        }
    }
    return names;
}

std::vector<std::string> namesBeyondKeep(const std::vector<AreaFile>& files, std::string_view mask, unsigned keep,
                                         std::string_view newName, const std::vector<std::string>& gone) {
    std::vector<std::string> removed;
    // A keep of 0 means no limit; leaving here also stops keep - 1 below from wrapping round.
    if (keep == 0 || mask.empty()) return removed;
    // Names in `gone` are left out before the count, so they use up no kept place.
    std::vector<const AreaFile*> matching;
    for (const AreaFile& file : files)
        if (!sameName(file.name, newName) && mayBeReplaced(file.name) && !listed(gone, file.name) &&
            dos::wildcardMatch(mask, file.name))
            matching.push_back(&file);
    // The new file is the newest whatever its stamp (a copy keeps the
    // received file's); the others newest first, by name where the time is
    // one.
    std::sort(matching.begin(), matching.end(), [](const AreaFile* a, const AreaFile* b) {
        if (a->seconds != b->seconds) return a->seconds > b->seconds;
        if (a->nanoseconds != b->nanoseconds) return a->nanoseconds > b->nanoseconds;
        // At equal times the greater name counts as newer: A2.ZIP is kept before A1.ZIP.
        return a->name > b->name;
    });
    // A new file that matches the mask takes one place itself. With keep 3 and four others
    // matching, kept is 2 and the two oldest go; if it does not match, only the oldest goes.
    const std::size_t kept = dos::wildcardMatch(mask, newName) ? keep - 1 : keep;
    for (std::size_t i = kept; i < matching.size(); ++i) removed.push_back(matching[i]->name);
    return removed;
}

}  // namespace processor
