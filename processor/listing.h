#pragma once
// The per-directory listings that BBS software, FTP and web file lists
// read: FILES.BBS or DESCRIPT.ION in an area's directory (listing =
// "files.bbs" | "descript.ion").
//
// FILES.BBS: the file name padded to 12 columns (a longer name as it is), a
// blank and the first description line; each further line is indented to
// the description's column, the listing prefix (default "+") standing just
// before it. DESCRIPT.ION: the name (in double quotes when it holds a
// blank), a blank and the whole description on one line. CP437 bytes are
// kept as they are; lines end in CR LF. A file without a description gets
// its name alone.
//
// A listing is never appended to in place: each change reads it, drops the
// entries of the names that go (replaced files, and the names that are
// written anew) and writes the whole text with the new entries at its end
// to a temporary file of the directory, which then takes the listing's
// name in one rename. A reader never sees half a listing, a kill or a full
// disk leaves the old one whole, and writing the same change twice gives
// the same listing: each placed file's lines stand in it exactly once, in
// the order of placing. Lines the sysop wrote (a header, comments, blank
// lines) stay where they are.
//
// An entry of FILES.BBS is a line that begins with a name and the lines
// after it that begin with a blank or a tab; of DESCRIPT.ION, one line.

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "processor/copy_result.h"

namespace processor {

enum class ListingFormat { None = 0, FilesBbs = 1, DescriptIon = 2 };

inline constexpr std::string_view kDefaultListingPrefix = "+";

// "FILES.BBS" or "DESCRIPT.ION" (empty for None).
std::string_view listingFileName(ListingFormat format) noexcept;

struct ListingEntry {
    std::string name;   // the file name as the listing shows it
    std::string lines;  // the entry's lines, each ending in CR LF
};

// The entry of a file from its description buffer (CR LF-ended lines).
ListingEntry listingEntry(ListingFormat format, std::string_view name, std::string_view description,
                          std::string_view prefix = kDefaultListingPrefix);

// The name an entry line of a listing begins with (without its quotes);
// empty for a line that begins no entry.
std::string entryName(ListingFormat format, std::string_view line);

// A listing's text after a change: the entries of `dropped` and of the
// added names gone, the added entries at its end.
std::string rewrittenListing(ListingFormat format, std::string_view old, const std::vector<std::string>& dropped,
                             const std::vector<ListingEntry>& added);

// The temporary names of a run's listings: ".%korveld-partial-<pid>-L<n>".
class ListingNames {
public:
    std::string next();

private:
    unsigned long count_ = 0;
};

// One directory's listing being rewritten: stage() writes the new text to a
// temporary file (".%korveld-partial-...", held under its lock like a
// temporary copy, so a killed run's leftover is removed as one), commit()
// puts it on stable storage, install() gives it the listing's name. The
// caller commits the directory (or the disk) after the install. A change
// that changes nothing stages nothing.
class ListingRewrite {
public:
    ListingRewrite() = default;
    ~ListingRewrite() { abandon(); }
    ListingRewrite(const ListingRewrite&) = delete;
    ListingRewrite& operator=(const ListingRewrite&) = delete;
    ListingRewrite(ListingRewrite&& other) noexcept;
    ListingRewrite& operator=(ListingRewrite&&) = delete;

    // Done, or which call the host refused and its reason (never 0): the
    // listing is then as it was. `temporaryName` is a name for the
    // temporary file, unique to the run.
    HostResult stage(const std::string& directory, ListingFormat format, const std::vector<std::string>& dropped,
                     const std::vector<ListingEntry>& added, const std::string& temporaryName) noexcept;
    bool staged() const noexcept { return handle_ != dos::kNoHandle; }
    dos::Handle handle() const noexcept { return handle_; }
    HostResult commit() noexcept;
    // After it the handle stays open (on the listing now) until the
    // rewrite goes, for a commit of its disk.
    HostResult install() noexcept;
    // Throws a staged listing away; the old one stays.
    void abandon() noexcept;

    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;       // the listing's
    std::string temporary_;  // the staged text's
    dos::Handle handle_ = dos::kNoHandle;
    bool installed_ = false;
};

}  // namespace processor
