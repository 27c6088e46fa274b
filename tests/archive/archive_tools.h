#pragma once
// The archive tests' programs: the build's ticcmd and ticproc; the real
// archivers and archives made with them are in support/archives.h.

#include <string>

#include "support/archives.h"

namespace korveld::test {

// A program of the build (ticcmd, ticproc), by the path the build gave.
std::string ticcmdPath();
std::string ticprocPath();  // empty when the processor is not built

}  // namespace korveld::test
