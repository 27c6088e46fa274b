#pragma once
// Which files of an area's directory a newly placed file replaces.
//
// Nodelists, nodediffs and infopacks come every week; their TIC files say
// with a Replaces line which older files the new one replaces ("Replaces
// NODELIST.*"), or they come under the same name. Per area, replace =
//   "never"     no Replaces line counts; a file of the same name is a
//               duplicate, as without settings;
//   "honor"     a Replaces line's DOS wildcard (without regard to case)
//               names the files of that area's directory that the new file
//               replaces; a file of the same name is a duplicate;
//   "same-name" as "honor", and a file of the new file's own name is
//               replaced too (in one rename over it) instead of being a
//               duplicate.
// And keep = N with keep_mask keeps the N newest files that match the mask
// (the new file counted first), removing the older ones.
//
// A Replaces value is outside input: it is taken only when it is one name
// pattern for that directory alone (no separator, no drive, no "." or "..",
// no control byte or blank, no leading dot), so "..\*" or "C:\*.*" names
// nothing. Even "*.*" matches only ordinary files of that one directory
// with plain file names: never the new file itself, a hidden file of the
// run (a journal, a temporary copy), the directory's listing, a TIC file,
// nor (checked where the files are removed) the new-files list or the
// configuration.

#include <string>
#include <string_view>
#include <vector>

namespace processor {

enum class ReplaceMode { Never, Honor, SameName };

// The most Replaces lines one TIC file may give (one more is no pattern).
inline constexpr std::size_t kMostReplaces = 32;

// True when a Replaces value (trimmed) is one name pattern of the area's
// directory; `why` says what is wrong with it otherwise.
bool isReplacesPattern(std::string_view pattern, std::string* why = nullptr);

// A file of the area's directory, as the choice of the replaced ones sees
// it.
struct AreaFile {
    std::string name;
    long long seconds = 0;  // its modification time
    long nanoseconds = 0;
};

// True when a name of the directory may be replaced or removed at all.
bool mayBeReplaced(std::string_view name) noexcept;

// The names of `files` that the new file `newName` replaces under its
// Replaces patterns (each already taken by isReplacesPattern), in the
// directory's order; never `newName` itself.
std::vector<std::string> replacedNames(const std::vector<AreaFile>& files, const std::vector<std::string>& patterns,
                                       std::string_view newName);

// The names that matching `mask` lie beyond the `keep` newest once
// `newName` is placed (it counts as the newest), oldest last; files in
// `gone` (replaced already) are not counted. Nothing when keep is 0.
std::vector<std::string> namesBeyondKeep(const std::vector<AreaFile>& files, std::string_view mask, unsigned keep,
                                         std::string_view newName, const std::vector<std::string>& gone);

}  // namespace processor
