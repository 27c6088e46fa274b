#pragma once
// The four DOS archivers of the default configuration, done by the Debian
// programs that do the same job: the rows of config/archive_kind.h say
// which, and config/archive_extraction.h what ticcmd promises for them.
//
// runArchiver goes through the extraction's four steps: list (the archive's
// headers, or its archiver's listing where the row has one and the headers
// cannot be read), choose, extract (the archiver run with the row's words),
// land. Its exit code is 0 only when every member asked for came out whole,
// whatever warning the archiver gave on the way; non-zero otherwise, with a
// message on standard error. Where the row says the archiver's own end says
// all, ticcmd becomes the archiver (exec) instead of waiting for it.

#include <string_view>

#include "config/archive_extraction.h"

namespace ticcmd {

// Runs the host archiver for the request, with programs found along
// `searchPath`; it may not return (exec).
int runArchiver(const config::ExtractRequest& request, std::string_view searchPath);

}  // namespace ticcmd
