#pragma once
// The installation the tests run ticproc in: the installation layout
// (config/layout.h) below one root, named in the configuration on the drive
// letter mapped to that root.

#include <filesystem>

#include "config/config.h"

namespace korveld::test {

// Makes TIC, INBOUND, FILES and TEMP below `root`; fails the test when one
// cannot be made.
void makeInstallationDirectories(const std::filesystem::path& root);
// Names them in the record, on `drive` (X:\TIC\, X:\INBOUND\, X:\FILES\,
// X:\TEMP\ and X:\NEWFILES.TXT); nothing else of the record changes.
void nameInstallationPaths(config::Record& record, char drive);

}  // namespace korveld::test
