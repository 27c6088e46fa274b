#pragma once
// The sender's test of a TIC file, when korveld.toml configures links
// (links.h): before anything is placed, renamed or deleted on the strength
// of a TIC file, its From must be a configured link, its Pw that link's
// password and its area one the link may send. A TIC file that fails is
// renamed to .SEC (never replacing a file), its received file stays, and
// the reason is told without the password. With require_links = false a
// TIC file from no configured link is taken as without links; one that
// names a configured link must still pass.
//
// With links configured, an archive's FILE_ID.DIZ is taken only once its
// TIC file has passed and its copy is made: no archiver ever sees a file
// from a sender that is not let in.

#include <string>
#include <unordered_map>
#include <vector>

#include "processor/echo_settings.h"
#include "processor/links.h"

namespace processor {

class Run;

// The file-echo part of the settings as the run uses it.
struct EchoConfig {
    std::vector<Link> links;
    bool requireLinks = true;
    EchoSettings defaults;
    bool defaultsPlain = true;
    // Per area (the whole AREA value, upper-cased): its settings.
    std::unordered_map<std::string, EchoSettings> areas;
    // Whether a destination directory is the TIC or the inbound directory
    // (nothing is ever replaced there), looked at once per directory.
    std::unordered_map<std::string, bool> ownDirectories;

    bool linksConfigured() const noexcept { return !links.empty(); }
    // The settings of an area, or nullptr where nothing differs from a run
    // without settings.
    const EchoSettings* of(const std::string& area) const noexcept;
};

// True when the TIC file at hand may go on; otherwise it is renamed to
// .SEC, its outcome kept and the reason told.
bool senderAllowed(Run& run);

}  // namespace processor
