#pragma once
// Finding programs and turning DOS arguments into host ones, for ticcmd.
//
// Archiver commands are written for DOS: "PKUNZIP.EXE C:\INBOUND\X.ZIP
// FILE_ID.DIZ C:\TEMP". On the host the program is a file along PATH whose
// name may differ in case and lack the .EXE or .COM ending, and the paths
// go through the same drive map as the processor's own (KORVELD_DRIVES).

#include <string>
#include <string_view>

#include "config/archive_extraction.h"
#include "dos/ascii.h"
#include "dos/wildcard.h"

namespace ticcmd {

using config::findHostProgram;
using config::findOnPath;
using config::withoutDosEnding;
using dos::equalFolded;
using dos::hasWildcards;

// True for an argument that is a DOS path: it has a drive prefix ("C:") or
// holds a backslash.
bool isDosPath(std::string_view argument) noexcept;

// A DOS path argument as the host path it names; a trailing separator is
// kept (a directory stays marked as one). Other arguments come back as
// they are.
std::string hostArgument(std::string_view argument);

// An archive member's path against a member pattern, by the DOS wildcard
// rule component by component (dos/wildcard.h).
bool matchesPattern(std::string_view pattern, std::string_view name);

}  // namespace ticcmd
