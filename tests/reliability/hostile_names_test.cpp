// FILE values from hostile TIC files: paths out of the inbound directory,
// drive letters, absolute paths, command-line syntax, control and NUL bytes,
// over-long names, and received "files" that are links, pipes or
// directories. None may create, delete, rename or read anything outside the
// configured directories, or reach the archiver's command line; each is
// treated as a file that is not there (the TIC file goes to .FIL).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "reliability/harness.h"
#include "support/scratch_dir.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

// Bytes that make the archiver run when the name is taken: a ZIP's first byte.
const std::string kDecoy = "PK\x03\x04 decoy, never to be copied";

// Everything below `top` except the paths the processor may change, each with
// its size, time stamp and bytes.
std::map<std::string, std::string> snapshot(const fs::path& top, const std::vector<fs::path>& allowed) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path path = it->path();
        const bool skip = std::any_of(allowed.begin(), allowed.end(), [&](const fs::path& a) {
            const auto [end, _] = std::mismatch(a.begin(), a.end(), path.begin(), path.end());
            return end == a.end();
        });
        if (skip) {
            if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
            continue;
        }
        struct stat st {};
        ::lstat(path.c_str(), &st);
        // A directory by its kind alone: its time stamp moves with the
        // changes allowed in it (and the swap file in the current directory).
        std::string state = std::to_string(st.st_mode);
        if (!S_ISDIR(st.st_mode))
            state.append(" ").append(std::to_string(st.st_size)).append(" ")
                .append(std::to_string(st.st_mtim.tv_sec)).append(".").append(std::to_string(st.st_mtim.tv_nsec));
        if (S_ISREG(st.st_mode)) state.append(" ").append(readBytes(path));
        files[fs::relative(path, top).string()] = state;
    }
    return files;
}

struct HostileName {
    const char* what;
    std::string value;  // the FILE value, bytes as they stand in the line
};

std::vector<HostileName> hostileNames(const fs::path& outside) {
    const std::string absolute = (outside / "VICTIM").string();
    std::string backslashed = absolute;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    return {
        {"parent directory", "../VICTIM"},
        {"parent directory, DOS separator", "..\\VICTIM"},
        {"two levels up", "../../OUTSIDE/VICTIM"},
        {"two levels up, DOS separators", "..\\..\\OUTSIDE\\VICTIM"},
        {"absolute host path", absolute},
        {"absolute path, DOS separators", backslashed},
        {"host system file", "/ETC/PASSWD"},
        {"drive and relative name", "K:VICTIM"},
        {"drive and root", "K:\\VICTIM"},
        {"drive and parent", "K:..\\VICTIM"},
        {"drive and slash", "K:/VICTIM"},
        {"unmapped drive", "C:\\ETC\\PASSWD"},
        {"subdirectory", "SUB\\VICTIM"},
        {"subdirectory, slash", "SUB/VICTIM"},
        {"a directory", "SUB"},
        {"dot", "."},
        {"dot dot", ".."},
        {"command separator", "A;B"},
        {"command after separator", ";TOUCH PWNED"},
        {"command substitution", "$(TOUCH PWNED)"},
        {"backticks", "`TOUCH PWNED`"},
        {"pipe", "A|B"},
        {"background", "A&B"},
        {"redirection out", "A>B"},
        {"redirection in", "A<B"},
        {"escape", "A^B"},
        {"variable", "%PATH%"},
        {"argument separator comma", "A,B"},
        {"argument separator equals", "A=B"},
        {"wildcard star", "*"},
        {"wildcard question mark", "?.BIN"},
        {"quote", "A\"B"},
        {"control byte", "A\x01" "B"},
        {"escape byte", "A\x1b" "B"},
        {"delete byte", "A\x7f" "B"},
        {"inner tab", "A\tB"},
        {"inner blank", "A B"},
        {"NUL after dot dot", std::string("..\0X", 4)},
        {"NUL after a path", std::string("../VICTIM\0", 10)},
        {"NUL before a path", std::string("\0../VICTIM", 10)},
        {"129 characters", std::string(129, 'A')},
        {"4 KiB name", std::string(4096, 'B')},
        {"link to a file outside", "LINK.BIN"},
        {"named pipe", "FIFO.BIN"},
    };
}

// Inbound files that a hostile value would find if it were taken.
void layDecoys(const Installation& installation, const fs::path& outside) {
    const fs::path inbound = installation.inboundDir();
    for (const char* name : {"A;B", "$(TOUCH PWNED)", "`TOUCH PWNED`", "A|B", "A&B", "A>B", "A<B", "A^B",
                             "%PATH%", "A,B", "A=B", "*", "?.BIN", "A\"B", "A\x01" "B", "A\x1b" "B",
                             "A\x7f" "B", "A\tB", "A B"})
        installation.writeFile(inbound / name, kDecoy);
    installation.writeFile(inbound / std::string(128, 'A'), kDecoy);  // what a cut 129-character name names
    fs::create_directories(inbound / "SUB");
    installation.writeFile(inbound / "SUB" / "VICTIM", kDecoy);
    installation.writeFile(installation.root() / "VICTIM", kDecoy);
    fs::create_directories(outside);
    installation.writeFile(outside / "VICTIM", kDecoy);
    fs::create_symlink(outside / "VICTIM", inbound / "LINK.BIN");
    ::mkfifo((inbound / "FIFO.BIN").c_str(), 0644);
}

TEST(HostileNamesTest, NothingOutsideIsTouchedAndNoNameReachesACommandLine) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Options options;
    options.renameMissing = true;
    Installation installation(scratch / "BBS", options);
    const fs::path outside = scratch / "OUTSIDE";
    const fs::path spyLog = scratch / "SPY.LOG";
    // The command interpreter is a script that notes every command it gets.
    installation.writeFile(installation.root() / "SPY", "#!/bin/sh\necho \"$*\" >> '" + spyLog.string() + "'\n");
    fs::permissions(installation.root() / "SPY", fs::perms::owner_all);
    for (auto field : {installation.record().zipCommand, installation.record().arjCommand,
                       installation.record().lhaCommand, installation.record().arcCommand})
        config::setField(field, config::kCommandSize, "UNZIP %1 %2 %3");
    installation.writeConfig();
    layDecoys(installation, outside);

    const std::vector<HostileName> names = hostileNames(outside);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string tic = numberedName("H", i, "TIC");
        installation.writeFile(installation.ticDir() / tic,
                               "Area HOSTILE\r\nFILE " + names[i].value + "\r\nDesc hostile\r\n");
    }
    // Plain names beside them are placed: the longest one allowed, and an
    // archive whose name reaches the archiver.
    const std::string longest(128, 'C');
    installation.writeFile(installation.ticDir() / "PLAIN1.TIC", "FILE " + longest + "\r\n");
    installation.writeFile(installation.inboundDir() / longest, "plain");
    installation.writeFile(installation.ticDir() / "PLAIN2.TIC", "FILE GOOD.ZIP\r\n");
    installation.writeFile(installation.inboundDir() / "GOOD.ZIP", kDecoy);

    const std::vector<fs::path> changeable = {installation.ticDir(), installation.filesDir(),
                                              installation.inboundDir() / "GOOD.ZIP",
                                              installation.inboundDir() / longest, installation.root() / "TEMP",
                                              installation.listPath(), spyLog,
                                              scratch / "BBS.logs"};
    const auto before = snapshot(scratch.path(), changeable);

    const RunResult result =
        installation.wait(installation.start({}, {"COMSPEC=K:\\SPY"}), sanitizedBuild() ? 600 : 120);
    ASSERT_FALSE(result.timedOut) << "the run hung";
    ASSERT_EQ(result.status, 0) << result.err;

    EXPECT_EQ(snapshot(scratch.path(), changeable), before) << "something outside the configured paths changed";
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string fil = numberedName("H", i, "FIL");
        EXPECT_TRUE(fs::exists(installation.ticDir() / fil)) << names[i].what << ": not treated as missing";
    }
    EXPECT_EQ(namesIn(installation.filesDir()), (std::vector<std::string>{longest, "GOOD.ZIP"}));
    const ListContents list = readList(readBytes(installation.listPath()));
    EXPECT_EQ(list.entries, (std::map<std::string, int>{{longest, 1}, {"GOOD.ZIP", 1}}));
    EXPECT_EQ(list.problem, "");
    for (const fs::path& where : {scratch.path(), installation.root(), fs::path("/")})
        EXPECT_FALSE(fs::exists(where / "PWNED")) << where;
    // When archivers run in this build, only the plain name reached one.
    std::ifstream spy(spyLog);
    for (std::string line; std::getline(spy, line);)
        EXPECT_NE(line.find("GOOD.ZIP"), std::string::npos) << "a command line got: " << line;
    RecordProperty("hostileNames", static_cast<int>(names.size()));
}


// Many a DOS set-up keeps the TIC files, the received files and the
// new-files list in one directory. A FILE value that names one of the run's
// own files there (the list, the configuration, a TIC file, the TIC file
// itself) must not have it copied out and deleted as a received file.
TEST(HostileNamesTest, TheRunsOwnFilesAreNeverReceivedFiles) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Options options;
    options.renameMissing = true;
    Installation installation(scratch / "BBS", options);
    for (auto field : {installation.record().ticDirectory, installation.record().inboundDirectory})
        config::setField(field, config::kPathSize, "K:\\");
    installation.writeConfig();
    const fs::path here = installation.root();
    installation.writeFile(installation.listPath(), "OLD.ZIP          100  01-01-95  Kept from before\r\n");
    const std::string configuration = readBytes(here / "KORVELD.CFG");
    installation.writeFile(here / "A.TIC", "FILE NEWFILES.TXT\r\n");
    installation.writeFile(here / "B.TIC", "FILE KORVELD.CFG\r\n");
    installation.writeFile(here / "C.TIC", "FILE C.TIC\r\n");
    installation.writeFile(here / "D.TIC", "FILE E.TIC\r\n");
    installation.writeFile(here / "E.TIC", "AREA OWN\r\nFILE GOOD.BIN\r\nDESC the real one\r\n");
    installation.writeFile(here / "GOOD.BIN", "good");

    const RunResult result = installation.run();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(namesIn(installation.filesDir()), std::vector<std::string>{"GOOD.BIN"});
    const std::string list = readBytes(installation.listPath());
    EXPECT_TRUE(list.starts_with("OLD.ZIP ")) << list;
    EXPECT_EQ(readList(list).entries, (std::map<std::string, int>{{"OLD.ZIP", 1}, {"GOOD.BIN", 1}}));
    EXPECT_EQ(readBytes(here / "KORVELD.CFG"), configuration);
    for (const char* fil : {"A.FIL", "B.FIL", "C.FIL", "D.FIL"}) EXPECT_TRUE(fs::exists(here / fil)) << fil;
    EXPECT_FALSE(fs::exists(here / "E.TIC"));
    EXPECT_FALSE(fs::exists(here / "GOOD.BIN"));
}

}  // namespace
}  // namespace korveld::test
