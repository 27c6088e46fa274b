#pragma once
// What korveld.toml sets for the files of an area beyond where they go:
// replacements, the listing, the hook and long names. The area's own
// values, else the file's defaults, else these; with none of them set a
// file is placed exactly as without settings.

#include <string>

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

}  // namespace processor
