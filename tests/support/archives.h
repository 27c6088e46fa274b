#pragma once
// The host's programs for the tests: whether one is installed, running one
// in a directory, and archives made with the real archivers from files
// written in the test.

#include <filesystem>
#include <string>
#include <vector>

namespace korveld::test {

// The host program found along PATH, or empty.
std::string installed(const char* program);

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

// A member of an archive: a file of `bytes`, or (Member::link) a symbolic
// link to `linkTo`, which zip stores as a link.
struct Member {
    Member(std::string memberName, std::string memberBytes)
        : name(std::move(memberName)), bytes(std::move(memberBytes)) {}
    static Member link(std::string memberName, std::filesystem::path target) {
        Member m(std::move(memberName), {});
        m.linkTo = std::move(target);
        return m;
    }
    std::string name;
    std::string bytes;
    std::filesystem::path linkTo;
};

// Makes `archive` in `directory` holding the members, in their order. The
// first member is always README12.TXT, a full 8.3 name, so that an LHA
// archive of level 0 begins with 0x22 (written by the maker unless the
// members hold one). 0 on success, else the archiver's exit code.
int makeArchive(Kind kind, const std::filesystem::path& directory, const std::string& archive,
                const std::vector<Member>& members);

}  // namespace korveld::test
