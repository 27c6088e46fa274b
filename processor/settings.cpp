/*
 * Turns the text of korveld.toml into a Settings value, or into the first SettingsProblem met,
 * with its line and column. readSettings finds and reads the file; parseSettings has toml++ parse
 * it and hands the table to readTopLevel, which goes key by key and calls the readers of the
 * nested tables. The readers share one convention: false means that problem is filled in and the
 * walk stops, so a caller just passes the false on. They write into the caller's Settings as they
 * go, and parseSettings resets it on failure so that no half-read settings are used. Rules that
 * span several keys are tested after the loop that gathers them.
 */
#include "processor/settings.h"

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "dos/ascii.h"
#include "dos/dos.h"
#include "dos/escape.h"
#include "dos/host_files.h"
#include "dos/path.h"
#include "processor/echo_keys.h"

#include <toml++/toml.h>

namespace processor {
namespace {

// Where a node or key stands in the file.
SettingsProblem at(const toml::source_region& where, std::string what) {
    return SettingsProblem{static_cast<int>(where.begin.line), static_cast<int>(where.begin.column), std::move(what)};
}

// Control bytes are escaped here, so a value refused for holding one can still be shown in the
// message that refuses it.
std::string quoted(std::string_view text) { return "\"" + dos::escapeControls(text) + "\""; }

bool hasControlByte(std::string_view text) {
    // The cast matters where char is signed: a UTF-8 byte from 0x80 up would be negative there and
    // count as below 0x20.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// Blanks and tabs off both ends.
std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // Nothing but blanks, or empty: substr would throw with npos as its start.
    if (first == std::string_view::npos) return std::string();
    const std::size_t last = text.find_last_not_of(" \t");
    // "  NODE " has first 2 and last 5, so 4 characters are taken from position 2.
    return std::string(text.substr(first, last - first + 1));
}

// The string a key must hold, or a problem.
bool stringOf(const toml::node& node, std::string_view key, std::string& value, SettingsProblem& problem) {
    // value_exact converts nothing: a number or a boolean yields no value and is refused, not
    // turned into text.
    const std::optional<std::string> text = node.value_exact<std::string>();
    if (!text) {
        problem = at(node.source(), std::string(key) + " must be a string");
        return false;
    }
    value = *text;
    return true;
}

// A directory value as a DOS directory text ending in its separator; a
// problem when it is empty, holds a control byte or a ".." component, or
// (with `check`) is not a directory that is there.
bool directoryOf(const toml::node& node, std::string_view key, bool check, std::string& directory,
                 SettingsProblem& problem) {
    std::string value;
    if (!stringOf(node, key, value, problem)) return false;
    // Returns false in every case, so that "return refuse(...)" fills in the problem and ends the
    // method in one step. The message shows the value as it was written.
    const auto refuse = [&](const std::string& why) {
        problem = at(node.source(), std::string(key) + " " + quoted(value) + " " + why);
        return false;
    };
    if (value.empty()) return refuse("is empty");
    if (hasControlByte(value)) return refuse("holds a control byte");
    // Goes through the components between separators of either kind. After a trailing separator
    // start equals the size, which the condition lets in; that last, empty component ends the loop
    // by the break. Only a whole component counts: "a/../b" is refused, "a..b" is not.
    for (std::size_t start = 0; start <= value.size();) {
        const std::size_t end = value.find_first_of("\\/", start);
        const std::string_view part =
            std::string_view(value).substr(start, (end == std::string::npos ? value.size() : end) - start);
        if (part == "..") return refuse("holds a \"..\" component");
        if (end == std::string::npos) break;
        start = end + 1;
    }
    directory = value;
    // The added separator follows the spelling: "/srv/files" gets '/', "C:\FILES" and plain
    // "FILES" get '\'. A backslash after "/srv/files" would make isHostPath false and have the
    // text taken as a DOS path.
    if (directory.back() != '\\' && directory.back() != '/')
        directory += directory.find('\\') == std::string::npos && directory.find('/') != std::string::npos ? '/' : '\\';
    // Without check the text is judged by its spelling alone and the disk is not looked at.
    if (!check) return true;
    const std::string trouble = directoryTrouble(directory);
    if (!trouble.empty()) return refuse(trouble);
    return true;
}

// Reads one area table. Its keys may come in any order, so named and placed note what was given
// and completeness is judged after the loop. The area joins settings.areas only as the last step,
// once everything in it has passed.
bool readArea(const toml::node& node, bool check, Settings& settings, SettingsProblem& problem) {
    const toml::table* table = node.as_table();
    if (table == nullptr) {
        problem = at(node.source(), "each area must be a table with a name and a directory");
        return false;
    }
    AreaSetting area;
    bool named = false, placed = false;
    for (auto&& [key, value] : *table) {
        if (key.str() == "name") {
            if (!stringOf(value, "name", area.name, problem)) return false;
            // The name stays as written for messages, while the key is what areas are compared by:
            // " nodelist " gives the key "NODELIST". Trimming comes before the control byte test,
            // so a tab at either end is dropped but one inside is refused.
            area.key = trimmed(area.name);
            if (area.key.empty() || hasControlByte(area.key)) {
                problem = at(value.source(), "name " + quoted(area.name) + " is no area name");
                return false;
            }
            dos::upperInPlace(area.key);
            // Kept because readTopLevel reports a repeated name after this table has been left,
            // and needs a place to point at.
            area.line = static_cast<int>(value.source().begin.line);
            area.column = static_cast<int>(value.source().begin.column);
            named = true;
        } else if (key.str() == "directory") {
            if (!directoryOf(value, "directory", check, area.directory, problem)) return false;
            placed = true;
        } else {
            KeyProblem wrong;
            // A key that is not the area's own is offered to readEchoKey. Wrong means it knows the
            // key but not the value, and brings its own position; otherwise the key is unknown and
            // the problem points at the key, not its value.
            const KeyRead read = readEchoKey(key.str(), value, area.echo, wrong);
            if (read == KeyRead::Read) continue;
            problem = read == KeyRead::Wrong
                          ? SettingsProblem{wrong.line, wrong.column, wrong.what}
                          : at(key.source(), "unknown key " + quoted(key.str()) + " in an area (name, directory, " +
                                                 std::string(kEchoKeyNames) + ")");
            return false;
        }
    }
    // Waits for the end of the loop, when all the echo values the area gives are in.
    if (KeyProblem wrong; !checkEchoValues(area.echo, wrong)) {
        problem = SettingsProblem{wrong.line, wrong.column, wrong.what};
        return false;
    }
    if (!named || !placed) {
        // With both keys absent, the name is the one reported.
        problem = at(table->source(), std::string("an area without a ") + (named ? "directory" : "name"));
        return false;
    }
    settings.areas.push_back(std::move(area));
    return true;
}

// Both keys are optional: an empty table leaves no log file and syslog off. The file name is
// tested by its spelling only; nothing is opened here.
bool readLog(const toml::node& node, Settings& settings, SettingsProblem& problem) {
    const toml::table* table = node.as_table();
    if (table == nullptr) {
        problem = at(node.source(), "log must be a table");
        return false;
    }
    for (auto&& [key, value] : *table) {
        if (key.str() == "file") {
            if (!stringOf(value, "file", settings.log.file, problem)) return false;
            // An empty file stands for "no log file" in LogSettings, so it may come only from
            // leaving the key out, not from writing an empty string.
            if (settings.log.file.empty() || hasControlByte(settings.log.file)) {
                problem = at(value.source(), "file " + quoted(settings.log.file) + " is no file name");
                return false;
            }
        } else if (key.str() == "syslog") {
            const std::optional<bool> on = value.value_exact<bool>();
            if (!on) {
                problem = at(value.source(), "syslog must be true or false");
                return false;
            }
            settings.log.syslog = *on;
        } else {
            problem = at(key.source(), "unknown key " + quoted(key.str()) + " in [log] (file, syslog)");
            return false;
        }
    }
    return true;
}

// Sends each top-level key to its reader, then tests what depends on several keys. toml++ keeps a
// table's keys sorted, not in the file's order, so the problem reported need not be the topmost
// one in the file.
bool readTopLevel(const toml::table& table, bool check, const std::string& hostPath, Settings& settings,
                  SettingsProblem& problem) {
    // Set whenever unknownAreas becomes Create, since Default is the starting value and only this
    // key changes it; the areas_root test below relies on that when it dereferences the pointer.
    const toml::node* unknownAreas = nullptr;
    for (auto&& [key, value] : table) {
        if (key.str() == "unknown_areas") {
            std::string word;
            if (!stringOf(value, "unknown_areas", word, problem)) return false;
            // The words are matched exactly, letter case included: "Create" is refused.
            if (word == "default")
                settings.unknownAreas = UnknownAreas::Default;
            else if (word == "reject")
                settings.unknownAreas = UnknownAreas::Reject;
            else if (word == "create")
                settings.unknownAreas = UnknownAreas::Create;
            else {
                problem = at(value.source(),
                             "unknown_areas must be \"default\", \"reject\" or \"create\", not " + quoted(word));
                return false;
            }
            unknownAreas = &value;
        } else if (key.str() == "areas_root") {
            if (!directoryOf(value, "areas_root", check, settings.areasRoot, problem)) return false;
        } else if (key.str() == "area") {
            const toml::array* areas = value.as_array();
            if (areas == nullptr) {
                problem = at(value.source(), "area must be a list of tables ([[area]])");
                return false;
            }
            for (const toml::node& area : *areas)
                if (!readArea(area, check, settings, problem)) return false;
        } else if (key.str() == "log") {
            if (!readLog(value, settings, problem)) return false;
        } else if (key.str() == "link") {
            const toml::array* links = value.as_array();
            if (links == nullptr) {
                problem = at(value.source(), "link must be a list of tables ([[link]])");
                return false;
            }
            for (const toml::node& node : *links) {
                Link link;
                KeyProblem wrong;
                // Without check an empty path is passed, which keeps the settings file's own
                // permissions from being looked at.
                if (!readLink(node, check, check ? hostPath : std::string(), link, wrong)) {
                    problem = SettingsProblem{wrong.line, wrong.column, wrong.what};
                    return false;
                }
                settings.links.push_back(std::move(link));
            }
        } else if (key.str() == "require_links") {
            const std::optional<bool> on = value.value_exact<bool>();
            if (!on) {
                problem = at(value.source(), "require_links must be true or false");
                return false;
            }
            // requireLinks is an optional: leaving the key out stays distinct from writing false.
            settings.requireLinks = *on;
        } else {
            KeyProblem wrong;
            // The same reader as in an area, but here the values become the defaults of every
            // area.
            const KeyRead read = readEchoKey(key.str(), value, settings.echoDefaults, wrong);
            if (read == KeyRead::Read) continue;
            problem = read == KeyRead::Wrong
                          ? SettingsProblem{wrong.line, wrong.column, wrong.what}
                          : at(key.source(), "unknown key " + quoted(key.str()) +
                                                 " (unknown_areas, areas_root, [[area]], [log], [[link]], "
                                                 "require_links, " +
                                                 std::string(kEchoKeyNames) + ")");
            return false;
        }
    }
    if (KeyProblem wrong; !checkEchoValues(settings.echoDefaults, wrong)) {
        problem = SettingsProblem{wrong.line, wrong.column, wrong.what};
        return false;
    }
    // Tested after the loop because either key may be met first. directoryOf refuses an empty
    // value, so an empty areasRoot means the key was not given.
    if (settings.unknownAreas == UnknownAreas::Create && settings.areasRoot.empty()) {
        problem = at(unknownAreas->source(), "unknown_areas = \"create\" needs areas_root");
        return false;
    }
    // Two areas of one name: which directory would its files go to?
    std::unordered_map<std::string, const AreaSetting*> names;
    names.reserve(settings.areas.size());
    for (const AreaSetting& area : settings.areas) {
        const auto [first, added] = names.emplace(area.key, &area);
        if (!added) {
            problem = SettingsProblem{
                area.line, area.column,
                "area " + quoted(area.name) + " is named already at line " + std::to_string(first->second->line)};
            return false;
        }
    }
    return true;
}

}  // namespace

bool isHostPath(std::string_view directory) noexcept {
    return directory.starts_with('/') && directory.find('\\') == std::string_view::npos;
}

std::string settingsProblemText(const SettingsProblem& problem) {
    return std::string(kSettingsFileName) + ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column) +
           ": " + problem.what;
}

// Looks at the entry without following a link, so that a link to a directory is told from a
// directory. Trailing slashes come off first: with one left, the system would resolve a link at
// the path's end and it would pass as a directory. The size test keeps "/" itself.
std::string directoryTrouble(std::string_view directory) {
    // A host path is taken as it is; a DOS path goes through the drive map
    // and the DOS layer's matching of names.
    std::string host = isHostPath(directory) ? std::string(directory) : dos::hostPath(directory);
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    if (host.empty()) host = ".";
    dos::EntryStatus entry;
    if (dos::hostStatus(host.c_str(), entry, dos::Links::Refuse) != 0)
        return std::string("is not there: ") + dos::escapeControls(host) + ": " + std::strerror(errno);
    if (entry.directory) return std::string();
    // Neither a directory nor an ordinary file as it stands: a link, when
    // what it leads to is a directory.
    dos::EntryStatus followed;
    // This second look only chooses the wording, as the text is refused either way. A link that
    // leads nowhere, or to a file, is told as "is not a directory".
    if (!entry.ordinary && dos::hostStatus(host.c_str(), followed, dos::Links::Follow) == 0 && followed.directory)
        return "is a symbolic link: " + dos::escapeControls(host);
    return "is not a directory: " + dos::escapeControls(host);
}

// Starts from fresh Settings, so nothing of an earlier read mixes in, and both ways of failing
// reset them again.
bool parseSettings(std::string_view text, Settings& settings, SettingsProblem& problem, bool checkDirectories,
                   const std::string& hostPath) {
    settings = Settings{};
    try {
        // No source path: the messages name the file themselves, and every
        // node would hold a copy of it.
        const toml::table table = toml::parse(text);
        if (!readTopLevel(table, checkDirectories, hostPath, settings, problem)) {
            settings = Settings{};
            return false;
        }
    } catch (const toml::parse_error& error) {
        // toml++ quotes what it saw, raw: a control byte of the file must
        // not reach the terminal.
        problem = at(error.source(), dos::escapeControls(error.description()));
        settings = Settings{};
        return false;
    }
    // Set last, so present is true only for a file accepted whole.
    settings.present = true;
    return true;
}

// Absent leaves the default Settings and no problem, so the run can go on without them; Broken
// comes with the problem filled in.
SettingsRead readSettings(Settings& settings, SettingsProblem& problem) {
    settings = Settings{};
    dos::EntryStatus status;
    // Cleared so that an ENOENT left by an earlier call cannot make a failed open look like an
    // absent file.
    errno = 0;
    // The name in capitals finds it in any letter case, as KORVELD.CFG is.
    const dos::Handle file = dos::open("KORVELD.TOML", dos::Access::Read, dos::Links::Follow, status);
    if (file == dos::kNoHandle) {
        const int error = errno;
        // Only a file that is not there counts as absent. One that exists but cannot be opened,
        // for lack of permission say, is Broken, so its settings are not dropped unseen.
        if (error == ENOENT || error == ENOTDIR) return SettingsRead::Absent;
        problem = SettingsProblem{1, 1, std::string("cannot be read: ") + dos::errorText(error)};
        return SettingsRead::Broken;
    }
    std::string text;
    // The size known at opening spares reading a file that is too large. The loop counts again,
    // since a file can grow meanwhile, and stops at most one block past the limit.
    bool whole = status.size <= kLargestSettingsFile;
    if (whole) {
        char block[16384];
        for (;;) {
            const long got = dos::read(file, block, sizeof block);
            if (got <= 0) {
                // 0 is the end of the file, a negative count a failed read: text cut short by an
                // error must not be parsed as if complete.
                whole = got == 0;
                break;
            }
            text.append(block, static_cast<std::size_t>(got));
            if (static_cast<long long>(text.size()) > kLargestSettingsFile) break;
        }
    }
    dos::close(file);
    // Comes before the test of whole, which is false as well for a file too large from the start
    // and would give the vaguer message.
    if (static_cast<long long>(text.size()) > kLargestSettingsFile || status.size > kLargestSettingsFile) {
        problem = SettingsProblem{1, 1, "is larger than 1 MiB: no settings file is"};
        return SettingsRead::Broken;
    }
    if (!whole) {
        problem = SettingsProblem{1, 1, "cannot be read"};
        return SettingsRead::Broken;
    }
    const std::string host = dos::hostPath("KORVELD.TOML");
    return parseSettings(text, settings, problem, true, host) ? SettingsRead::Read : SettingsRead::Broken;
}

std::string areaDirectoryName(std::string_view area) {
    std::string name;
    for (const char c : area) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Each such byte becomes one '_', so "NET/FILES" gives "NET_FILES".
        const bool unsafe = byte < 0x20 || byte == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
        name += unsafe ? '_' : c;
    }
    dos::upperInPlace(name);
    // The leading blanks go first: a dot they hid must not begin the name.
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    name.erase(0, first);
    // Works left to right on the name as already changed: "..A" becomes "_.A" and "A...B" becomes
    // "A._.B", so no two dots stay side by side.
    for (std::size_t i = 0; i < name.size(); ++i)
        if (name[i] == '.' && (i == 0 || name[i - 1] == '.')) name[i] = '_';
    // Cut before the tail is trimmed, because the cut itself can leave a blank or a dot at the
    // end.
    if (name.size() > 64) name.resize(64);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    // The first byte is neither blank nor dot by now, so the trim stops there at the latest: only
    // an empty or all-blank area gives an empty name.
    return name;
}

}  // namespace processor
