#pragma once
// A ticproc installation in a scratch directory, and the real ticproc program
// run on it as a subprocess, as cron or a mailer's event would run it:
// headless (standard input /dev/null, standard output and error to files),
// drive K: mapped to the installation's directory, and a KORVELD.CFG naming
// K:\TIC\, K:\INBOUND\, K:\FILES\, K:\NEWFILES.TXT and K:\TEMP\.
//
// The checks read what a sysop would look at afterwards: the four
// directories and the new-files list, entry by entry.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "support/archives.h"

namespace korveld::test {

// The ticproc program under test (the build's, or KORVELD_TICPROC from the
// environment); empty when there is none, and the tests skip.
std::filesystem::path ticprocProgram();

// The ticcmd command interpreter under test (the build's, or KORVELD_TICCMD
// from the environment); empty when there is none.
std::filesystem::path ticcmdProgram();

// Why a run that takes descriptions from ZIP archives cannot be made here
// (no ticproc or ticcmd in the build, zip or unzip not installed); empty
// when it can.
std::string whyNoZipRun();

// True in the build with AddressSanitizer: the tests then do fewer rounds.
bool sanitizedBuild();

struct Options {
    bool deleteTic = true;
    bool deleteInbound = true;
    bool renameMissing = false;
    bool renameDuplicate = false;
};

// One received file and the TIC file that came with it.
struct Received {
    std::string tic;    // TIC file name, e.g. R0F0001.TIC
    std::string file;   // received file name
    std::string bytes;  // its contents
    std::string area = "RELIABLE";  // its TIC file's AREA value
};

// Deterministic file contents: `size` bytes from `seed`, never starting with
// an archive's signature byte (no archiver is ever asked for them).
std::string contentsFor(std::uint64_t seed, std::size_t size);

// The TIC file text for a received file: AREA, FILE and a DESC line.
std::string ticFor(const Received& received);

struct RunResult {
    int status = -1;     // exit code, or 128 + signal number
    std::string out;     // standard output
    std::string err;     // standard error
    long maxRssKb = 0;   // peak resident memory of the run
    bool timedOut = false;
};

class Installation {
public:
    // Makes the directories below `root` and writes KORVELD.CFG.
    Installation(const std::filesystem::path& root, const Options& options);

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path ticDir() const { return root_ / "TIC"; }
    std::filesystem::path inboundDir() const { return root_ / "INBOUND"; }
    std::filesystem::path filesDir() const { return root_ / "FILES"; }
    std::filesystem::path listPath() const { return root_ / "NEWFILES.TXT"; }

    // The record written as KORVELD.CFG; change it, then writeConfig().
    config::Record& record() { return record_; }
    void writeConfig() const;

    void writeFile(const std::filesystem::path& path, std::string_view bytes) const;
    // Lays out a received file and its TIC file.
    void receive(const Received& received) const;
    // Gives an area a directory of its own (below the root, made now) in
    // korveld.toml, which is written anew with every area given so far.
    // `keys` are more lines of its table (the file-echo keys).
    void giveArea(const std::string& area, const std::string& directory, const std::string& keys = {});
    // Lines at the top of korveld.toml, before the areas (defaults, links).
    void settingsTop(const std::string& text);
    // Where a received file belongs: its area's directory, else FILES.
    std::filesystem::path destinationOf(const Received& received) const;

    // Sets the record's ZIP command to PKUNZIP.EXE %1 %2 %3, which ticcmd
    // runs as unzip; writeConfig() writes it.
    void takeZipDescriptions();

    // Starts ticproc in the installation's directory; `inChild` runs in the
    // child right before exec (only plain system calls there). `environment`
    // entries NAME=VALUE are added to the child's environment. A `launcher`
    // (the path of a program such as strace, and its arguments) is started
    // instead, with ticproc and its arguments after its own.
    pid_t start(const std::vector<std::string>& arguments = {}, const std::vector<std::string>& environment = {},
                const std::function<void()>& inChild = {}, const std::vector<std::string>& launcher = {}) const;
    // Waits for a started run; a run still going after `limitSeconds` is
    // killed and reported as timed out (a hang, not a slow run: the limit
    // is far above any normal run).
    RunResult wait(pid_t pid, int limitSeconds = 600) const;
    RunResult run(const std::vector<std::string>& arguments = {},
                  const std::vector<std::string>& environment = {}) const;
    // A run with ticcmd as its command interpreter (COMSPEC), so that its
    // archive commands run the real archivers; a hang is cut after two
    // minutes (ten in the sanitizer build). `environment` as for start().
    RunResult runWithTicCmd(const std::vector<std::string>& environment = {}) const;

private:
    std::filesystem::path root_;
    std::filesystem::path logs_;
    config::Record record_{};
    void writeSettings() const;
    std::map<std::string, std::string> areas_;      // area -> its directory below the root
    std::map<std::string, std::string> areaKeys_;   // area -> the further lines of its table
    std::string settingsTop_;
    mutable std::map<pid_t, std::string> outputs_;  // run -> its output files' base path
};

// The entries of a new-files list, counted by file name.
struct ListContents {
    std::map<std::string, int> entries;
    std::vector<std::string> headers;  // the first line of each entry, in order
    bool endsWithLineEnd = true;       // false: the last entry was cut short
    std::string problem;               // a line that fits no entry's layout
};
ListContents readList(const std::string& bytes);

// What must hold at every moment, also right after a kill, with both delete
// flags set: every file under its real name in the destination is complete;
// an inbound file or TIC file is gone only when its file is placed; a file
// is listed at most once, and listed when its TIC file is gone. Returns a
// description of the first fault, empty when there is none.
std::string checkNothingLost(const Installation& installation, const std::vector<Received>& files);

// What must hold after a clean run: every file placed byte for byte, listed
// exactly once, its inbound and TIC files gone, no leftover of any kind in
// the TIC, inbound and destination directories.
std::string checkAllPlaced(const Installation& installation, const std::vector<Received>& files);

// A DOS name made of a prefix, a number of at least three digits and an
// extension: numberedName("H", 7, "TIC") is H007.TIC.
std::string numberedName(std::string_view prefix, std::size_t number, std::string_view extension);

// The names in a directory, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& directory);

std::string readBytes(const std::filesystem::path& path);

}  // namespace korveld::test
