// Fuzz target for korveld.toml's reader. The bytes are a settings file as a
// sysop (or a careless copy) left it: whatever they hold, the reader ends,
// and either refuses them with a place inside the text and a message with
// no raw control byte, or gives settings that hold what the run relies on:
// every area named and with a directory ending in its separator, no two
// areas of one name, "create" only with a root. The directories are not
// looked at (they name nothing on this host).

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "processor/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    processor::Settings settings;
    processor::SettingsProblem problem;
    if (!processor::parseSettings(text, settings, problem, false)) {
        if (settings.present || problem.line < 0 || problem.column < 0) __builtin_trap();
        for (const char c : processor::settingsProblemText(problem))
            if (c == '\x1b' || c == '\n' || c == '\r') __builtin_trap();
        return 0;
    }
    if (!settings.present) __builtin_trap();
    std::set<std::string> names;
    for (const processor::AreaSetting& area : settings.areas) {
        if (area.key.empty() || area.directory.empty()) __builtin_trap();
        if (area.directory.back() != '\\' && area.directory.back() != '/') __builtin_trap();
        if (!names.insert(area.key).second) __builtin_trap();
    }
    if (settings.unknownAreas == processor::UnknownAreas::Create && settings.areasRoot.empty()) __builtin_trap();
    // A created area's directory name is one safe component.
    for (const processor::AreaSetting& area : settings.areas) {
        const std::string name = processor::areaDirectoryName(area.name);
        if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos ||
            name.starts_with('.') || name.size() > 64)
            __builtin_trap();
    }
    return 0;
}
