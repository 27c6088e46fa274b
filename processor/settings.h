#pragma once
// korveld.toml: what ticproc reads beside KORVELD.CFG, for what the 833-byte
// record has no room for. ticconf leaves it alone.
//
// The file is found in the current directory the way KORVELD.CFG is (any
// letter case). Without it, a run is exactly what it is without settings.
// With it, every key is known or the file is refused: a typo must not turn
// a setting off unseen.
//
//   unknown_areas = "default" | "reject" | "create"   (default "default")
//   areas_root    = "<directory>"        (needed by "create")
//   [[area]]      name = "<AREA value>"  directory = "<directory>"
//   [log]         file = "<path>"        syslog = true | false
//
// A directory is a host path or a DOS path through the drive map, as
// KORVELD.CFG's fields are. A broken file (TOML, an unknown key, a wrong
// type, a directory that is not there or is a link, two areas of one name)
// is refused with where it is wrong: the run then touches nothing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processor/echo_settings.h"
#include "processor/links.h"

namespace processor {

inline constexpr const char* kSettingsFileName = "korveld.toml";
// A settings file larger than this is no settings file (1,000 areas take
// about 80 KB).
inline constexpr long long kLargestSettingsFile = 1024 * 1024;

enum class UnknownAreas { Default, Reject, Create };

struct AreaSetting {
    std::string name;       // as written (the AREA value it matches, whole)
    std::string key;        // upper-cased, for the match
    std::string directory;  // a DOS directory text, ending in its separator
    int line = 0;
    int column = 0;
    EchoValues echo;  // its own file-echo keys (echo_keys.h)
};

struct LogSettings {
    std::string file;  // empty: no log file
    bool syslog = false;
};

struct Settings {
    bool present = false;  // a korveld.toml was read
    std::vector<AreaSetting> areas;
    UnknownAreas unknownAreas = UnknownAreas::Default;
    std::string areasRoot;  // a DOS directory text, ending in its separator
    LogSettings log;
    // The file echoes (echo_keys.h): the default of every area, the links.
    EchoValues echoDefaults;
    std::vector<Link> links;
    std::optional<bool> requireLinks;
};

// Where the settings file is wrong, and what is wrong there.
struct SettingsProblem {
    int line = 0;
    int column = 0;
    std::string what;
};

// "korveld.toml:LINE:COLUMN: what is wrong".
std::string settingsProblemText(const SettingsProblem& problem);

// Reads and checks a settings text: false, with the first problem, when it
// is not a whole and valid settings file. With `checkDirectories`, each
// directory named must be there, a directory and no symbolic link, and
// each link's password file is read. `hostPath` is the file's own host
// path: a password written in it needs a file only its owner may read
// (empty: not looked at).
bool parseSettings(std::string_view text, Settings& settings, SettingsProblem& problem, bool checkDirectories = true,
                   const std::string& hostPath = {});

enum class SettingsRead { Absent, Read, Broken };

// Reads korveld.toml from the current directory.
SettingsRead readSettings(Settings& settings, SettingsProblem& problem);

// True for a host path ("/srv/files/nodelist/"): one that starts at the
// host's root and holds no backslash. Such a path names its directory as it
// is spelt; any other is a DOS path.
bool isHostPath(std::string_view directory) noexcept;

// What stands in the way of a directory text as the run's destination:
// empty when it is a directory that is no symbolic link.
std::string directoryTrouble(std::string_view directory);

// An area's name made a safe single directory name below areas_root: no
// separator, no control byte, no ".." and no leading dot, upper-cased as the
// DOS layer folds, at most 64 bytes; empty when nothing of it is left.
std::string areaDirectoryName(std::string_view area);

}  // namespace processor
