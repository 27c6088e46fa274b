// Power cuts at every file-changing call of a real run, with the disk left in
// each state that POSIX allows (power_cut.h), and the file system back
// under its own device number or another one; then the next run of the real
// ticproc (or the next save), and what a sysop would check: every received
// file placed and listed exactly once with its description, or still
// waiting in the inbound directory with its TIC file; no list entry torn or
// doubled; nothing else touched.
//
// A scenario is one row of kScenarios: the files of the run, the options,
// which directories stand on which file system, and what it adds to the
// files and the layout (areas with destinations of their own, a settings
// file, replacements). The short form
// (PowerCutTest) builds the main states at every cut; the long form
// (PowerCutSoakTest, label soak) adds the rest of the model's states.
#include "reliability/power_cut.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "reliability/harness.h"
#include "support/archives.h"
#include "support/scratch_dir.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;
using powercut::Call;
using powercut::Model;
using powercut::State;

// The device number of the file systems after the reboot: the same, or
// this much further on.
constexpr long long kDeviceShift = 7;

enum class Role {
    Placed,     // received and placed by the run
    Archive,    // a ZIP archive whose FILE_ID.DIZ is its description
    Duplicate,  // sent again: its first version is placed and listed already
    Missing,    // a TIC file whose file never came
    Damaged,    // /CHECKCRC: not the CRC its TIC file states
    SameName,   // sent anew under a placed file's name, which it replaces (replace = "same-name")
};

struct FileCase {
    Role role;
    Received received;
    std::string description;   // what its list entry must say
    std::string firstVersion;  // Duplicate: the placed bytes
    std::string destination = "FILES";  // where it is placed, below the installation
    std::vector<std::string> ticLines;  // more lines of its TIC file (Replaces)
    // Files of its destination (name, bytes) that it replaces, and files
    // there that must stay as they are.
    std::vector<std::pair<std::string, std::string>> replaces, neighbours;
};


struct Scenario {
    const char* name;
    Options options;
    std::vector<std::string> arguments;
    int placed = 0, archives = 0, duplicates = 0, missing = 0, damaged = 0;
    // Directories (below the installation) on file systems of their own:
    // the list's is LIST when listApart.
    std::vector<std::pair<std::string, int>> fileSystems;
    bool listApart = false;
    bool save = false;  // ticconf's save of KORVELD.CFG instead of a run
    // What a scenario adds to the files and the layout (areas with their own
    // destinations and the settings file that names them, replacements):
    // `files` may change each file's case, `layOut` writes more files once
    // the installation and the received files are laid out.
    void (*files)(std::vector<FileCase>& cases) = nullptr;
    void (*layOut)(Installation& installation) = nullptr;
    // The listing each destination directory holds (FILES.BBS or
    // DESCRIPT.ION, as its area's listing key says), laid out with the
    // lines of the files there; nullptr: none.
    const char* listing = nullptr;
};

// Two areas of korveld.toml, each directory on a file system of its own:
// the files alternate between them.
void inTwoAreas(std::vector<FileCase>& cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i].received.area = i % 2 == 0 ? "ONE" : "TWO";
        cases[i].destination = i % 2 == 0 ? "AREA1" : "AREA2";
    }
}
void giveTwoAreas(Installation& installation) {
    installation.giveArea("ONE", "AREA1");
    installation.giveArea("TWO", "AREA2");
}

// The description a file's TIC file gives (ticFor), which its list entry
// and its listing's lines must say.
std::string describedAs(const Received& received) {
    return "Test file " + received.file + " of " + std::to_string(received.bytes.size()) +
           " bytes, placed once and listed once.";
}

std::string oldBytes(const std::string& name) { return "the old " + name + " of an earlier week"; }

// The files of one area, ECHO, in a directory of its own.
void inTheEchoArea(std::vector<FileCase>& cases) {
    for (FileCase& f : cases) {
        f.received.area = "ECHO";
        f.destination = "ECHO";
    }
}

// replace = "honor": the first file replaces two files by a wildcard, the
// second one by its name in other letter case; the third names files that
// are not there, beside one that stays; the fourth replaces nothing.
void replacingByPattern(std::vector<FileCase>& cases) {
    inTheEchoArea(cases);
    cases[0].ticLines = {"Replaces OLD0.*"};
    cases[0].replaces = {{"OLD0.001", oldBytes("OLD0.001")}, {"OLD0.002", oldBytes("OLD0.002")}};
    cases[1].ticLines = {"Replaces old1.zip"};
    cases[1].replaces = {{"OLD1.ZIP", oldBytes("OLD1.ZIP")}};
    cases[2].ticLines = {"Replaces NOTHERE.*"};
    cases[2].neighbours = {{"STAYS.TXT", oldBytes("STAYS.TXT")}};
}
void giveHonoringArea(Installation& installation) {
    installation.giveArea("ECHO", "ECHO", "replace = \"honor\"\nlisting = \"files.bbs\"\n");
}

// replace = "same-name": the first and the third file come again under the
// name of a file placed in an earlier week.
void replacingSameName(std::vector<FileCase>& cases) {
    inTheEchoArea(cases);
    for (const std::size_t i : {0u, 2u}) {
        FileCase& f = cases[i];
        f.role = Role::SameName;
        f.firstVersion = oldBytes(f.received.file);
        f.received.bytes += "of this week";
        f.description = describedAs(f.received);
    }
}
void giveSameNameArea(Installation& installation) {
    installation.giveArea("ECHO", "ECHO", "replace = \"same-name\"\nlisting = \"descript.ion\"\n");
}

// keep = 2 of NODELIST.*: the week's nodelist joins three, and the two
// oldest go; the other files are no nodelists.
void keepingTheNewest(std::vector<FileCase>& cases) {
    inTheEchoArea(cases);
    FileCase& list = cases[1];
    list.received.file = "NODELIST.004";
    list.description = describedAs(list.received);
    list.replaces = {{"NODELIST.001", oldBytes("NODELIST.001")}, {"NODELIST.002", oldBytes("NODELIST.002")}};
    list.neighbours = {{"NODELIST.003", oldBytes("NODELIST.003")}};
}
void giveKeepingArea(Installation& installation) {
    installation.giveArea("ECHO", "ECHO", "keep = 2\nkeep_mask = \"NODELIST.*\"\nlisting = \"files.bbs\"\n");
}

Options withRenames(bool duplicates, bool missing) {
    Options options;
    options.renameDuplicate = duplicates;
    options.renameMissing = missing;
    return options;
}

// Columns: name, options, arguments; files placed, archives, duplicates,
// missing files, damaged files; directories on file systems of their own;
// the list in LIST; ticconf's save instead of a run; what the scenario
// adds to the files and to the layout; the listing of its destinations.
using FileSystems = std::vector<std::pair<std::string, int>>;

// clang-format off
const Scenario kScenarios[] = {
    {"TenFiles", Options{}, {}, 10, 0, 0, 0, 0, {}, false, false, nullptr, nullptr},
    {"TenFilesArchives", Options{}, {}, 6, 4, 0, 0, 0, {}, false, false, nullptr, nullptr},
    {"DuplicatesDeleted", withRenames(false, false), {}, 6, 0, 4, 0, 0, {}, false, false, nullptr, nullptr},
    {"DuplicatesRenamed", withRenames(true, false), {}, 6, 0, 4, 0, 0, {}, false, false, nullptr, nullptr},
    {"MissingFiles", withRenames(false, true), {}, 7, 0, 0, 3, 0, {}, false, false, nullptr, nullptr},
    {"CheckCrc", Options{}, {"/CHECKCRC"}, 8, 0, 0, 0, 2, {}, false, false, nullptr, nullptr},
    {"ListOnItsOwnFileSystem", Options{}, {}, 10, 0, 0, 0, 0, FileSystems{{"LIST", 1}}, true, false, nullptr, nullptr},
    {"InboundOnItsOwnFileSystem", Options{}, {}, 10, 0, 0, 0, 0, FileSystems{{"INBOUND", 1}}, false, false, nullptr,
     nullptr},
    {"AreasOnTwoFileSystems", Options{}, {}, 10, 0, 0, 0, 0, FileSystems{{"AREA1", 1}, {"AREA2", 2}}, false, false,
     inTwoAreas, giveTwoAreas},
    {"ConfigurationSave", Options{}, {}, 0, 0, 0, 0, 0, {}, false, true, nullptr, nullptr},
    {"ReplacesHonored", Options{}, {}, 4, 0, 0, 0, 0, FileSystems{{"ECHO", 1}}, false, false, replacingByPattern,
     giveHonoringArea, "FILES.BBS"},
    {"SameNameReplaced", Options{}, {}, 4, 0, 0, 0, 0, {}, false, false, replacingSameName, giveSameNameArea,
     "DESCRIPT.ION"},
    {"KeepTheNewest", Options{}, {}, 3, 0, 0, 0, 0, {}, false, false, keepingTheNewest, giveKeepingArea, "FILES.BBS"},
};
// clang-format on

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

// Received files of sizes that matter: empty, one byte, one copy block and
// a bit, a few blocks.
std::size_t sizeFor(int i) {
    static const std::size_t sizes[] = {0, 1, 16385, 40000, 700, 5000, 32768, 123, 9000, 64};
    return sizes[i % 10];
}

std::string diz(const std::string& name) { return "Archive " + name + " described by its own FILE_ID.DIZ."; }

std::vector<FileCase> filesOf(const Scenario& s, const std::map<std::string, std::string>& archiveBytes) {
    std::vector<FileCase> files;
    int n = 0;
    const auto add = [&](Role role, int count) {
        for (int i = 0; i < count; ++i, ++n) {
            FileCase f;
            f.role = role;
            const std::string ending = role == Role::Archive ? "ZIP" : "BIN";
            const auto number = static_cast<std::size_t>(n);
            f.received = {numberedName("P", number, "TIC"), numberedName("P", number, ending),
                          contentsFor(static_cast<std::uint64_t>(1000 + n), sizeFor(n))};
            if (role == Role::Archive) f.received.bytes = archiveBytes.at(f.received.file);
            if (role == Role::Duplicate) {
                f.firstVersion = f.received.bytes;
                f.received.bytes += "sent again";
            }
            f.description = role == Role::Archive ? diz(f.received.file) : describedAs(f.received);
            files.push_back(std::move(f));
        }
    };
    add(Role::Placed, s.placed);
    add(Role::Archive, s.archives);
    add(Role::Duplicate, s.duplicates);
    add(Role::Missing, s.missing);
    add(Role::Damaged, s.damaged);
    return files;
}

// The list as entries: each header line with its continuation lines.
struct ListEntry {
    std::string name;
    std::string description;  // the lines after the header's 33 columns, joined by blanks
};

std::vector<ListEntry> entriesOf(const std::string& bytes) {
    std::vector<ListEntry> entries;
    std::size_t at = 0;
    const std::string continuation(31, ' ');
    while (at < bytes.size()) {
        std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(at, end - at);
        at = end + 2;
        if (line.starts_with(continuation + "| ")) {
            const std::string text = line.substr(33);
            if (!entries.empty() && !text.starts_with("Received by:")) {
                if (!entries.back().description.empty()) entries.back().description += ' ';
                entries.back().description += text;
            }
            continue;
        }
        ListEntry entry;
        entry.name = line.substr(0, line.find(' '));
        if (line.size() > 33) entry.description = line.substr(33);
        entries.push_back(entry);
    }
    return entries;
}

// The list entries of earlier runs that the scenario starts with.
std::string earlierEntries(const std::vector<FileCase>& files) {
    std::string text;
    for (const FileCase& f : files) {
        if (f.role != Role::Duplicate) continue;
        char header[64];
        std::snprintf(header, sizeof header, "%-13s%8zu  01-01-26  ", f.received.file.c_str(), f.firstVersion.size());
        text += std::string(header) + "First version of " + f.received.file + "\r\n";
    }
    return text;
}

// A journal of a placement group, of either kind.
bool isJournal(const std::string& name) {
    return name.starts_with(".%korveld-journal-") || name.starts_with(".%korveld-echojournal-");
}

// A per-directory listing as entries: each name with its lines as they
// stand (CR LF ended); `problem` says what no listing may hold.
struct Listing {
    std::vector<std::pair<std::string, std::string>> entries;
    std::string problem;

    // The lines of each entry of `name`.
    std::vector<std::string> of(const std::string& name) const {
        std::vector<std::string> found;
        for (const auto& [entry, lines] : entries)
            if (entry == name) found.push_back(lines);
        return found;
    }
};

bool isDescriptIon(const std::string& listing) { return listing == "DESCRIPT.ION"; }

Listing listingOf(const std::string& bytes, bool descriptIon) {
    Listing listing;
    if (bytes.find('\0') != std::string::npos) listing.problem = "holds NUL bytes";
    if (!bytes.empty() && !bytes.ends_with("\r\n")) listing.problem = "ends inside a line";
    std::size_t at = 0;
    while (at < bytes.size() && listing.problem.empty()) {
        std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(at, end - at);
        at = end + 2;
        if (line.find_first_of("\r\n") != std::string::npos) listing.problem = "holds a line with a lone CR or LF";
        if (!descriptIon && (line.starts_with(' ') || line.starts_with('\t'))) {
            if (listing.entries.empty())
                listing.problem = "begins with a continuation line";
            else
                listing.entries.back().second += line + "\r\n";
            continue;
        }
        const bool quoted = descriptIon && line.starts_with('"');
        const std::size_t nameEnd = quoted ? line.find('"', 1) : line.find(' ');
        listing.entries.emplace_back(quoted ? line.substr(1, nameEnd - 1) : line.substr(0, nameEnd), line + "\r\n");
    }
    return listing;
}

// What an entry's lines say after its name: continuation lines joined by
// blanks, their indent and the listing prefix dropped.
std::string listedDescription(const std::string& lines) {
    std::string text;
    std::size_t at = 0;
    for (bool first = true; at < lines.size(); first = false) {
        const std::size_t end = lines.find("\r\n", at);
        std::string line = lines.substr(at, end - at);
        at = end + 2;
        std::size_t from = first ? line.find(' ') : 0;
        from = from == std::string::npos ? line.size() : line.find_first_not_of(" \t", from);
        if (!first && from != std::string::npos && line[from] == '+') ++from;
        if (from == std::string::npos || from >= line.size()) continue;
        if (!text.empty()) text += ' ';
        text += line.substr(from);
    }
    return text;
}

// The listing's lines of a file laid out before the run: FILES.BBS gives
// the first one a second line.
std::string earlierListingLines(const std::string& name, bool descriptIon, bool twoLines) {
    char padded[32];
    std::snprintf(padded, sizeof padded, descriptIon ? "%s" : "%-12s", name.c_str());
    std::string lines = std::string(padded) + " Placed in an earlier week: " + name + "\r\n";
    if (twoLines && !descriptIon) lines += std::string(12, ' ') + "+and its second line\r\n";
    return lines;
}

// A listed file long gone from the directory: its lines stay as they are.
const std::string kGoneFile = "GONE.ZIP";

const std::string kOldTicDirectory = "K:\\TIC\\";
const std::string kNewTicDirectory = "K:\\NEWTIC\\";

class Simulation {
public:
    Simulation(const Scenario& scenario, const fs::path& scratch) : s_(scenario), scratch_(scratch) {
        if (s_.archives > 0) {
            const fs::path made = scratch_ / "ARCHIVES";
            fs::create_directories(made);
            for (int i = s_.placed; i < s_.placed + s_.archives; ++i) {
                const std::string name = numberedName("P", static_cast<std::size_t>(i), "ZIP");
                if (makeArchive(Kind::Zip, made, name,
                                {Member("README12.TXT", "read me\r\n"), Member("FILE_ID.DIZ", diz(name) + "\r\n")}) !=
                    0)
                    throw std::runtime_error("zip failed");
                archiveBytes_[name] = readBytes(made / name);
            }
        }
        files_ = filesOf(s_, archiveBytes_);
        if (s_.files) s_.files(files_);
    }

    fs::path root() const { return scratch_ / "BBS"; }
    fs::path keep() const { return scratch_ / "KEEP"; }
    fs::path log() const { return scratch_ / "calls.log"; }

    // A fresh installation with the scenario's files, every file's time
    // fixed so that each layout is the same.
    Installation layOut() const {
        std::error_code ec;
        fs::remove_all(root(), ec);
        fs::remove_all(keep(), ec);
        fs::remove(log(), ec);
        Installation installation(root(), s_.options);
        if (s_.archives > 0) installation.takeZipDescriptions();
        if (s_.listApart) {
            fs::create_directories(root() / "LIST");
            config::setField(installation.record().newFilesList, "K:\\LIST\\NEWFILES.TXT");
        }
        if (s_.save) config::setField(installation.record().ticDirectory, kOldTicDirectory);
        installation.writeConfig();
        savedRecord_ = installation.record();
        for (const FileCase& f : files_) {
            if (f.role == Role::Missing) {
                installation.writeFile(installation.ticDir() / f.received.tic, ticFor(f.received));
            } else if (f.role == Role::Damaged) {
                std::string damaged = f.received.bytes;
                installation.writeFile(
                    installation.ticDir() / f.received.tic,
                    ticFor(f.received) + "Size " + std::to_string(damaged.size()) + "\r\nCrc 00000000\r\n");
                installation.writeFile(installation.inboundDir() / f.received.file, damaged);
            } else {
                installation.receive(f.received);
            }
            if (!f.ticLines.empty()) {
                std::string tic = ticFor(f.received);
                for (const std::string& line : f.ticLines) tic += line + "\r\n";
                installation.writeFile(installation.ticDir() / f.received.tic, tic);
            }
            fs::create_directories(root() / f.destination);
            if (f.role == Role::Duplicate || f.role == Role::SameName)
                installation.writeFile(root() / f.destination / f.received.file, f.firstVersion);
            for (const auto& [name, bytes] : f.replaces) installation.writeFile(root() / f.destination / name, bytes);
            for (const auto& [name, bytes] : f.neighbours) installation.writeFile(root() / f.destination / name, bytes);
        }
        if (s_.listing)
            for (const std::string& destination : destinations())
                installation.writeFile(root() / destination / s_.listing, earlierListing(destination));
        const std::string earlier = earlierEntries(files_);
        if (!earlier.empty()) installation.writeFile(listPath(installation), earlier);
        if (s_.layOut) s_.layOut(installation);
        const timespec fixed[2] = {{1767225600, 0}, {1767225600, 0}};
        for (const auto& item : fs::recursive_directory_iterator(root()))
            ::utimensat(AT_FDCWD, item.path().c_str(), fixed, AT_SYMLINK_NOFOLLOW);
        return installation;
    }

    std::set<std::string> destinations() const {
        std::set<std::string> all;
        for (const FileCase& f : files_) all.insert(f.destination);
        return all;
    }

    // A destination's listing before the run: a file long gone, then the
    // earlier files there.
    std::string earlierListing(const std::string& destination) const {
        const bool descriptIon = isDescriptIon(s_.listing);
        std::string text = earlierListingLines(kGoneFile, descriptIon, true);
        for (const FileCase& f : files_) {
            if (f.destination != destination) continue;
            if (f.role == Role::SameName) text += earlierListingLines(f.received.file, descriptIon, true);
            for (const auto& [name, bytes] : f.replaces) text += earlierListingLines(name, descriptIon, true);
            for (const auto& [name, bytes] : f.neighbours) text += earlierListingLines(name, descriptIon, false);
        }
        return text;
    }

    fs::path listPath(const Installation& installation) const {
        return s_.listApart ? root() / "LIST" / "NEWFILES.TXT" : installation.listPath();
    }

    int fileSystemOf(const std::string& directory) const {
        const std::string base = fs::canonical(root()).string();
        int best = 0;
        std::size_t bestLength = 0;
        for (const auto& [sub, system] : s_.fileSystems) {
            const std::string prefix = base + "/" + sub;
            if ((directory == prefix || directory.starts_with(prefix + "/")) && prefix.size() > bestLength) {
                best = system;
                bestLength = prefix.size();
            }
        }
        return best;
    }

    std::vector<std::string> recorderEnvironment(bool recording, bool shifted) const {
        std::vector<std::string> env;
        env.push_back("LD_PRELOAD=" + powercut::recorderLibrary().string());
        if (recording) {
            env.push_back("KORVELD_POWERCUT_LOG=" + log().string());
            env.push_back("KORVELD_POWERCUT_KEEP=" + keep().string());
        }
        if (shifted) env.push_back("KORVELD_POWERCUT_DEV_SHIFT=" + std::to_string(kDeviceShift));
        // The program sees the model's file systems as disks of their own.
        if (!s_.fileSystems.empty()) {
            std::string systems;
            for (const auto& [sub, system] : s_.fileSystems)
                systems += std::to_string(system) + " " + (fs::canonical(root()) / sub).string() + "\n";
            env.push_back("KORVELD_POWERCUT_FILESYSTEMS=" + systems);
        }
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                      "verify_asan_link_order=0:detect_leaks=0");
        if (s_.archives > 0) env.push_back("COMSPEC=" + ticcmdProgram().string());
        return env;
    }

    // The run under test, recorded; with `shifted` the run after the cut,
    // not recorded, on the file systems' new device numbers.
    RunResult run(const Installation& installation, bool recording, bool shifted) const {
        const std::vector<std::string> env = recorderEnvironment(recording, shifted);
        if (s_.save) {
            const Collected c = runCollected(powercut::saveHelper().string(),
                                             {powercut::saveHelper().string(), kNewTicDirectory}, root(), env);
            RunResult r;
            r.status = c.status;
            r.out = c.output;
            r.err = c.errors;
            return r;
        }
        return installation.wait(installation.start(s_.arguments, env), 120);
    }

    // What must hold after the run that followed the cut: empty, or the
    // first fault.
    std::string check(const Installation& installation, const RunResult& recovery) const {
        if (s_.save) return checkSave(recovery);
        if (!afterCut_.empty()) return afterCut_;
        const bool told = !recovery.err.empty() || recovery.status != 0;
        const std::string list = readBytes(listPath(installation));
        if (list.find('\0') != std::string::npos) return "the new-files list holds NUL bytes";
        const std::string earlier = earlierEntries(files_);
        if (!list.starts_with(earlier)) return "the earlier entries of the list changed";
        if (!list.empty() && !list.ends_with("\r\n")) return "the new-files list ends inside an entry";
        const std::vector<ListEntry> entries = entriesOf(list);
        ListedByName byName;
        for (const ListEntry& e : entries) byName[e.name].push_back(&e);
        const Options& o = s_.options;
        std::set<std::string> expectTic, expectInbound;
        std::map<std::string, std::set<std::string>> expectPlaced;  // by destination
        for (const FileCase& f : files_) expectPlaced[f.destination];
        const std::vector<std::string> ticNames = namesIn(installation.ticDir());
        const bool journalLeft = std::any_of(ticNames.begin(), ticNames.end(), isJournal);
        for (const FileCase& f : files_) {
            const Received& r = f.received;
            const fs::path dest = root() / f.destination / r.file;
            const fs::path inbound = installation.inboundDir() / r.file;
            const fs::path tic = installation.ticDir() / r.tic;
            const std::string stem = r.tic.substr(0, r.tic.size() - 3);
            const bool ticThere = fs::exists(tic);
            const bool inboundThere = fs::exists(inbound);
            const bool inboundWhole = inboundThere && readBytes(inbound) == r.bytes;
            const auto listed = byName.find(r.file);
            const std::size_t times = listed == byName.end() ? 0 : listed->second.size();
            switch (f.role) {
                case Role::Placed:
                case Role::Archive:
                case Role::SameName: {
                    const bool placed = fs::exists(dest) && readBytes(dest) == r.bytes;
                    // A same-name file's first version stays until the new
                    // one takes its name.
                    const bool first =
                        f.role == Role::SameName && fs::exists(dest) && readBytes(dest) == f.firstVersion;
                    if (f.role == Role::SameName && !placed && !first)
                        return r.file + ": neither its first version nor the new one under its name";
                    const bool waiting =
                        inboundWhole && ticThere && times == 0 && (!fs::exists(dest) || first || journalLeft);
                    if (waiting) {
                        if (!told) return r.file + ": left waiting, and the run said nothing";
                        expectTic.insert(r.tic);
                        expectInbound.insert(r.file);
                        if (fs::exists(dest)) expectPlaced[f.destination].insert(r.file);
                        break;
                    }
                    if (!placed) {
                        if (!inboundThere) return r.file + ": inbound file gone, not placed";
                        if (!ticThere) return r.file + ": TIC file gone, not placed";
                        return r.file + ": not placed (a copy of other bytes in the destination)";
                    }
                    if (times == 0) return r.file + ": placed, never listed";
                    if (times > 1) return r.file + ": listed " + std::to_string(times) + " times";
                    if (listed->second.front()->description != f.description)
                        return r.file + ": listed with the description \"" + listed->second.front()->description + "\"";
                    if (o.deleteInbound && inboundThere) return r.file + ": placed, its inbound file left (an orphan)";
                    if (o.deleteTic && ticThere) return r.file + ": placed, its TIC file left";
                    expectPlaced[f.destination].insert(r.file);
                    if (!o.deleteInbound) expectInbound.insert(r.file);
                    if (!o.deleteTic) expectTic.insert(r.tic);
                    break;
                }
                case Role::Duplicate: {
                    if (readBytes(dest) != f.firstVersion) return r.file + ": the placed first version changed";
                    if (times != 1) return r.file + ": a duplicate listed " + std::to_string(times) + " times";
                    expectPlaced[f.destination].insert(r.file);
                    const bool ext = fs::exists(installation.ticDir() / (stem + "EXT"));
                    if (ticThere && !inboundThere) return r.tic + ": a duplicate's TIC file left without its file";
                    if (o.renameDuplicate) {
                        if (!inboundWhole) return r.file + ": a duplicate's inbound file gone (its only copy)";
                        if (!ext && !(ticThere && told)) return r.tic + ": the duplicate not renamed to .EXT";
                        expectInbound.insert(r.file);
                        expectTic.insert(ext ? stem + "EXT" : r.tic);
                    } else {
                        if (ticThere && !told) return r.tic + ": a duplicate's TIC file left";
                        // A duplicate's inbound file left alone after its TIC
                        // file went is harmless: nothing names it.
                        if (inboundThere) expectInbound.insert(r.file);
                        if (ticThere) expectTic.insert(r.tic);
                    }
                    break;
                }
                case Role::Missing: {
                    if (fs::exists(dest) || times != 0) return r.file + ": never received, yet placed or listed";
                    const bool fil = fs::exists(installation.ticDir() / (stem + "FIL"));
                    if (o.renameMissing ? !(fil || ticThere) : !ticThere)
                        return r.tic + ": the TIC file of a missing file is gone";
                    expectTic.insert(fil ? stem + "FIL" : r.tic);
                    break;
                }
                case Role::Damaged: {
                    if (fs::exists(dest) || times != 0) return r.file + ": damaged, yet placed or listed";
                    if (!inboundWhole) return r.file + ": a damaged file's inbound file gone";
                    const bool bad = fs::exists(installation.ticDir() / (stem + "BAD"));
                    if (!bad && !ticThere) return r.tic + ": a damaged file's TIC file gone";
                    expectInbound.insert(r.file);
                    expectTic.insert(bad ? stem + "BAD" : r.tic);
                    break;
                }
            }
        }
        for (const ListEntry& e : entries) {
            const bool known =
                std::any_of(files_.begin(), files_.end(), [&](const FileCase& f) { return f.received.file == e.name; });
            if (!known) return "the list holds an entry no file has: \"" + e.name + "\"";
        }
        if (std::string e = checkReplaced(byName, told, journalLeft, expectPlaced); !e.empty()) return e;
        const auto extra = [&](const fs::path& dir, const std::set<std::string>& expected) -> std::string {
            for (const std::string& name : namesIn(dir)) {
                if (expected.contains(name)) continue;
                if (isJournal(name) && told) continue;
                return "left in " + dir.filename().string() + ": " + name;
            }
            return {};
        };
        if (std::string e = extra(installation.ticDir(), expectTic); !e.empty()) return e;
        if (std::string e = extra(installation.inboundDir(), expectInbound); !e.empty()) return e;
        for (const auto& [destination, names] : expectPlaced)
            if (std::string e = extra(root() / destination, names); !e.empty()) return e;
        for (const std::string& name : namesIn(root())) {
            static const std::set<std::string> mine = {"TIC",          "INBOUND", "FILES",       "TEMP", "KORVELD.CFG",
                                                       "NEWFILES.TXT", "LIST",    "korveld.toml"};
            if (!mine.contains(name) && !expectPlaced.contains(name))
                return "left in the installation's directory: " + name;
        }
        return {};
    }

    using ListedByName = std::map<std::string, std::vector<const ListEntry*>>;

    // A file under its name with its bytes, and listed once.
    bool placedNow(const FileCase& f, const ListedByName& byName) const {
        const fs::path dest = root() / f.destination / f.received.file;
        const auto listed = byName.find(f.received.file);
        return fs::exists(dest) && readBytes(dest) == f.received.bytes && listed != byName.end() &&
               listed->second.size() == 1;
    }

    bool holds(const std::string& destination, const std::string& name, const std::string& bytes) const {
        const fs::path path = root() / destination / name;
        return fs::exists(path) && readBytes(path) == bytes;
    }

    // What the cut itself may never leave, whatever the next run does: a
    // replaced file gone while the file that replaces it is not under its
    // name (a crash between leaves both, never neither), a same-name file
    // that is neither version, a listing torn.
    std::string replacedAfterCut() const {
        for (const FileCase& f : files_) {
            const std::string& name = f.received.file;
            const bool there = holds(f.destination, name, f.received.bytes);
            if (f.role == Role::SameName && !there && !holds(f.destination, name, f.firstVersion))
                return "after the cut, " + name + " is neither its first version nor the new one";
            for (const auto& [old, bytes] : f.replaces)
                if (!there && !fs::exists(root() / f.destination / old))
                    return "after the cut, " + old + " is gone while " + name + ", which replaces it, is not there";
        }
        if (!s_.listing) return {};
        for (const std::string& destination : destinations()) {
            const fs::path path = root() / destination / s_.listing;
            if (!fs::exists(path)) return "after the cut, " + destination + "/" + s_.listing + " is gone";
            const Listing listing = listingOf(readBytes(path), isDescriptIon(s_.listing));
            if (!listing.problem.empty())
                return "after the cut, " + destination + "/" + s_.listing + " " + listing.problem;
        }
        return {};
    }

    // The replaced files after the run that followed the cut: all gone once
    // the file that replaces them is placed, all there while it is not; the
    // files beside them untouched; each listing whole, with each placed
    // file's lines exactly once and a replaced file's lines while the file
    // is there, and the lines of the sysop's other files as they were. The
    // files that stay join `expectPlaced`.
    std::string checkReplaced(const ListedByName& byName, bool told, bool journalLeft,
                              std::map<std::string, std::set<std::string>>& expectPlaced) const {
        // Where the run said why it could not finish, its journal waits.
        const bool unfinished = journalLeft && told;
        const bool descriptIon = s_.listing && isDescriptIon(s_.listing);
        const auto earlier = [&](const std::string& name, bool twoLines) {
            return std::vector<std::string>{earlierListingLines(name, descriptIon, twoLines)};
        };
        std::map<std::string, Listing> listings;
        if (s_.listing) {
            for (const std::string& destination : destinations()) {
                const fs::path path = root() / destination / s_.listing;
                if (!fs::exists(path)) return destination + "/" + s_.listing + " gone";
                Listing listing = listingOf(readBytes(path), descriptIon);
                if (!listing.problem.empty()) return destination + "/" + s_.listing + " " + listing.problem;
                if (listing.of(kGoneFile) != earlier(kGoneFile, true))
                    return destination + "/" + s_.listing + ": the lines of a file long gone changed";
                expectPlaced[destination].insert(s_.listing);
                listings.emplace(destination, std::move(listing));
            }
        }
        for (const FileCase& f : files_) {
            const std::string& name = f.received.file;
            const bool placed = placedNow(f, byName);
            std::size_t there = 0;
            for (const auto& [old, bytes] : f.replaces) {
                if (!fs::exists(root() / f.destination / old)) continue;
                if (!holds(f.destination, old, bytes)) return old + ": a replaced file changed";
                ++there;
                expectPlaced[f.destination].insert(old);
            }
            const std::string count =
                std::to_string(there) + " of the " + std::to_string(f.replaces.size()) + " files it replaces";
            if (placed && there != 0 && !unfinished) return name + ": placed, yet " + count + " left";
            if (!placed && there != f.replaces.size()) return name + ": not placed, yet only " + count + " left";
            for (const auto& [neighbour, bytes] : f.neighbours) {
                if (!holds(f.destination, neighbour, bytes))
                    return neighbour + ": a file nothing replaces gone or changed";
                expectPlaced[f.destination].insert(neighbour);
            }
            const auto found = listings.find(f.destination);
            if (found == listings.end()) continue;
            const Listing& listing = found->second;
            const std::string where = f.destination + "/" + s_.listing + ": ";
            const std::vector<std::string> lines = listing.of(name);
            if (placed) {
                if (lines.size() != 1) return where + name + " listed " + std::to_string(lines.size()) + " times";
                if (listedDescription(lines.front()) != f.description)
                    return where + name + " listed as \"" + listedDescription(lines.front()) + "\"";
            } else if (f.role == Role::SameName && holds(f.destination, name, f.firstVersion)) {
                if (lines != earlier(name, true)) return where + "the first version of " + name + " not as it was";
            } else if (!lines.empty()) {
                return where + name + " listed, yet not placed";
            }
            if (unfinished) continue;
            for (const auto& [old, bytes] : f.replaces) {
                const bool oldThere = fs::exists(root() / f.destination / old);
                if (oldThere ? listing.of(old) != earlier(old, true) : !listing.of(old).empty())
                    return where + "the lines of " + old + (oldThere ? " changed" : " left after it went");
            }
            for (const auto& [neighbour, bytes] : f.neighbours)
                if (listing.of(neighbour) != earlier(neighbour, false))
                    return where + "the lines of " + neighbour + ", which nothing replaces, changed";
        }
        for (const auto& [destination, listing] : listings) {
            for (const auto& [entry, lines] : listing.entries) {
                bool known = entry == kGoneFile;
                for (const FileCase& f : files_) {
                    known = known || f.received.file == entry;
                    for (const auto& [old, bytes] : f.replaces) known = known || old == entry;
                    for (const auto& [neighbour, bytes] : f.neighbours) known = known || neighbour == entry;
                }
                if (!known) return destination + "/" + s_.listing + " holds an entry no file has: \"" + entry + "\"";
            }
        }
        return {};
    }

    std::string configBytes(const std::string& tic) const {
        config::Record record = savedRecord_;
        config::setField(record.ticDirectory, tic);
        return std::string(reinterpret_cast<const char*>(&record), sizeof record);
    }

    std::string checkSave(const RunResult& next) const {
        // Checked before the next save: what the cut left.
        if (!afterCut_.empty()) return afterCut_;
        if (next.status != 0) return "the next save failed: " + next.err;
        if (readBytes(root() / "KORVELD.CFG") != configBytes(kNewTicDirectory))
            return "the next save did not leave the new record";
        if (fs::exists(root() / "KORVELD.NEW")) return "the next save left KORVELD.NEW";
        return {};
    }

    // What the cut itself left, for the save: the old record or the new
    // one, whole.
    void noteCut() {
        afterCut_.clear();
        if (!s_.save) {
            afterCut_ = replacedAfterCut();
            return;
        }
        const std::string now = readBytes(root() / "KORVELD.CFG");
        if (now != configBytes(kOldTicDirectory) && now != configBytes(kNewTicDirectory))
            afterCut_ =
                "KORVELD.CFG is neither the old record nor the new one (" + std::to_string(now.size()) + " bytes)";
    }

    const Scenario& s_;
    fs::path scratch_;
    std::map<std::string, std::string> archiveBytes_;
    std::vector<FileCase> files_;
    mutable config::Record savedRecord_{};
    std::string afterCut_;
};

struct Finding {
    std::size_t cut;
    std::string call, variant, fault;
    bool shifted;
};

struct Tally {
    std::size_t cuts = 0, states = 0, recoveries = 0;
    std::map<std::string, int> kinds;  // states by the kind of their variant
    std::vector<Finding> faults;
};

// The states a cut after call `cut` may leave (the log's first `cut` calls
// applied), by fingerprint.
std::vector<State> statesAt(const std::vector<Call>& calls, std::size_t cut, bool all, const Model& initial) {
    Model model = initial;
    for (std::size_t i = 0; i < cut && i < calls.size(); ++i) model.apply(calls[i]);
    return model.states(all);
}

Tally simulate(const Scenario& scenario, bool all) {
    ScratchDir scratch;
    Simulation sim(scenario, scratch.path());
    Tally tally;
    // The reference run: its log gives the cut points and the states.
    std::vector<Call> reference;
    std::optional<Model> referenceStart;  // the snapshot the reference run's log applies to
    {
        const Installation installation = sim.layOut();
        referenceStart.emplace(sim.root(), [&](const std::string& d) { return sim.fileSystemOf(d); });
        powercut::keepFiles(sim.root(), sim.keep());
        const RunResult r = sim.run(installation, true, false);
        if (r.status != 0) throw std::runtime_error(std::string("the recorded run failed: ") + r.err);
        reference = powercut::readLog(sim.log());
    }
    tally.cuts = reference.size() + 1;
    // Each distinct state once (a cut between two calls that change
    // nothing durable or visible leaves the same states).
    struct Planned {
        std::size_t cut;
        std::string variant;
        bool journal;  // a placement journal waits: the device numbers matter
    };
    std::vector<Planned> planned;
    {
        Model model = *referenceStart;
        std::set<std::string> seen;
        for (std::size_t cut = 0; cut <= reference.size(); ++cut) {
            if (cut > 0) model.apply(reference[cut - 1]);
            if (cut > 0 && reference[cut - 1].kind == "close") continue;
            for (const State& state : model.states(all)) {
                if (!seen.insert(state.fingerprint).second) continue;
                bool journal = false;
                for (const auto& [path, names] : state.directories)
                    for (const auto& [name, entry] : names) journal = journal || isJournal(name);
                planned.push_back({cut, state.variant, journal});
                ++tally.kinds[state.variant.substr(0, state.variant.find(':'))];
            }
        }
    }
    tally.states = planned.size();
    // KORVELD_POWERCUT_PLAN lists the states with the call each cut follows;
    // KORVELD_POWERCUT_ONLY=CUT:VARIANT repeats one state and keeps what the
    // run after it left in KORVELD_POWERCUT_ONLY_INTO (a directory).
    if (std::getenv("KORVELD_POWERCUT_PLAN"))
        for (const Planned& p : planned)
            std::printf("planned %zu:%s after %s\n", p.cut, p.variant.c_str(),
                        p.cut ? reference[p.cut - 1].text.substr(0, 90).c_str() : "");
    const char* only = std::getenv("KORVELD_POWERCUT_ONLY");
    // The sanitizer build's short form takes every second state (its runs
    // take three times as long); the release build and the long form all.
    const std::size_t stride = sanitizedBuild() && !all ? 2 : 1;
    for (std::size_t index = 0; index < planned.size(); index += stride) {
        const Planned& p = planned[index];
        if (only && std::to_string(p.cut) + ":" + p.variant != only) continue;
        for (const bool shifted : {false, true}) {
            // Only a journal's recovery looks at identities: without one,
            // the run after the cut is the same on any device number.
            if (shifted && !p.journal) continue;
            // The run again on a fresh layout; one whose calls differ from
            // the reference run's (the kernel's copy can take a file in
            // other pieces) is made again.
            std::optional<Installation> laidOut;
            std::optional<Model> initial;
            std::vector<Call> calls;
            std::string fault;
            for (int attempt = 0; attempt < 5; ++attempt) {
                laidOut.reset();
                laidOut.emplace(sim.layOut());
                initial.emplace(sim.root(), [&](const std::string& d) { return sim.fileSystemOf(d); });
                powercut::keepFiles(sim.root(), sim.keep());
                const RunResult recorded = sim.run(*laidOut, true, false);
                calls = powercut::readLog(sim.log());
                fault = recorded.status != 0 ? "the recorded run failed: " + recorded.err : std::string();
                bool sameCalls = calls.size() == reference.size();
                for (std::size_t i = 0; sameCalls && i < calls.size(); ++i)
                    sameCalls = calls[i].kind == reference[i].kind;
                if (fault.empty() && !sameCalls) fault = "the run made other calls than the reference run";
                if (fault.empty()) break;
            }
            const Installation& installation = *laidOut;
            if (fault.empty()) {
                const std::vector<State> states = statesAt(calls, p.cut, all, *initial);
                const auto state =
                    std::find_if(states.begin(), states.end(), [&](const State& s) { return s.variant == p.variant; });
                if (state == states.end()) {
                    fault = "state " + p.variant + " not built again";
                } else {
                    Model knows = *initial;
                    for (const Call& c : calls) knows.apply(c);
                    fault = powercut::layOut(*state, knows.directoryPaths(), sim.keep());
                }
            }
            if (fault.empty()) {
                sim.noteCut();
                const RunResult recovery = sim.run(installation, false, shifted);
                ++tally.recoveries;
                if (recovery.timedOut) fault = "the run after the cut hung";
                if (fault.empty()) fault = sim.check(installation, recovery);
                // What the run said, with the fault.
                if (!fault.empty() && !recovery.err.empty())
                    fault += " [exit " + std::to_string(recovery.status) + ": " +
                             recovery.err.substr(0, std::min<std::size_t>(recovery.err.size(), 300)) + "]";
            }
            if (only && std::getenv("KORVELD_POWERCUT_ONLY_INTO"))
                fs::copy(scratch.path(), fs::path(std::getenv("KORVELD_POWERCUT_ONLY_INTO")) / (shifted ? "shifted" : "same"),
                         fs::copy_options::recursive);
            if (!fault.empty())
                tally.faults.push_back(
                    {p.cut, p.cut == 0 ? "(before any call)" : reference[p.cut - 1].text, p.variant, fault, shifted});
        }
    }
    return tally;
}

std::string report(const Scenario& scenario, const Tally& tally) {
    std::ostringstream out;
    out << scenario.name << ": " << tally.cuts << " cut points, " << tally.states << " distinct states, "
        << tally.recoveries
        << " runs after a cut (each state on the same device numbers, and on new ones where a journal waits), "
        << tally.faults.size() << " faults; states:";
    for (const auto& [kind, count] : tally.kinds) out << " " << kind << " " << count;
    std::map<std::string, int> kinds;
    for (const Finding& f : tally.faults) ++kinds[f.variant + (f.shifted ? "+" : "=") + f.fault];
    int shown = 0;
    for (const Finding& f : tally.faults) {
        if (kinds[f.variant + (f.shifted ? "+" : "=") + f.fault] < 0) continue;
        out << "\n  cut " << f.cut << " after [" << f.call << "], state " << f.variant
            << (f.shifted ? ", new device numbers" : ", same device numbers") << ": " << f.fault << " ("
            << kinds[f.variant + (f.shifted ? "+" : "=") + f.fault] << " like it)";
        kinds[f.variant + (f.shifted ? "+" : "=") + f.fault] = -1;
        if (++shown == 24) break;
    }
    return out.str();
}

std::string whyNot(const Scenario& s) {
    if (ticprocProgram().empty()) return "no ticproc in this build";
    if (powercut::recorderLibrary().empty()) return "no power-cut recorder in this build";
    if (s.save && powercut::saveHelper().empty()) return "no save helper in this build";
    if (s.archives > 0) return whyNoZipRun();
    return {};
}

class PowerCutTest : public ::testing::TestWithParam<Scenario> {};
class PowerCutSoakTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(PowerCutTest, EveryStateAfterACutIsRecovered) {
    if (const std::string why = whyNot(GetParam()); !why.empty()) GTEST_SKIP() << why;
    const Tally tally = simulate(GetParam(), false);
    if (tally.faults.empty()) std::printf("%s\n", report(GetParam(), tally).c_str());
    RecordProperty("cuts", static_cast<int>(tally.cuts));
    RecordProperty("states", static_cast<int>(tally.states));
    EXPECT_TRUE(tally.faults.empty()) << report(GetParam(), tally);
}

TEST_P(PowerCutSoakTest, EveryStateAfterACutIsRecovered) {
    if (const std::string why = whyNot(GetParam()); !why.empty()) GTEST_SKIP() << why;
    // The long form is about the model's states, which are the same in
    // every build; under the sanitizers its runs take three times as long,
    // and the short form there runs the recovery code under them already.
    if (sanitizedBuild()) GTEST_SKIP() << "the long form runs in the release build";
    const Tally tally = simulate(GetParam(), true);
    if (tally.faults.empty()) std::printf("%s\n", report(GetParam(), tally).c_str());
    RecordProperty("cuts", static_cast<int>(tally.cuts));
    RecordProperty("states", static_cast<int>(tally.states));
    EXPECT_TRUE(tally.faults.empty()) << report(GetParam(), tally);
}

std::string scenarioName(const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Scenarios, PowerCutTest, ::testing::ValuesIn(kScenarios), scenarioName);
INSTANTIATE_TEST_SUITE_P(Scenarios, PowerCutSoakTest, ::testing::ValuesIn(kScenarios), scenarioName);

}  // namespace
}  // namespace korveld::test
