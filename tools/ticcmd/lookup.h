#pragma once
// Finding programs and turning DOS arguments into host ones, for ticcmd.
//
// Archiver commands are written for DOS: "PKUNZIP.EXE C:\INBOUND\X.ZIP
// FILE_ID.DIZ C:\TEMP". On the host the program is a file along PATH whose
// name may differ in case and lack the .EXE or .COM ending, and the paths
// go through the same drive map as the processor's own (KORVELD_DRIVES).

#include <string>
#include <string_view>

#include "config/archive_kind.h"
#include "dos/ascii.h"
#include "dos/wildcard.h"

namespace ticcmd {

using config::withoutDosEnding;
using dos::equalFolded;
using dos::hasWildcards;

// Looks for `program` in each directory of `searchPath` (a PATH value), in
// order: in each, the exact spelling first, then a name equal to it or to
// it without its .EXE/.COM ending, or to either with such an ending, all
// without regard to case (the first such name in byte order). Only
// executable regular files count. Empty when none is found.
std::string findOnPath(std::string_view program, std::string_view searchPath);

// The same for a host program whose name is known as it is spelt (unzip,
// arj, ...): along PATH by that spelling first, which reads no directory;
// the search without regard to case only when that finds nothing.
std::string findHostProgram(std::string_view program, std::string_view searchPath);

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
