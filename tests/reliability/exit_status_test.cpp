// What a scheduler sees of a run: the exit code and standard error of the
// real ticproc, run with nothing of this process's environment (env -i, as
// cron and systemd start it) but the drive map, for each failure of the host
// that leaves files waiting, and for a run whose every file had its normal
// outcome. A failure reported as success is a fault: systemd would mark the
// run successful and cron would send nothing.
//
// Each case must end with its own exit code, say what happened in one line
// per cause on standard error (starting "ticproc: ", naming the host path
// and the host's reason), print nothing on standard output, and leave the
// files it could not place where they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>

#include "reliability/harness.h"
#include "support/scratch_dir.h"
#include "support/tmux_pane.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

// The exit codes of ticproc(1), as a scheduler reads them.
constexpr int kNormal = 0;
constexpr int kListUnopened = 1;
constexpr int kNoConfiguration = 2;
constexpr int kFilesWaitForTheHost = 5;
constexpr int kAnotherRunAtWork = 6;

constexpr uid_t kNobody = 65534;

// How a case is run besides ticproc itself.
struct Launch {
    bool asNobody = false;  // a user the directory modes bind (root is bound by none)
    bool driveMap = true;   // KORVELD_DRIVES given
    std::string drives;     // another map than K: on the installation
    std::vector<std::string> arguments;
    bool injectReadError = false;  // EIO on the first read of the received file
};

// What a case changes in the installation before the run, and undoes after.
struct Scene {
    Installation& installation;
    ScratchDir& scratch;
    Launch& launch;
    std::vector<std::function<void()>> undo;
    std::string skip;  // why the case cannot be made here
};

struct ExitCase {
    const char* name;
    std::function<void(Scene&)> prepare;
    int code;
    // Pieces of each line expected on standard error, in order, with
    // {root} standing for the installation's host directory.
    std::vector<std::vector<std::string>> lines;
    int filesWaiting = 2;  // of the two received files (and their TIC files), the first n stay
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

std::string reason(int error) { return std::strerror(error); }

const Received kFirst{"R0000001.TIC", "FIRST.BIN", contentsFor(1, 3000)};
const Received kSecond{"R0000002.TIC", "SECOND.BIN", contentsFor(2, 5000)};

void removeAll(const fs::path& path) { fs::remove_all(path); }

// A mode on a directory for the run (as a user it binds), given back after.
void withMode(Scene& scene, const fs::path& directory, fs::perms mode) {
    scene.launch.asNobody = true;
    fs::permissions(directory, mode);
    scene.undo.push_back([directory] { fs::permissions(directory, fs::perms::owner_all | fs::perms::group_all); });
}

const ExitCase kCases[] = {
    {"NormalOutcomes",
     [](Scene& s) {
         // Placed, a duplicate, a file that is not there, a bad CRC: the
         // outcomes of files, not failures of the run.
         s.installation.writeFile(s.installation.filesDir() / kSecond.file, "already placed");
         s.installation.writeFile(s.installation.ticDir() / "R0000003.TIC", "Area RELIABLE\r\nFile ABSENT.BIN\r\n");
         s.installation.writeFile(s.installation.inboundDir() / "DAMAGED.BIN", "harbour net\n");
         s.installation.writeFile(s.installation.ticDir() / "R0000004.TIC",
                                  "Area RELIABLE\r\nFile DAMAGED.BIN\r\nCrc 4A2B7BA5\r\n");
         s.launch.arguments = {"/CHECKCRC"};
     },
     kNormal,
     {{"ticproc: R0000004.TIC: DAMAGED.BIN not placed: CRC 4A2B7BA4, the TIC file says 4A2B7BA5"}},
     0},
    {"DestinationMissing",
     [](Scene& s) { removeAll(s.installation.filesDir()); },
     kFilesWaitForTheHost,
     {{"ticproc: ", "K:\\FILES\\", "{root}/FILES", reason(ENOENT)}}},
    {"DestinationNotWritable",
     [](Scene& s) { withMode(s, s.installation.filesDir(), fs::perms::owner_read | fs::perms::owner_exec); },
     kFilesWaitForTheHost,
     {{"ticproc: ", "K:\\FILES\\", "{root}/FILES", reason(EACCES)}}},
    {"TicDirectoryMissing",
     [](Scene& s) { removeAll(s.installation.ticDir()); },
     kFilesWaitForTheHost,
     {{"ticproc: ", "TIC directory", "K:\\TIC\\", "{root}/TIC", reason(ENOENT)}}},
    {"TicDirectoryNotSearchable",
     [](Scene& s) { withMode(s, s.installation.ticDir(), fs::perms::none); },
     kFilesWaitForTheHost,
     {{"ticproc: ", "TIC directory", "K:\\TIC\\", "{root}/TIC", reason(EACCES)}}},
    {"InboundMissing",
     [](Scene& s) { removeAll(s.installation.inboundDir()); },
     kFilesWaitForTheHost,
     {{"ticproc: ", "inbound directory", "K:\\INBOUND\\", "{root}/INBOUND", reason(ENOENT)}}},
    {"InboundNotSearchable",
     [](Scene& s) { withMode(s, s.installation.inboundDir(), fs::perms::owner_read | fs::perms::owner_write); },
     kFilesWaitForTheHost,
     {{"ticproc: ", "inbound directory", "K:\\INBOUND\\", "{root}/INBOUND", reason(EACCES)}}},
    {"DiskFull",
     [](Scene& s) {
         const fs::path files = s.installation.filesDir();
         if (::mount("korveld-exit", files.c_str(), "tmpfs", 0, "size=65536") != 0) {
             s.skip = "mounting a small tmpfs needs root";
             return;
         }
         s.undo.push_back([files] { ::umount2(files.c_str(), MNT_DETACH); });
         // Both files are larger than the disk.
         for (const Received& r : {kFirst, kSecond})
             s.installation.writeFile(s.installation.inboundDir() / r.file, contentsFor(3, 200000));
     },
     kFilesWaitForTheHost,
     {{"ticproc: ", "K:\\FILES\\", "{root}/FILES", reason(ENOSPC)}}},
    {"ReadError",
     [](Scene& s) { s.launch.injectReadError = true; },
     kFilesWaitForTheHost,
     {{"ticproc: ", "FIRST.BIN", "{root}/INBOUND/FIRST.BIN", reason(EIO)}},
     1},
    {"DriveNotInTheMap",
     [](Scene& s) { s.launch.driveMap = false; },
     kFilesWaitForTheHost,
     {{"ticproc: ", "TIC directory", "K:\\TIC\\", "/TIC", reason(ENOENT), "KORVELD_DRIVES"}}},
    {"DriveRootMissing",
     [](Scene& s) { s.launch.drives = "K=" + (s.scratch / "not-mounted").string(); },
     kFilesWaitForTheHost,
     {{"ticproc: ", "K:\\TIC\\",
       "drive K: is " + (std::string("{scratch}") + "/not-mounted") + ", which does not exist"}}},
    {"ListUnopenable",
     [](Scene& s) {
         config::setField(s.installation.record().newFilesList, "K:\\NODIR\\NEWFILES.TXT");
         s.installation.writeConfig();
     },
     kListUnopened,
     {{"ticproc: ", "K:\\NODIR\\NEWFILES.TXT", "{root}/NODIR/NEWFILES.TXT", reason(ENOENT)}}},
    {"AnotherRunAtWork",
     [](Scene& s) {
         // A run at work holds the TIC directory's lock for longer than a
         // second run waits (30 seconds).
         const int held = ::open(s.installation.ticDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
         if (held < 0 || ::flock(held, LOCK_EX) != 0) {
             s.skip = "cannot lock the TIC directory";
             return;
         }
         s.undo.push_back([held] { ::close(held); });
     },
     kAnotherRunAtWork,
     {{"ticproc: ", "another ticproc run", "K:\\TIC\\", "{root}/TIC"}}},
};

std::string replaced(std::string text, const std::string& mark, const std::string& by) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
    return text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The ordinal (from 1) of the first read(2) of `file` in a traced run, or 0.
int firstReadOf(const std::string& trace, const std::string& file) {
    int count = 0;
    for (const std::string& line : linesOf(trace)) {
        if (!line.starts_with("read(")) continue;
        ++count;
        if (line.find(file + ">") != std::string::npos) return count;
    }
    return 0;
}

class ExitStatusTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitStatusTest, EndsWithItsCodeAndOneLinePerCause) {
    const ExitCase& c = GetParam();
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Installation installation(scratch / "BBS", Options{});
    installation.receive(kFirst);
    installation.receive(kSecond);
    Launch launch;
    Scene scene{installation, scratch, launch, {}, {}};
    struct Undo {
        Scene& scene;
        ~Undo() {
            for (auto it = scene.undo.rbegin(); it != scene.undo.rend(); ++it) (*it)();
        }
    } undo{scene};
    c.prepare(scene);
    if (!scene.skip.empty()) GTEST_SKIP() << scene.skip;

    // Nothing of this process's environment but the drive map (and the
    // sanitizer's settings in that build).
    std::vector<std::string> launcher;
    if (launch.asNobody && ::geteuid() == 0) {
        if (runCommand("setpriv --version >/dev/null 2>&1").status != 0) GTEST_SKIP() << "setpriv is not installed";
        fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
        for (const auto& entry :
             fs::recursive_directory_iterator(scratch.path(), fs::directory_options::skip_permission_denied))
            (void)::lchown(entry.path().c_str(), kNobody, kNobody);
        (void)::chown(scratch.path().c_str(), kNobody, kNobody);
        launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    launcher.insert(launcher.end(), {"/usr/bin/env", "-i"});
    if (launch.driveMap)
        launcher.push_back("KORVELD_DRIVES=" +
                           (launch.drives.empty() ? "K=" + installation.root().string() : launch.drives));
    if (const char* asan = std::getenv("ASAN_OPTIONS")) launcher.push_back(std::string("ASAN_OPTIONS=") + asan);
    if (launch.injectReadError) {
        // The copy in the kernel refused, so that the copy reads; the read
        // that copies the first file fails with EIO. Which read that is, a
        // traced run of a twin installation tells (the runs are alike read
        // for read).
        if (runCommand("strace -V >/dev/null 2>&1").status != 0) GTEST_SKIP() << "strace is not installed";
        const auto traced = [&](const Installation& where, const std::string& output, const std::string& inject) {
            std::vector<std::string> l = {"/usr/bin/strace",
                                          "-qq",
                                          "-y",
                                          "-o",
                                          output,
                                          "-e",
                                          "trace=read,copy_file_range",
                                          "-e",
                                          "inject=copy_file_range:error=ENOSYS"};
            if (!inject.empty()) l.insert(l.end(), {"-e", inject});
            l.insert(l.end(), {"/usr/bin/env", "-i", "KORVELD_DRIVES=K=" + where.root().string()});
            if (const char* asan = std::getenv("ASAN_OPTIONS")) l.push_back(std::string("ASAN_OPTIONS=") + asan);
            return l;
        };
        Installation twin(scratch / "TWIN", Options{});
        twin.receive(kFirst);
        twin.receive(kSecond);
        const fs::path trace = scratch / "trace.txt";
        const RunResult dry = twin.wait(twin.start({}, {}, {}, traced(twin, trace.string(), "")), 120);
        ASSERT_EQ(dry.status, 0) << dry.err;
        const int ordinal = firstReadOf(readBytes(trace), "/INBOUND/" + kFirst.file);
        ASSERT_GT(ordinal, 0) << readBytes(trace);
        launcher = traced(installation, "/dev/null", "inject=read:error=EIO:when=" + std::to_string(ordinal));
    }
    const RunResult result = installation.wait(installation.start(launch.arguments, {}, {}, launcher), 120);

    EXPECT_EQ(result.status, c.code) << result.err;
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> said = linesOf(result.err);
    for (const std::string& line : said) EXPECT_TRUE(line.starts_with("ticproc: ")) << line;
    ASSERT_EQ(said.size(), c.lines.size()) << result.err;
    for (std::size_t i = 0; i < said.size(); ++i) {
        std::size_t at = 0;
        for (const std::string& piece : c.lines[i]) {
            const std::string want =
                replaced(replaced(piece, "{root}", installation.root().string()), "{scratch}", scratch.path().string());
            const std::size_t found = said[i].find(want, at);
            EXPECT_NE(found, std::string::npos) << "\"" << want << "\" in\n" << said[i];
            if (found != std::string::npos) at = found + want.size();
        }
    }
    {
        const std::vector<Received> received = {kFirst, kSecond};
        for (int i = 0; i < c.filesWaiting; ++i) {
            const Received& r = received[static_cast<std::size_t>(i)];
            if (fs::exists(installation.ticDir())) {
                EXPECT_TRUE(fs::exists(installation.ticDir() / r.tic)) << r.tic;
            }
            if (fs::exists(installation.inboundDir())) {
                EXPECT_TRUE(fs::exists(installation.inboundDir() / r.file)) << r.file;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitStatusTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ExitCase>& param) { return std::string(param.param.name); });

// A run without a configuration stops at once, with its own code and its
// line on standard output (where the original program wrote it).
TEST(ExitStatus, WithoutConfigurationTheRunStopsWithItsCode) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Installation installation(scratch / "BBS", Options{});
    fs::remove(installation.root() / "KORVELD.CFG");
    const RunResult result = installation.run();
    EXPECT_EQ(result.status, kNoConfiguration);
    EXPECT_EQ(result.out, "Cannot open (KORVELD.CFG): " + reason(ENOENT) + "\n");
    EXPECT_EQ(result.err, "");
}

// The same as a systemd service sees it: systemd-run --pipe --wait passes
// on the unit's exit code. Only where systemd is the init system.
TEST(ExitStatus, UnderSystemdRunAFailureIsAFailure) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    if (runCommand("systemd-run --version >/dev/null 2>&1").status != 0) GTEST_SKIP() << "systemd-run is not installed";
    if (!fs::exists("/run/systemd/system")) GTEST_SKIP() << "systemd is not the init system here";
    ScratchDir scratch;
    Installation installation(scratch / "BBS", Options{});
    installation.receive(kFirst);
    removeAll(installation.filesDir());
    const std::string command = "cd " + shellQuote(installation.root().string()) +
                                " && systemd-run --quiet --pipe --wait --collect -p WorkingDirectory=" +
                                shellQuote(installation.root().string()) +
                                " --setenv=KORVELD_DRIVES=" + shellQuote("K=" + installation.root().string()) + " " +
                                shellQuote(ticprocProgram().string()) + " </dev/null >out.txt 2>err.txt";
    const CommandResult r = runCommand(command);
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == kFilesWaitForTheHost) << r.status;
}

}  // namespace
}  // namespace korveld::test
