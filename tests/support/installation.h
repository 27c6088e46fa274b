#pragma once
// The installation the tests run ticproc in, one layout for all of them: the
// TIC, inbound, destination and temporary directories below one root, the
// new-files list at its top, and the configuration naming them on the drive
// letter mapped to that root.

#include <filesystem>

#include "config/config.h"

namespace korveld::test {

// Makes TIC, INBOUND, FILES and TEMP below `root`.
void makeInstallationDirectories(const std::filesystem::path& root);
// Names them in the record, on `drive` (X:\TIC\, X:\INBOUND\, X:\FILES\,
// X:\TEMP\ and X:\NEWFILES.TXT); nothing else of the record changes.
void nameInstallationPaths(config::Record& record, char drive);

}  // namespace korveld::test
