/*
 * Runs the program under test on a directory tree of its own, then judges what it left there. An
 * Installation puts configuration, settings and received files on disk; start forks the program
 * with its output sent to log files, and wait turns the pid into exit status, memory use and
 * captured text. The two share outputs_, so a started pid has to be waited for on the same object.
 * Afterwards readList parses the new-files list, and the two check functions compare it and the
 * directories with the files received, returning an empty string or the first problem found.
 */
#include "reliability/harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

#include "support/installation.h"

extern char** environ;

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

// The layout of a continuation line of the list: 31 blanks and a bar.
constexpr std::string_view kContinuation = "                               | ";
// The same 33 characters as kContinuation: a shorter line has no room for the columns before the
// description.
constexpr std::size_t kHeaderWidth = 33;

// Keeps the name with its '=': "KORVELD_DRIVES=K=/x" gives "KORVELD_DRIVES=", cut at the first
// '='. Without any '=', npos + 1 wraps to 0 and the result is empty.
std::string setting(const std::string& entry) { return entry.substr(0, entry.find('=') + 1); }

}  // namespace

fs::path ticprocProgram() {
    // The environment wins over the path built in, and is taken without a look at the disk: a
    // wrong path there shows up as exit status 127 from start, not as a skipped test. An empty
    // value counts as unset.
    if (const char* given = std::getenv("KORVELD_TICPROC"); given && *given) return given;
#ifdef KORVELD_TICPROC_PATH
    if (fs::exists(KORVELD_TICPROC_PATH)) return KORVELD_TICPROC_PATH;
#endif
    return {};
}

// Looked up in the same order as ticprocProgram; runWithTicCmd hands the result to the program as
// COMSPEC.
fs::path ticcmdProgram() {
    if (const char* given = std::getenv("KORVELD_TICCMD"); given && *given) return given;
#ifdef KORVELD_TICCMD_PATH
    if (fs::exists(KORVELD_TICCMD_PATH)) return KORVELD_TICCMD_PATH;
#endif
    return {};
}

// Empty when the run is possible, otherwise the reason to give for skipping.
std::string whyNoZipRun() {
    if (ticprocProgram().empty()) return "no ticproc in this build";
    if (ticcmdProgram().empty()) return "no ticcmd in this build";
    if (installed("zip").empty() || installed("unzip").empty()) return "zip or unzip is not installed";
    return {};
}

bool sanitizedBuild() {
#if defined(KORVELD_SANITIZED) || defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

// The same seed and size give the same bytes, so a test can name its contents by number. Whole
// 8-byte words come first, then one draw for each byte left: size 20 takes two words and four
// single draws.
std::string contentsFor(std::uint64_t seed, std::size_t size) {
    std::string bytes(size, '\0');
    std::mt19937_64 random(seed);
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        const std::uint64_t word = random();
        std::memcpy(bytes.data() + at, &word, 8);
    }
    for (; at < size; ++at) bytes[at] = static_cast<char>(random());
    // The first byte marks no archive kind (P, 0x60, 0x22, 0x1A).
    if (size > 0) bytes[0] = 'x';
    return bytes;
}

// The description carries the file name and size, so a test can find "Test file ALPHA.BIN" in the
// list and know the text came from the TIC file.
std::string ticFor(const Received& received) {
    return "Area " + received.area + "\r\nFile " + received.file + "\r\nDesc Test file " + received.file + " of " +
           std::to_string(received.bytes.size()) + " bytes, placed once and listed once.\r\n";
}

Installation::Installation(const fs::path& root, const Options& options) : root_(root) {
    makeInstallationDirectories(root_);
    // Beside the root, not in it: root "BBS" gets "BBS.logs", so captured output does not turn up
    // in the tree the program works on.
    logs_ = root_.parent_path() / (root_.filename().string() + ".logs");
    fs::create_directories(logs_);
    nameInstallationPaths(record_, 'K');
    record_.deleteTicAfterPlacing = options.deleteTic;
    record_.deleteInboundAfterPlacing = options.deleteInbound;
    record_.renameTicWhenMissing = options.renameMissing;
    record_.renameTicWhenDuplicate = options.renameDuplicate;
    // No archiver commands: the tests here are about files, not archives.
    writeConfig();
}

// Writes the record's bytes as they lie in memory. A later change to the record reaches the
// program only once this is called again.
void Installation::writeConfig() const {
    writeFile(root_ / "KORVELD.CFG", std::string_view(reinterpret_cast<const char*>(&record_), sizeof record_));
}

void Installation::writeFile(const fs::path& path, std::string_view bytes) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void Installation::receive(const Received& received) const {
    // The inbound file goes first, so a run already going on does not meet a TIC file whose file
    // has yet to be written.
    writeFile(inboundDir() / received.file, received.bytes);
    writeFile(ticDir() / received.tic, ticFor(received));
}

// The directory is relative to the root. The keys are TOML text added as it stands after the
// directory line, so they need a line break at their end when another area follows. Naming an area
// again replaces its directory and keys.
void Installation::giveArea(const std::string& area, const std::string& directory, const std::string& keys) {
    areas_[area] = directory;
    areaKeys_[area] = keys;
    fs::create_directories(root_ / directory);
    writeSettings();
}

void Installation::settingsTop(const std::string& text) {
    settingsTop_ = text;
    writeSettings();
}

void Installation::writeSettings() const {
    // The top's tables ([[link]]) come after its keys and before the areas.
    std::string text = settingsTop_;
    // Single quotes make a TOML literal string, in which backslashes stand for themselves: where =
    // "GAMES" gives 'K:\GAMES\'. The at() relies on giveArea filling both maps together.
    for (const auto& [name, where] : areas_)
        text += "[[area]]\nname = \"" + name + "\"\ndirectory = 'K:\\" + where + "\\'\n" + areaKeys_.at(name);
    writeFile(root_ / "korveld.toml", text);
    // It may hold a password: only its owner may read it.
    ::chmod((root_ / "korveld.toml").c_str(), 0600);
}

// An area not set up with giveArea falls back to the common files directory.
fs::path Installation::destinationOf(const Received& received) const {
    const auto area = areas_.find(received.area);
    return area == areas_.end() ? filesDir() : root_ / area->second;
}

// Changes the record in memory only; writeConfig has to follow before a run sees it.
void Installation::takeZipDescriptions() { config::setField(record_.zipCommand, "PKUNZIP.EXE %1 %2 %3"); }

// Returns as soon as the child is forked, so a test can act while the program runs. The child is
// reaped and its output read by wait.
pid_t Installation::start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                          const std::function<void()>& inChild, const std::vector<std::string>& launcher) const {
    static unsigned long counter = 0;
    const fs::path program = ticprocProgram();
    // The process id keeps test processes apart, the counter the runs within one.
    const std::string base = (logs_ / ("run-" + std::to_string(::getpid()) + "-" + std::to_string(++counter))).string();
    const std::string outPath = base + ".out";
    const std::string errPath = base + ".err";

    // With a launcher, its first word is what gets executed and the program becomes its argument.
    // execve does not search PATH, so that word must be a path.
    std::vector<std::string> argvText = launcher;
    argvText.push_back(program.string());
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envText{"KORVELD_DRIVES=K=" + root_.string()};
    envText.insert(envText.end(), environment.begin(), environment.end());
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        // An inherited variable is dropped when the caller set the same name, so the child does
        // not get two values: the COMSPEC from runWithTicCmd replaces the one of this process.
        const bool overridden = std::any_of(envText.begin(), envText.end(),
                                            [&](const std::string& mine) { return setting(mine) == setting(text); });
        if (!overridden) envText.push_back(text);
    }
    // These point into the strings above, which must not change from here on. All of it is built
    // before the fork, so the child has no memory to allocate for them.
    std::vector<char*> argv, envp;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string here = root_.string();

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // _exit leaves the parent's copied stdio buffers and exit handlers alone. Status 126 means
        // the child could not be set up, 127 that the program could not be executed.
        if (::chdir(here.c_str()) != 0) ::_exit(126);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Last before the exec, so a lowered limit cannot stop the output files from being opened.
        // Resource limits and ignored signals survive execve and so hold for the program, and a
        // file size limit holds for its captured output too.
        if (inChild) inChild();
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    outputs_[pid] = base;
    return pid;
}

// Polls rather than blocks, so that a hung program can be ended at the deadline.
RunResult Installation::wait(pid_t pid, int limitSeconds) const {
    RunResult result;
    int status = 0;
    rusage usage{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    // Doubles from 100 microseconds up to 10 milliseconds: short runs are noticed quickly, long
    // ones cost little processor time.
    auto pause = std::chrono::microseconds(100);
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        // No such child, for instance a pid waited for before: the result goes back as it was
        // initialised.
        if (done < 0) return result;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
    // A death by signal is reported as a shell does it: SIGKILL, 9, gives 137. That is also the
    // status after a timeout, told apart by timedOut.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.maxRssKb = usage.ru_maxrss;
    const auto found = outputs_.find(pid);
    if (found != outputs_.end()) {
        // Read only after the child has ended. The entry is then erased, since the system may give
        // the same pid to a later run.
        result.out = readBytes(found->second + ".out");
        result.err = readBytes(found->second + ".err");
        fs::remove(found->second + ".out");
        fs::remove(found->second + ".err");
        outputs_.erase(found);
    }
    return result;
}

RunResult Installation::run(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment) const {
    return wait(start(arguments, environment));
}

RunResult Installation::runWithTicCmd(const std::vector<std::string>& environment) const {
    std::vector<std::string> withTicCmd{"COMSPEC=" + ticcmdProgram().string()};
    withTicCmd.insert(withTicCmd.end(), environment.begin(), environment.end());
    // A sanitized build runs slower, so it gets 600 seconds instead of 120.
    return wait(start({}, withTicCmd), sanitizedBuild() ? 600 : 120);
}

// Goes through the whole list even after a fault; problem keeps the first one. Entries are counted
// by name, so a file listed twice shows as 2.
ListContents readList(const std::string& bytes) {
    ListContents list;
    std::size_t at = 0;
    bool inEntry = false;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", at);
        // A last line without CR LF is not counted as an entry; only the flag tells of it.
        // checkAllPlaced rejects such a list, checkNothingLost lets it pass.
        if (end == std::string::npos) {
            list.endsWithLineEnd = false;
            break;
        }
        const std::string_view line(bytes.data() + at, end - at);
        at = end + 2;
        if (line.starts_with(kContinuation)) {
            if (!inEntry && list.problem.empty()) list.problem = "continuation without an entry: " + std::string(line);
            // At most 33 + 45 = 78 characters in all.
            if (line.size() > kContinuation.size() + 45 && list.problem.empty())
                list.problem = "continuation wider than 45: " + std::string(line);
            continue;
        }
        // A bare line feed inside the line means that two lines ran together without a proper line
        // end.
        if (line.size() < kHeaderWidth || line.find('\n') != std::string_view::npos) {
            if (list.problem.empty()) list.problem = "not an entry header: " + std::string(line);
            continue;
        }
        inEntry = true;
        const std::string name(line.substr(0, line.find(' ')));
        ++list.entries[name];
        list.headers.emplace_back(line);
    }
    return list;
}

// Holds for a run stopped halfway as well: files may still wait, but none may be gone, cut short
// or listed twice. Unlike checkAllPlaced, it compares sizes, not contents.
std::string checkNothingLost(const Installation& installation, const std::vector<Received>& files) {
    std::map<fs::path, std::map<std::string, const Received*>> byDirectory;
    // Creates an empty entry, so this directory is searched for unknown files even when no
    // received file belongs there.
    byDirectory[installation.filesDir()];
    for (const Received& r : files) byDirectory[installation.destinationOf(r)][r.file] = &r;
    std::error_code ec;
    for (const auto& [directory, byName] : byDirectory) {
        for (const auto& name : namesIn(directory)) {
            if (name.starts_with(".")) continue;  // a copy in progress under its temporary name
            const auto found = byName.find(name);
            if (found == byName.end()) return "unknown file in " + directory.string() + ": " + name;
            const auto size = fs::file_size(directory / name, ec);
            if (ec || size != found->second->bytes.size())
                return "partial file under its real name: " + name + " (" + std::to_string(ec ? 0 : size) + " of " +
                       std::to_string(found->second->bytes.size()) + " bytes)";
        }
    }
    const ListContents list = readList(readBytes(installation.listPath()));
    if (!list.problem.empty()) return "new-files list: " + list.problem;
    for (const Received& r : files) {
        const auto size = fs::file_size(installation.destinationOf(r) / r.file, ec);
        // A missing file sets ec, so it counts as not placed even when its expected size is 0.
        const bool placed = !ec && size == r.bytes.size();
        const bool inbound = fs::exists(installation.inboundDir() / r.file);
        const bool tic = fs::exists(installation.ticDir() / r.tic);
        const auto listed = list.entries.find(r.file);
        const int entries = listed == list.entries.end() ? 0 : listed->second;
        // Still allowed: a placed file whose inbound and TIC files remain, listed once or not yet.
        // Once the TIC file is gone, the file must be both placed and listed, as no later run
        // could make up for it.
        if (!inbound && !placed) return r.file + ": inbound file deleted but not placed";
        if (!tic && !placed) return r.file + ": TIC file " + r.tic + " deleted but its file not placed";
        if (entries > 1) return r.file + ": listed " + std::to_string(entries) + " times";
        if (!tic && entries == 0) return r.file + ": TIC file gone, but the file was never listed";
        if (entries == 1 && !placed) return r.file + ": listed, but not in the destination";
    }
    return {};
}

// The end state of a complete run: nothing waiting, each file placed byte for byte and listed
// once. It fits only installations whose TIC and inbound files are deleted after placing, and
// files with distinct names.
std::string checkAllPlaced(const Installation& installation, const std::vector<Received>& files) {
    for (const auto& name : namesIn(installation.ticDir())) {
        if (!name.starts_with(".")) return "left in the TIC directory: " + name;
    }
    const auto inbound = namesIn(installation.inboundDir());
    if (!inbound.empty()) return "left in the inbound directory: " + inbound.front();
    std::map<fs::path, std::vector<std::string>> byDirectory;
    byDirectory[installation.filesDir()];
    for (const Received& r : files) byDirectory[installation.destinationOf(r)].push_back(r.file);
    for (auto& [directory, expected] : byDirectory) {
        // Equality and the binary searches below need both sides sorted; namesIn sorts its own
        // result.
        std::sort(expected.begin(), expected.end());
        const auto placed = namesIn(directory);
        if (placed != expected) {
            std::string text = directory.string() + " holds " + std::to_string(placed.size()) + " names, expected " +
                               std::to_string(expected.size());
            for (const auto& name : placed) {
                if (!std::binary_search(expected.begin(), expected.end(), name)) return text + "; stray: " + name;
            }
            for (const auto& name : expected) {
                if (!std::binary_search(placed.begin(), placed.end(), name)) return text + "; missing: " + name;
            }
            // Reached when both sides hold the same names but a name is expected more than once.
            return text;
        }
    }
    for (const Received& r : files) {
        if (readBytes(installation.destinationOf(r) / r.file) != r.bytes) return r.file + ": placed copy differs";
    }
    const ListContents list = readList(readBytes(installation.listPath()));
    if (!list.problem.empty()) return "new-files list: " + list.problem;
    if (!list.endsWithLineEnd) return "new-files list ends inside an entry";
    for (const Received& r : files) {
        const auto listed = list.entries.find(r.file);
        const int entries = listed == list.entries.end() ? 0 : listed->second;
        if (entries != 1) return r.file + ": listed " + std::to_string(entries) + " times";
    }
    // Each received file has its entry by now, so a larger count means foreign names.
    if (list.entries.size() != files.size()) return "the new-files list names files that were never received";
    return {};
}

// Pads to three digits, so names sort in number order up to 999: "L", 7, "TIC" gives L007.TIC.
// Larger numbers keep all their digits.
std::string numberedName(std::string_view prefix, std::size_t number, std::string_view extension) {
    std::string digits = std::to_string(number);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return std::string(prefix) + digits + "." + std::string(extension);
}

// A directory that is missing or unreadable gives an empty result rather than an exception. Names
// starting with a dot are included; callers filter them.
std::vector<std::string> namesIn(const fs::path& directory) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(directory, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as empty, so a list not yet created counts as one without
// entries.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace korveld::test
