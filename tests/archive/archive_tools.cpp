/*
 * Hands the tests the program paths that build macros compile in.
 */
#include "archive_tools.h"

namespace korveld::test {

std::string ticcmdPath() { return KORVELD_TICCMD; }

std::string ticprocPath() {
#ifdef KORVELD_TICPROC
    return KORVELD_TICPROC;
#else
    return {};
#endif
}

}  // namespace korveld::test
