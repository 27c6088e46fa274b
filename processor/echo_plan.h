#pragma once
// What placing the TIC file at hand does beyond the copy, when its area
// has echo settings (echo_settings.h): the name it is stored under (its
// long name), the files of the area's directory it replaces, its listing
// entry and what its hook is told. Made when the copy joins its group;
// carried out when the group is settled (echo_steps.h).
//
// Replaced files are chosen in the destination directory alone, and never
// when that directory is the TIC or the inbound directory (a Replaces "*.*"
// would take the mailer's files), nor a file that is the new-files list or
// the configuration, whatever its name.

#include <string>
#include <vector>

#include "processor/hook.h"
#include "processor/journal.h"

namespace processor {

class Run;
struct EchoSettings;

struct EchoPlan {
    const EchoSettings* settings = nullptr;  // its area's
    bool sameName = false;                   // replaces a file of its own name, in one rename
    std::string storedName;                  // its long name, when it is stored under one
    ListingFormat listing = ListingFormat::None;
    std::string listingName;
    std::string listingLines;
    std::vector<ReplacedFile> replaced;
    bool hooked = false;
    HookFile hookFile;
};

// The name the TIC file's file is stored under: its long name when the
// area takes long names and the TIC file gives one that is a plain file
// name (the rules of a FILE value), else the FILE value. `why` says why a
// long name given was not taken.
std::string storedName(const Run& run, std::string& why);

// Plans the replacements, the listing entry and the hook of the TIC file
// at hand, placed as `name` at `destination` (a DOS path). The
// replacements found are told when they are carried out.
EchoPlan planEcho(Run& run, const std::string& name, const std::string& destination, long long size, bool sameName);

}  // namespace processor
