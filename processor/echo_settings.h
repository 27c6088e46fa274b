#pragma once
// What korveld.toml sets for the files of an area beyond where they go:
// replacements, the listing, the hook and long names. The area's own
// values, else the file's defaults, else these; with none of them set a
// file is placed exactly as without settings.

#include <optional>
#include <string>
#include <vector>

#include "processor/hook.h"
#include "processor/listing.h"
#include "processor/replaces.h"

namespace processor {

struct EchoSettings {
    ReplaceMode replace = ReplaceMode::Never;
    unsigned keep = 0;  // 0: every file is kept
    std::string keepMask;
    ListingFormat listing = ListingFormat::None;
    std::string listingPrefix = std::string(kDefaultListingPrefix);
    HookSetting hook;
    bool longNames = false;

    // True when nothing differs from a run without settings.
    bool plain() const noexcept {
        return replace == ReplaceMode::Never && keep == 0 && listing == ListingFormat::None && hook.argv.empty() &&
               !longNames;
    }
};

// What one table of korveld.toml gives (the file's defaults, or an area's
// own): each key only where it is written.
struct EchoValues {
    std::optional<ReplaceMode> replace;
    std::optional<unsigned> keep;
    std::optional<std::string> keepMask;
    std::optional<ListingFormat> listing;
    std::optional<std::string> listingPrefix;
    std::optional<std::vector<std::string>> exec;
    std::optional<long> execTimeout;
    std::optional<bool> longNames;
    int keepLine = 0, keepColumn = 0;  // where keep stands, for its problem
};

// An area's settings: its own values over the defaults.
EchoSettings resolveEcho(const EchoValues& defaults, const EchoValues& own);

}  // namespace processor
