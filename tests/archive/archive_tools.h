#pragma once
// The real archivers for the archive tests: whether each is installed, and
// archives made with them from files written in the test.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace korveld::test {

// The host program found along PATH, or empty.
std::string installed(const char* program);

// A program of the build (ticcmd, ticproc), by the path the build gave.
std::string ticcmdPath();
std::string ticprocPath();  // empty when the processor is not built

// Runs a program directly (no shell) in `directory`, its output collected
// and dropped; its exit code.
int runQuietly(const std::vector<std::string>& args, const std::filesystem::path& directory);

// What a program run by runCollected wrote, and how it ended (its exit
// code, 128 plus a signal, 127 when it is not there).
struct Collected {
    int status = -1;
    std::string output;
    std::string errors;
};
// Runs a program directly in `directory`, with NAME=VALUE entries added to
// the environment for it, its output and errors collected.
// A file size limit (bytes, 0 for none) stands in for a disk that fills.
Collected runCollected(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& directory, const std::vector<std::string>& environment = {},
                       long fileSizeLimit = 0);

enum class Kind { Zip, Arj, Lha, Arc };

struct KindInfo {
    Kind kind;
    const char* label;
    const char* maker;     // the program that makes the archive
    const char* reader;    // the program ticcmd runs to read it
    const char* ending;    // the DOS file ending
    unsigned char signature;
};
const KindInfo& kindInfo(Kind kind);

// Makes `archive` in `directory` holding the files (name, bytes). The first
// member is always README12.TXT, a full 8.3 name, so that an LHA archive of
// level 0 begins with 0x22. 0 on success.
int makeArchive(Kind kind, const std::filesystem::path& directory, const std::string& archive,
                const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace korveld::test
