#pragma once
// Which destination a TIC file's area leads to (korveld.toml's [[area]]
// tables and unknown_areas), and what an area not carried leads to.
//
// An area is matched by its whole AREA value, blanks and brackets included,
// without regard to ASCII case; the list's 10-character cut plays no part.
// A TIC file without an AREA line counts as an area not listed, whose
// default is KORVELD.CFG's destination. Without a settings file every TIC
// file goes to KORVELD.CFG's destination.

#include <string>

namespace processor {

class Destination;
class Run;

// Keeps every listed area's directory open for the run (one destination
// per directory, however many areas share it) and maps the areas to them.
void keepAreaDestinations(Run& run);

// The destination of the TIC file at hand: its area's, else what
// unknown_areas says (KORVELD.CFG's, or a directory made below areas_root).
// nullptr when the area is rejected or its directory cannot be had; `why`
// then says why, and `refused` which of them it is.
enum class AreaRefusal {
    None,
    Rejected,  // not carried: the TIC file is to be renamed to .ARE
    Refused,   // the directory below areas_root is a link (or no directory)
    HostTold,  // the host would not make it: told as a host problem already
};
Destination* destinationOfArea(Run& run, std::string& why, AreaRefusal& refused);

// An area not carried: the TIC file is renamed to .ARE (never replacing a
// file), its received file stays, and the reason is told.
void rejectArea(Run& run, const std::string& why);

}  // namespace processor
