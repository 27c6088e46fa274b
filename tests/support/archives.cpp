/*
 * Finds host programs along PATH, runs them without a shell, and builds test archives from members
 * given in memory. makeArchive writes the members to a work directory and hands the archiver's
 * arguments to runQuietly, which resolves the program and passes the run to runCollected.
 * Environment entries are set in the test process itself for the length of a run, so no other
 * thread may use the environment meanwhile.
 */
#include "support/archives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "dos/child.h"
#include "dos/lookup.h"

namespace korveld::test {

std::string installed(const char* program) {
    const char* path = std::getenv("PATH");
    return dos::findAlongPath(
        program, path ? path : "/usr/bin:/bin",
        [](const std::string& host) {
            struct stat st {};
            // Directories usually pass the X_OK check too, so only a regular file counts as a
            // program.
            return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(host.c_str(), X_OK) == 0;
        },
        nullptr);
}

int runQuietly(const std::vector<std::string>& args, const std::filesystem::path& directory) {
    // A name with a slash is used as it stands; only a bare name is searched for.
    const std::string program = args.front().find('/') == std::string::npos ? installed(args.front().c_str())
                                                                             : args.front();
    if (program.empty()) return dos::kExitNotFound;
    return runCollected(program, args, directory).status;
}

Collected runCollected(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& directory, const std::vector<std::string>& environment,
                       long fileSizeLimit) {
    Collected result;
    dos::ChildSetup how;
    how.fileSizeLimit = fileSizeLimit;
    how.directory = directory.string();
    how.output = dos::kChildCollect;
    how.collected = &result.output;
    // The child's errors go to a file of their own, read after its end.
    FILE* errors = std::tmpfile();
    // Without a temporary file the run still goes ahead, but the child's errors are dropped and
    // result.errors stays empty.
    how.errors = errors ? ::fileno(errors) : dos::kChildDiscard;
    std::vector<std::pair<std::string, std::string>> saved;
    for (const std::string& entry : environment) {
        const std::size_t eq = entry.find('=');
        const std::string name = entry.substr(0, eq);
        const char* old = std::getenv(name.c_str());
        // The leading "=" tells a variable that was set but empty (saved as "=") from one that was
        // not set (saved as ""), so the first is restored empty and the second is unset.
        saved.emplace_back(name, old ? std::string("=") + old : std::string());
        ::setenv(name.c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    result.status = dos::shellStatus(dos::runChild(program, args, how));
    for (const auto& [name, old] : saved) {
        if (old.empty()) ::unsetenv(name.c_str());
        else ::setenv(name.c_str(), old.substr(1).c_str(), 1);
    }
    if (errors) {
        // The child wrote through the same open file, which leaves the shared offset at the end;
        // reading has to start again from the beginning.
        std::rewind(errors);
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, errors)) > 0) result.errors.append(buffer, got);
        std::fclose(errors);
    }
    return result;
}

const KindInfo& kindInfo(Kind kind) {
    // The makers write what the DOS archivers wrote: zip and arj their usual
    // archives, jlha an LHA archive with a level-0 header, arc an ARC file.
    static const KindInfo kinds[] = {
        {Kind::Zip, "zip", "zip", "unzip", "ZIP", 0x50},
        {Kind::Arj, "arj", "arj", "arj", "ARJ", 0x60},
        {Kind::Lha, "lha", "jlha", "lhasa", "LZH", 0x22},
        {Kind::Arc, "arc", "arc", "arc", "ARC", 0x1A},
    };
    // The enum value is the index, so the rows must stay in the order of Kind.
    return kinds[static_cast<int>(kind)];
}

int makeArchive(Kind kind, const std::filesystem::path& directory, const std::string& archive,
                const std::vector<Member>& members) {
    // The archiver runs inside this directory, so the archive stores bare member names; leftovers
    // of an earlier attempt are cleared first.
    const std::filesystem::path work = directory / ("make-" + archive);
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::vector<Member> files;
    if (members.empty() || members.front().name != "README12.TXT") files.emplace_back("README12.TXT", "A file to come first.\r\n");
    files.insert(files.end(), members.begin(), members.end());
    std::vector<std::string> names;
    for (const Member& file : files) {
        if (file.linkTo.empty()) std::ofstream(work / file.name, std::ios::binary) << file.bytes;
        else std::filesystem::create_symlink(file.linkTo, work / file.name);
        names.push_back(file.name);
    }
    std::vector<std::string> args;
    switch (kind) {
        case Kind::Zip: args = {"zip", "-q", "-X", "--symlinks", archive}; break;
        case Kind::Arj: args = {"arj", "a", "-y", archive}; break;
        case Kind::Lha: args = {"jlha", "a0q", archive}; break;
        case Kind::Arc: args = {"arc", "a", archive}; break;
    }
    args.insert(args.end(), names.begin(), names.end());
    const int code = runQuietly(args, work);
    std::error_code ec;
    // The work directory lies below the target, so this is normally a plain rename; if it fails
    // after a successful archiver run, the result is 1.
    if (code == 0) std::filesystem::rename(work / archive, directory / archive, ec);
    std::filesystem::remove_all(work);
    if (code != 0) return code;
    return ec ? 1 : 0;
}

}  // namespace korveld::test
