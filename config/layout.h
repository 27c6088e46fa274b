#pragma once
// The layout of an installation below one directory: the TIC, inbound,
// destination and temporary directories in it, the new-files list at its
// top. The example configuration the package ships, the demo area and the
// tests' installations are laid out by it.
//
//   ROOT\TIC\  ROOT\INBOUND\  ROOT\FILES\  ROOT\TEMP\  ROOT\NEWFILES.TXT

#include <array>
#include <filesystem>
#include <string_view>

#include "config/config.h"

namespace config {

// The directories' names, as they are below the root.
inline constexpr std::array<const char*, 4> kLayoutDirectories = {"TIC", "INBOUND", "FILES", "TEMP"};

// Names the layout below `root`, a DOS directory ending in a backslash
// ("C:\", "C:\BBS\"), in the record's five path fields; nothing else of the
// record changes.
void nameLayout(Record& record, std::string_view root);

// Makes the layout's directories below the host directory `root` (and
// `root` itself). False, with the reason in `error`, when one cannot be made.
bool makeLayoutDirectories(const std::filesystem::path& root, std::string& error);

}  // namespace config
