// Runs of the real ticproc killed with SIGKILL: at random moments over many
// TIC files, and at the entry of every system call that changes a file. After
// each kill nothing may be lost; after a clean run every file is in exactly
// one place, listed once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "reliability/harness.h"
#include "support/pattern.h"
#include "support/scratch_dir.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

struct CrashCase {
    const char* name;
    bool renameDuplicate;
};

// Both settings of the duplicate treatment, with both delete flags on. With
// renameTicWhenDuplicate off a file taken for a duplicate loses its inbound
// and TIC files: the dangerous case.
const CrashCase kCrashCases[] = {
    {"DuplicatesDeleted", false},
    {"DuplicatesRenamed", true},
};

std::string caseName(const ::testing::TestParamInfo<CrashCase>& info) { return info.param.name; }
void PrintTo(const CrashCase& crashCase, std::ostream* out) { *out << crashCase.name; }

Options optionsFor(const CrashCase& crashCase) {
    Options options;
    options.renameDuplicate = crashCase.renameDuplicate;
    return options;
}

std::uint64_t seedFor(std::uint64_t fallback) {
    if (const char* given = std::getenv("KORVELD_CRASH_SEED")) return std::strtoull(given, nullptr, 10);
    return fallback;
}

// ---- Kills at random moments ----------------------------------------------

// 200 received files: mostly small (empty, one block, a few blocks), every
// 25th a few megabytes so that a kill often falls inside a copy.
std::vector<Received> roundOfFiles(int round, std::mt19937_64& random) {
    std::vector<Received> files;
    for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "R%02dF%03d", round % 100, i);
        std::size_t size = 0;
        if (i % 25 == 7)
            size = 2'000'000 + random() % 2'000'000;
        else if (i % 10 != 3)
            size = random() % 65536;
        files.push_back({std::string(name) + ".TIC", std::string(name) + ".BIN", contentsFor(random(), size)});
    }
    return files;
}

bool runKilledAtJournalRemoval(const Installation& installation);

// Runs with no TIC files at all (they are held aside meanwhile): such a run
// only finishes what a killed one left. One is killed early, one runs to
// its end. Returns the number of kills.
int runsWithoutTicFiles(const Installation& installation, std::mt19937_64& random) {
    const fs::path held = installation.root() / "HELD";
    fs::create_directories(held);
    for (const std::string& name : namesIn(installation.ticDir()))
        if (!name.starts_with(".")) fs::rename(installation.ticDir() / name, held / name);
    int kills = 0;
    const pid_t pid = installation.start();
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(pid, SIGKILL);
    if (installation.wait(pid).status == 128 + SIGKILL) ++kills;
    const RunResult whole = installation.run();
    EXPECT_EQ(whole.status, 0) << whole.err;
    for (const std::string& name : namesIn(held)) fs::rename(held / name, installation.ticDir() / name);
    fs::remove(held);
    return kills;
}

// New files under names already used, for files that are placed and whose
// inbound and TIC files are gone: a new TIC file under the old TIC file's
// name naming a new file (it joins `files`), and the file sent again
// (version 2, another size) with a new TIC file (it goes to `resent`: a
// duplicate, never listed).
void newFilesUnderUsedNames(const Installation& installation, int round, std::vector<Received>& files,
                            std::vector<Received>& resent, std::mt19937_64& random) {
    std::vector<Received> done;
    for (const Received& r : files) {
        std::error_code ec;
        const auto size = fs::file_size(installation.filesDir() / r.file, ec);
        if (!ec && size == r.bytes.size() && !fs::exists(installation.inboundDir() / r.file) &&
            !fs::exists(installation.ticDir() / r.tic))
            done.push_back(r);
    }
    for (std::size_t i = 0; i < done.size() && i < 4; ++i) {
        const Received& used = done[i];
        char name[32];
        if (i % 2 == 0) {
            std::snprintf(name, sizeof name, "N%02dF%03zu.BIN", round % 100, i);
            const Received newTic{used.tic, name, contentsFor(random(), random() % 30000)};
            installation.receive(newTic);
            files.push_back(newTic);
        } else {
            std::snprintf(name, sizeof name, "S%02dF%03zu.TIC", round % 100, i);
            const Received again{name, used.file, used.bytes + contentsFor(random(), 1 + random() % 5000)};
            installation.receive(again);
            resent.push_back(again);
        }
    }
}

// A file sent again is a duplicate: with renameTicWhenDuplicate its version
// 2 stays in the inbound directory at every moment (it is the only copy),
// and its TIC file ends as .EXT; else both go. The first version stays
// placed either way.
std::string checkResent(const Installation& installation, const std::vector<Received>& resent,
                        const std::vector<Received>& files, bool renameDuplicate, bool settled) {
    for (const Received& again : resent) {
        for (const Received& first : files)
            if (first.file == again.file && readBytes(installation.filesDir() / first.file) != first.bytes)
                return again.file + ": the placed first version changed";
        if (renameDuplicate && readBytes(installation.inboundDir() / again.file) != again.bytes)
            return again.file + ": version 2 is gone from the inbound directory";
        if (!settled) continue;
        const std::string ext = again.tic.substr(0, again.tic.size() - 3) + "EXT";
        if (renameDuplicate != fs::exists(installation.ticDir() / ext)) return again.tic + ": not treated as a duplicate";
        // Deleted as a duplicate, the TIC file goes first: a kill right
        // after leaves only the inbound file, which no TIC file names (a
        // TIC file whose file is gone would be taken for a missing file).
        if (fs::exists(installation.ticDir() / again.tic)) return again.tic + ": left in place";
    }
    return {};
}

// Takes the duplicates' leftovers away, so that the check of a clean run
// sees only the files of the round.
void clearResent(const Installation& installation, const std::vector<Received>& resent) {
    for (const Received& again : resent) {
        fs::remove(installation.inboundDir() / again.file);
        fs::remove(installation.ticDir() / (again.tic.substr(0, again.tic.size() - 3) + "EXT"));
        fs::remove(installation.ticDir() / again.tic);
    }
}

class RandomKillTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(RandomKillTest, EveryFileEndsInExactlyOnePlace) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    const std::uint64_t seed = seedFor(20261222 + (GetParam().renameDuplicate ? 1 : 0));
    std::printf("seed %llu (set KORVELD_CRASH_SEED to repeat)\n", static_cast<unsigned long long>(seed));
    std::mt19937_64 random(seed);
    // At least this many kills; past it the run stops at the time budget.
    const int minimumKills = sanitizedBuild() ? 30 : 100;
    const int maximumKills = sanitizedBuild() ? 100 : 300;
    const auto budget = std::chrono::seconds(sanitizedBuild() ? 60 : 45);
    const auto started = std::chrono::steady_clock::now();

    ScratchDir scratch;
    std::chrono::steady_clock::duration runLength = std::chrono::milliseconds(200);
    int kills = 0;
    int rounds = 0;
    int finishedOnTheirOwn = 0;
    int journalRemovalKills = 0;
    const bool renameDuplicate = GetParam().renameDuplicate;
    while (kills < maximumKills && (kills < minimumKills || std::chrono::steady_clock::now() - started < budget)) {
        const Installation installation(scratch / ("ROUND" + std::to_string(rounds)), optionsFor(GetParam()));
        std::vector<Received> files = roundOfFiles(rounds, random);
        std::vector<Received> resent;
        for (const Received& received : files) installation.receive(received);

        // Each round starts with a run killed as it removes its first
        // journal (where tracing is permitted), then runs with no TIC files,
        // then new files under names already used.
        if (runKilledAtJournalRemoval(installation)) {
            ++kills;
            ++journalRemovalKills;
            ASSERT_EQ(checkNothingLost(installation, files), "") << "killed at journal removal, round " << rounds;
        }
        kills += runsWithoutTicFiles(installation, random);
        ASSERT_EQ(checkNothingLost(installation, files), "") << "after runs without TIC files, round " << rounds;
        newFilesUnderUsedNames(installation, rounds, files, resent, random);

        // Kill moments spread over a whole run, from its start to past its
        // end: a run settles its copies in groups, and the moments that
        // matter most lie late in it. The length of a run is learned from
        // the runs that end on their own, and grows while none does.
        int killsThisRound = 0;
        while (kills < maximumKills) {
            const auto spread = std::chrono::duration_cast<std::chrono::microseconds>(runLength * 13 / 10);
            const auto delay = std::chrono::microseconds(random() % (spread.count() + 1));
            const auto runStarted = std::chrono::steady_clock::now();
            const pid_t pid = installation.start();
            std::this_thread::sleep_for(delay);
            ::kill(pid, SIGKILL);
            const RunResult result = installation.wait(pid);
            if (result.status != 128 + SIGKILL) {
                ASSERT_EQ(result.status, 0) << result.err;
                runLength = std::chrono::steady_clock::now() - runStarted;
                ++finishedOnTheirOwn;
                break;
            }
            if (++killsThisRound % 20 == 0) runLength = runLength * 3 / 2;
            ++kills;
            const std::string fault = checkNothingLost(installation, files);
            ASSERT_EQ(fault, "") << "after kill " << kills << " (round " << rounds << ", seed " << seed << ")";
            ASSERT_EQ(checkResent(installation, resent, files, renameDuplicate, false), "")
                << "after kill " << kills << " (round " << rounds << ", seed " << seed << ")";
        }
        const RunResult clean = installation.run();
        ASSERT_EQ(clean.status, 0) << clean.err;
        ASSERT_EQ(checkResent(installation, resent, files, renameDuplicate, true), "")
            << "round " << rounds << ", seed " << seed;
        clearResent(installation, resent);
        ASSERT_EQ(checkAllPlaced(installation, files), "") << "round " << rounds << ", seed " << seed;
        fs::remove_all(installation.root());
        ++rounds;
    }
    std::printf("kills survived: %d in %d rounds of 200 TIC files (%d at journal removal; %d runs ended before "
                "their kill)\n",
                kills, rounds, journalRemovalKills, finishedOnTheirOwn);
    RecordProperty("kills", kills);
    RecordProperty("journalRemovalKills", journalRemovalKills);
    RecordProperty("rounds", rounds);
    EXPECT_GE(kills, minimumKills);
}

INSTANTIATE_TEST_SUITE_P(Options, RandomKillTest, ::testing::ValuesIn(kCrashCases), caseName);

// ---- Kills at every system call that changes a file -----------------------

// System calls after which the disk can look different. A kill before any
// other call leaves the same disk as a kill before the next one of these.
bool changesFiles(unsigned long long number) {
    switch (number) {
        case SYS_write: case SYS_pwrite64: case SYS_writev: case SYS_pwritev: case SYS_fsync:
        case SYS_fdatasync: case SYS_ftruncate: case SYS_truncate: case SYS_rename: case SYS_renameat:
        case SYS_renameat2: case SYS_unlink: case SYS_unlinkat: case SYS_link: case SYS_linkat:
        case SYS_open: case SYS_openat: case SYS_creat: case SYS_utimensat: case SYS_sendfile:
        case SYS_copy_file_range: case SYS_fallocate: case SYS_mkdir: case SYS_mkdirat:
            return true;
        default:
            return false;
    }
}

// Runs ticproc (with `arguments`) under ptrace and kills it at the entry of
// the first file-changing system call for which `killHere` says so. Returns
// how many such calls it entered, or -1 when tracing failed.
long runKilledWhen(const Installation& installation,
                   const std::function<bool(pid_t, long, const __ptrace_syscall_info&)>& killHere,
                   const std::vector<std::string>& arguments = {}) {
    const pid_t pid = installation.start(arguments, {}, [] { ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr); });
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return -1;  // stopped at exec
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    long entered = 0;
    int deliver = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, deliver) != 0) break;
        deliver = 0;
        if (::waitpid(pid, &status, 0) != pid) return -1;
        if (WIFEXITED(status) || WIFSIGNALED(status)) return entered;
        if (!WIFSTOPPED(status)) continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            deliver = WSTOPSIG(status);  // a signal of its own: pass it on
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) continue;
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY || !changesFiles(info.entry.nr)) continue;
        if (killHere(pid, ++entered, info)) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
            }
            return entered;
        }
    }
    while (::waitpid(pid, &status, 0) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
    }
    return entered;
}

// Kills at the entry of the `killAt`-th file-changing call (never when 0).
long runKilledAtCall(const Installation& installation, long killAt, const std::vector<std::string>& arguments = {}) {
    return runKilledWhen(
        installation, [killAt](pid_t, long entered, const __ptrace_syscall_info&) { return entered == killAt; },
        arguments);
}

// The path a traced unlink or unlinkat names, read from its memory.
std::string unlinkedPath(pid_t pid, const __ptrace_syscall_info& info) {
    std::uint64_t address = 0;
    if (info.entry.nr == SYS_unlink) address = info.entry.args[0];
    else if (info.entry.nr == SYS_unlinkat) address = info.entry.args[1];
    else return {};
    char path[4096] = {};
    const iovec local{path, sizeof path - 1};
    const iovec remote{reinterpret_cast<void*>(address), sizeof path - 1};
    // A path near the end of a mapping reads short: enough for its name.
    if (::process_vm_readv(pid, &local, 1, &remote, 1, 0) <= 0) return {};
    return path;
}

// Kills the run as it removes its placement journal: its group is done
// (copies named, entries written, inbound and TIC files deleted), only the
// journal is left. False when the run removed no journal.
bool runKilledAtJournalRemoval(const Installation& installation) {
    bool killed = false;
    runKilledWhen(installation, [&](pid_t pid, long, const __ptrace_syscall_info& info) {
        killed = unlinkedPath(pid, info).find(".%korveld-journal-") != std::string::npos;
        return killed;
    });
    return killed;
}

// Kills the run through strace's fault injection: SIGKILL on entering its
// `when`-th call of unlink or unlinkat (strace counts each of the two on its
// own; a run removes files with one of them), its processes followed. The
// run takes its group's inbound file, then its TIC file, then its journal
// away: with one file in the group the third is the journal's removal.
// Returns strace's log of those calls; nothing when strace may not trace
// here.
std::optional<std::string> runKilledByStraceAtRemoval(const Installation& installation, int when) {
    const fs::path log = installation.root().parent_path() / "strace.log";
    const RunResult result = installation.wait(
        installation.start({}, {}, {},
                           {installed("strace"), "-f", "-qq", "-o", log.string(), "-e", "trace=unlink,unlinkat", "-e",
                            "inject=unlink,unlinkat:signal=SIGKILL:when=" + std::to_string(when)}));
    if (result.status != 128 + SIGKILL && result.err.find("ptrace") != std::string::npos) return std::nullopt;
    EXPECT_EQ(result.status, 128 + SIGKILL) << "not killed:\n" << result.err;
    return readBytes(log);
}

enum class Killer { Tracer, Strace };

struct JournalKillCase {
    const char* name;
    Killer killer;
    bool runInBetween;  // a run with no TIC files between the kill and the new files
};

// strace kills the run at the removal of its journal and a run with no TIC
// files follows; the same kill by this harness's own tracer, also with the
// new files right after the kill.
const JournalKillCase kJournalKillCases[] = {
    {"StraceThenARunWithoutTicFiles", Killer::Strace, true},
    {"TracerThenARunWithoutTicFiles", Killer::Tracer, true},
    {"TracerThenTheNewFiles", Killer::Tracer, false},
};

void PrintTo(const JournalKillCase& killCase, std::ostream* out) { *out << killCase.name; }

class JournalRemovalKillTest : public ::testing::TestWithParam<JournalKillCase> {};

// Killed as it removed its journal; then a run with no TIC files (the
// journal stayed); then new files under names used before: a new T1.TIC
// naming G.DAT, and F.DAT sent again (version 2) with T2.TIC. Recovery must
// not go by name: that would delete the new T1.TIC (G.DAT never placed) and
// version 2 of F.DAT, its only copy.
TEST_P(JournalRemovalKillTest, NewFilesUnderNamesUsedBeforeAreNeverTakenForTheRecordedOnes) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    const JournalKillCase& c = GetParam();
    if (c.killer == Killer::Strace && installed("strace").empty()) GTEST_SKIP() << "strace is not installed";
    ScratchDir scratch;
    Options options;
    options.renameDuplicate = true;
    const Installation installation(scratch / "BBS", options);
    const Received first{"T1.TIC", "F.DAT", contentsFor(41, 5000)};
    installation.receive(first);
    if (c.killer == Killer::Strace) {
        const std::optional<std::string> log = runKilledByStraceAtRemoval(installation, 3);
        if (!log) GTEST_SKIP() << "strace may not trace here (ptrace is not permitted)";
        // The call it was killed on, never finished, is the journal's removal.
        const std::size_t killed = log->find("+++ killed by SIGKILL +++");
        ASSERT_NE(killed, std::string::npos) << *log;
        const std::size_t call = log->rfind("unlink", killed);
        ASSERT_NE(call, std::string::npos) << *log;
        const std::string lastCall = log->substr(call, log->find('\n', call) - call);
        EXPECT_NE(lastCall.find(".%korveld-journal-"), std::string::npos) << "not the journal's removal:\n" << *log;
        EXPECT_TRUE(lastCall.ends_with("= ?")) << *log;
    } else if (!runKilledAtJournalRemoval(installation)) {
        GTEST_SKIP() << "ptrace is not permitted here";
    }
    // Killed as it removed the journal: the group is done, the journal left.
    const std::vector<std::string> left = namesIn(installation.ticDir());
    ASSERT_EQ(left.size(), 1u);
    ASSERT_TRUE(left.front().starts_with(".%korveld-journal-")) << left.front();
    ASSERT_FALSE(fs::exists(installation.inboundDir() / "F.DAT"));
    if (c.runInBetween) {
        ASSERT_EQ(installation.run().status, 0);
    }

    const Received newTic{"T1.TIC", "G.DAT", contentsFor(42, 7000)};
    const Received again{"T2.TIC", "F.DAT", contentsFor(43, 6000)};  // version 2
    installation.receive(newTic);
    installation.receive(again);
    const RunResult result = installation.run();
    ASSERT_EQ(result.status, 0) << result.err;
    // (Compared as a whole: the bytes themselves would say nothing.)
    EXPECT_TRUE(readBytes(installation.filesDir() / "G.DAT") == newTic.bytes)
        << "G.DAT not placed: the new T1.TIC was deleted";
    EXPECT_TRUE(readBytes(installation.filesDir() / "F.DAT") == first.bytes);
    EXPECT_TRUE(readBytes(installation.inboundDir() / "F.DAT") == again.bytes) << "version 2 of F.DAT was deleted";
    EXPECT_TRUE(fs::exists(installation.ticDir() / "T2.EXT"));
    const ListContents list = readList(readBytes(installation.listPath()));
    EXPECT_EQ(list.entries, (std::map<std::string, int>{{"F.DAT", 1}, {"G.DAT", 1}}));
    EXPECT_EQ(namesIn(installation.ticDir()), std::vector<std::string>{"T2.EXT"});
}

INSTANTIATE_TEST_SUITE_P(Killers, JournalRemovalKillTest, ::testing::ValuesIn(kJournalKillCases),
                         [](const ::testing::TestParamInfo<JournalKillCase>& killInfo) { return killInfo.param.name; });

// Three files: one of several copy blocks, an empty one, a small one.
std::vector<Received> fewFiles() {
    return {
        {"A0000001.TIC", "ALPHA.BIN", contentsFor(1, 40000)},
        {"A0000002.TIC", "BRAVO.BIN", ""},
        {"A0000003.TIC", "CHARLIE.BIN", contentsFor(3, 100)},
    };
}

class SystemCallKillTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(SystemCallKillTest, KillBeforeAnyChangeLosesNothing) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    const std::vector<Received> files = fewFiles();
    const auto layOut = [&](const fs::path& root) {
        fs::remove_all(root);
        Installation installation(root, optionsFor(GetParam()));
        for (const Received& received : files) installation.receive(received);
        return installation;
    };
    const long calls = runKilledAtCall(layOut(scratch / "COUNT"), 0);
    if (calls < 0) GTEST_SKIP() << "ptrace is not permitted here";
    ASSERT_GT(calls, 10);

    std::mt19937_64 random(seedFor(7));
    long recoveriesKilled = 0;
    for (long killAt = 1; killAt <= calls; ++killAt) {
        const Installation installation = layOut(scratch / "RUN");
        runKilledAtCall(installation, killAt);
        ASSERT_EQ(checkNothingLost(installation, files), "") << "killed at file-changing call " << killAt;
        // The run that picks up after the kill is killed too, somewhere.
        const long recoveryCalls = runKilledAtCall(installation, static_cast<long>(random() % 40) + 1);
        if (recoveryCalls > 0) ++recoveriesKilled;
        ASSERT_EQ(checkNothingLost(installation, files), "") << "killed at " << killAt << " and in the next run";
        const RunResult clean = installation.run();
        ASSERT_EQ(clean.status, 0) << clean.err;
        ASSERT_EQ(checkAllPlaced(installation, files), "") << "killed at file-changing call " << killAt;
    }
    std::printf("kill points: %ld file-changing system calls, each killed, then the next run killed again\n",
                calls);
    RecordProperty("killPoints", static_cast<int>(calls));
}

INSTANTIATE_TEST_SUITE_P(Options, SystemCallKillTest, ::testing::ValuesIn(kCrashCases), caseName);

// The same kill at every file-changing call with korveld.toml's areas: the
// files in two areas, each directory a tmpfs of its own where this process
// may mount (else two directories of one file system). A group then holds
// copies on two disks and names in two directories.
TEST(AreasSystemCallKillTest, KillBeforeAnyChangeLosesNothingInEitherArea) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    std::vector<Received> files = fewFiles();
    files.push_back({"A0000004.TIC", "DELTA.BIN", contentsFor(4, 70000)});
    for (std::size_t i = 0; i < files.size(); ++i) files[i].area = i % 2 == 0 ? "ONE" : "TWO";
    const fs::path root = scratch / "RUN";
    std::vector<fs::path> mounted;
    struct Unmount {
        std::vector<fs::path>& points;
        ~Unmount() {
            for (const fs::path& point : points) ::umount2(point.c_str(), MNT_DETACH);
        }
    } unmount{mounted};
    const auto layOut = [&] {
        // The area directories stay (they may be mount points); all else goes.
        for (const char* directory : {"TIC", "INBOUND", "FILES", "TEMP", "AREA1", "AREA2"}) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(root / directory, ec)) fs::remove_all(entry.path());
        }
        fs::remove(root / "NEWFILES.TXT");
        Installation installation(root, Options{});
        installation.giveArea("ONE", "AREA1");
        installation.giveArea("TWO", "AREA2");
        for (const Received& received : files) installation.receive(received);
        return installation;
    };
    {
        Installation first(root, Options{});
        first.giveArea("ONE", "AREA1");
        first.giveArea("TWO", "AREA2");
        for (const char* area : {"AREA1", "AREA2"})
            if (::mount("korveld-area", (root / area).c_str(), "tmpfs", 0, "size=16m") == 0)
                mounted.push_back(root / area);
    }
    const long calls = runKilledAtCall(layOut(), 0);
    if (calls < 0) GTEST_SKIP() << "ptrace is not permitted here";
    ASSERT_GT(calls, 10);
    std::mt19937_64 random(seedFor(11));
    for (long killAt = 1; killAt <= calls; ++killAt) {
        const Installation installation = layOut();
        runKilledAtCall(installation, killAt);
        ASSERT_EQ(checkNothingLost(installation, files), "") << "killed at file-changing call " << killAt;
        runKilledAtCall(installation, static_cast<long>(random() % 40) + 1);
        ASSERT_EQ(checkNothingLost(installation, files), "") << "killed at " << killAt << " and in the next run";
        const RunResult clean = installation.run();
        ASSERT_EQ(clean.status, 0) << clean.err;
        ASSERT_EQ(checkAllPlaced(installation, files), "") << "killed at file-changing call " << killAt;
    }
    std::printf("kill points: %ld file-changing system calls over two areas%s\n", calls,
                mounted.size() == 2 ? " on two file systems" : " of one file system");
    RecordProperty("killPoints", static_cast<int>(calls));
}

// ---- Kills during checked copies (/CHECKCRC) ------------------------------

// The CRCs below are those of patternBytes (support/pattern.h).

TEST(CheckedCopyKillTest, KillDuringACheckedCopyLeavesNothingPartialAndListsNothingBad) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    // Two files of several copy blocks, checked block by block: ALPHA as
    // stated (CRC AE4DE8CF), BRAVO with one byte changed on the way (its
    // CRC is 9FBA1BEB, its TIC file states the whole one's); and a small one
    // (zlib.crc32(b"hello world\n") is AF083B2D).
    const std::string whole = patternBytes(700000);
    std::string damaged = whole;
    damaged[350000] ^= 0x10;
    const std::vector<Received> good = {
        {"A0000001.TIC", "ALPHA.BIN", whole},
        {"A0000003.TIC", "CHARLIE.BIN", "hello world\n"},
    };
    const Received bad{"A0000002.TIC", "BRAVO.BIN", damaged};
    const auto ticText = [](const Received& r, const char* size, const char* crc) {
        return ticFor(r) + "Size " + size + "\r\nCrc " + crc + "\r\n";
    };
    ScratchDir scratch;
    const auto layOut = [&](const fs::path& root) {
        fs::remove_all(root);
        Installation installation(root, Options{});
        installation.writeFile(installation.ticDir() / good[0].tic, ticText(good[0], "700000", "AE4DE8CF"));
        installation.writeFile(installation.inboundDir() / good[0].file, good[0].bytes);
        installation.writeFile(installation.ticDir() / bad.tic, ticText(bad, "700000", "AE4DE8CF"));
        installation.writeFile(installation.inboundDir() / bad.file, bad.bytes);
        installation.writeFile(installation.ticDir() / good[1].tic, ticText(good[1], "12", "AF083B2D"));
        installation.writeFile(installation.inboundDir() / good[1].file, good[1].bytes);
        return installation;
    };
    // The damaged file is never in the destination (checkNothingLost knows
    // only the good ones), never listed, and its inbound and TIC files stay.
    const auto badFileKept = [&](const Installation& installation) -> std::string {
        if (readList(readBytes(installation.listPath())).entries.contains(bad.file)) return "damaged file listed";
        if (readBytes(installation.inboundDir() / bad.file) != bad.bytes) return "damaged inbound file gone";
        const bool tic = fs::exists(installation.ticDir() / bad.tic);
        const bool renamed = fs::exists(installation.ticDir() / "A0000002.BAD");
        if (tic == renamed) return "damaged file's TIC file: neither .TIC nor .BAD, or both";
        return {};
    };
    const std::vector<std::string> check = {"/CHECKCRC"};
    const long calls = runKilledAtCall(layOut(scratch / "COUNT"), 0, check);
    if (calls < 0) GTEST_SKIP() << "ptrace is not permitted here";
    ASSERT_GT(calls, 10);
    for (long killAt = 1; killAt <= calls; ++killAt) {
        const Installation installation = layOut(scratch / "RUN");
        runKilledAtCall(installation, killAt, check);
        ASSERT_EQ(checkNothingLost(installation, good), "") << "killed at file-changing call " << killAt;
        ASSERT_EQ(badFileKept(installation), "") << "killed at file-changing call " << killAt;
        const RunResult clean = installation.run(check);
        ASSERT_EQ(clean.status, 0) << clean.err;
        ASSERT_EQ(checkNothingLost(installation, good), "") << "after the run that followed kill " << killAt;
        ASSERT_EQ(badFileKept(installation), "") << "after the run that followed kill " << killAt;
        // Everything good placed and listed once; of the damaged file only
        // its inbound file and the TIC file as .BAD are left.
        ASSERT_EQ(namesIn(installation.filesDir()), (std::vector<std::string>{"ALPHA.BIN", "CHARLIE.BIN"}));
        for (const Received& r : good) ASSERT_EQ(readBytes(installation.filesDir() / r.file), r.bytes);
        const ListContents list = readList(readBytes(installation.listPath()));
        ASSERT_EQ(list.entries, (std::map<std::string, int>{{"ALPHA.BIN", 1}, {"CHARLIE.BIN", 1}}));
        ASSERT_EQ(namesIn(installation.ticDir()), std::vector<std::string>{"A0000002.BAD"});
        ASSERT_EQ(namesIn(installation.inboundDir()), std::vector<std::string>{"BRAVO.BIN"});
    }
    std::printf("kill points: %ld file-changing system calls of a checked run, each killed\n", calls);
}

// ---- Kills during a replacement and a listing write ------------------------

// An area with replace = "same-name" and FILES.BBS (a sysop's header line
// in it): NODELIST.015 replaces NODELIST.001 and NODELIST.008 by its
// Replaces line, and INFO.ZIP replaces the INFO.ZIP there by its name.
class Replacement {
public:
    const std::string header = "; Nodelists of zone 2\r\n";
    const std::string oldListing = header + "NODELIST.001 Old list\r\n            +its second line\r\n" +
                                   "NODELIST.008 Newer list\r\nINFO.ZIP     Old info\r\n";
    const Received list015{"NODE0015.TIC", "NODELIST.015", contentsFor(15, 40000), "NODELIST"};
    const Received info{"INFO0002.TIC", "INFO.ZIP", contentsFor(2, 3000), "NODELIST"};
    std::string finalListing;  // FILES.BBS after a run that was not killed

    Installation layOut(const fs::path& root) const {
        fs::remove_all(root);
        Installation installation(root, Options{});
        installation.giveArea("NODELIST", "NODELIST", "replace = \"same-name\"\nlisting = \"files.bbs\"\n");
        const fs::path area = root / "NODELIST";
        installation.writeFile(area / "NODELIST.001", "the oldest list");
        installation.writeFile(area / "NODELIST.008", "an older list");
        installation.writeFile(area / "INFO.ZIP", "old info");
        installation.writeFile(area / "FILES.BBS", oldListing);
        installation.writeFile(installation.inboundDir() / list015.file, list015.bytes);
        installation.writeFile(installation.ticDir() / list015.tic, ticFor(list015) + "Replaces NODELIST.0*\r\n");
        installation.receive(info);
        return installation;
    }

    // The lines of a new file's entry in the final listing.
    std::string newEntry(const std::string& name) const {
        const std::size_t at = finalListing.find("\r\n" + name + " ");
        if (at == std::string::npos) return "(" + name + " not in the final listing)";
        std::size_t end = at + 2;
        do end = finalListing.find("\r\n", end) + 2;
        while (end < finalListing.size() && finalListing[end] == ' ');
        return finalListing.substr(at + 2, end - at - 2);
    }

    // What must hold right after any kill: FILES.BBS a whole listing that
    // whole steps give (the old one; the new one; or, where the two files
    // were placed by two runs, the one with either new file alone), INFO.ZIP
    // the old file or the new one, a new file's lines only once it is under
    // its name, and an old list gone only once the new one is placed, listed
    // and in FILES.BBS. Empty, or the first fault.
    std::string whole(const Installation& installation) const {
        const fs::path area = installation.root() / "NODELIST";
        const std::string listing = readBytes(area / "FILES.BBS");
        const std::string oldLists = oldListing.substr(0, oldListing.find("INFO.ZIP     Old info"));
        const std::string infoAlone = oldLists + newEntry(info.file);
        const std::string listAlone = header + "INFO.ZIP     Old info\r\n" + newEntry(list015.file);
        if (listing != oldListing && listing != finalListing && listing != infoAlone && listing != listAlone)
            return "FILES.BBS is no listing whole steps give:\n" + listing;
        const std::string infoBytes = readBytes(area / "INFO.ZIP");
        if (infoBytes != "old info" && infoBytes != info.bytes) return "INFO.ZIP is neither file";
        if ((listing == finalListing || listing == infoAlone) && infoBytes != info.bytes)
            return "FILES.BBS lists the new INFO.ZIP, the old one is there";
        // A listing takes its names with the copies, before their entries
        // go into the new-files list.
        const bool listNamed = readBytes(area / list015.file) == list015.bytes;
        if ((listing == finalListing || listing == listAlone) && !listNamed)
            return "FILES.BBS lists NODELIST.015, it is not under its name";
        const bool oldGone = !fs::exists(area / "NODELIST.001") || !fs::exists(area / "NODELIST.008");
        if (!oldGone) return {};
        if (!listNamed || !readList(readBytes(installation.listPath())).entries.contains(list015.file))
            return "an old list gone, the new one not placed and listed";
        if (listing != finalListing && listing != listAlone) return "an old list gone, the listing not written";
        return {};
    }

    // What a run that is not killed leaves: the old files gone, the new ones
    // placed, each listed once in the new-files list and in FILES.BBS, the
    // header kept, the TIC directory empty.
    std::string finished(const Installation& installation, const RunResult& clean) const {
        const fs::path area = installation.root() / "NODELIST";
        if (clean.status != 0) return "the run failed: " + clean.err;
        const std::vector<std::string> names = namesIn(area);
        if (names != std::vector<std::string>{"FILES.BBS", "INFO.ZIP", "NODELIST.015"}) {
            std::string text = "the area holds other files than the new ones:";
            for (const std::string& name : names) text += " " + name;
            return text + "\n" + clean.err;
        }
        if (readBytes(area / "INFO.ZIP") != info.bytes) return "INFO.ZIP is not the new file";
        if (readBytes(area / list015.file) != list015.bytes) return "NODELIST.015 is not the new file";
        if (readBytes(area / "FILES.BBS") != finalListing) return "FILES.BBS is not the new listing";
        if (readList(readBytes(installation.listPath())).entries !=
            std::map<std::string, int>{{"INFO.ZIP", 1}, {"NODELIST.015", 1}})
            return "the new-files list does not hold each new file once";
        if (!namesIn(installation.ticDir()).empty()) return "the TIC directory is not empty";
        return {};
    }

    // True when a killed run left a group's journal: the next run has a
    // replacement to finish.
    static bool journalLeft(const Installation& installation) {
        for (const std::string& name : namesIn(installation.ticDir()))
            if (name.starts_with(".%korveld-echojournal-")) return true;
        return false;
    }
};

// Killed at every file-changing call; the run after it finishes the work.
TEST(EchoSystemCallKillTest, AReplacementAndItsListingAreWholeAtEveryCall) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Replacement replacement;
    const long calls = runKilledAtCall(replacement.layOut(scratch / "COUNT"), 0);
    if (calls < 0) GTEST_SKIP() << "ptrace is not permitted here";
    ASSERT_GT(calls, 10);
    const fs::path done = scratch / "COUNT" / "NODELIST";
    replacement.finalListing = readBytes(done / "FILES.BBS");
    ASSERT_TRUE(replacement.finalListing.starts_with(replacement.header)) << replacement.finalListing;
    ASSERT_EQ(namesIn(done), (std::vector<std::string>{"FILES.BBS", "INFO.ZIP", "NODELIST.015"}));
    for (long killAt = 1; killAt <= calls; ++killAt) {
        const Installation installation = replacement.layOut(scratch / "RUN");
        runKilledAtCall(installation, killAt);
        const std::string at = "killed at file-changing call " + std::to_string(killAt);
        ASSERT_EQ(replacement.whole(installation), "") << at;
        ASSERT_EQ(replacement.finished(installation, installation.run()), "") << at;
    }
    std::printf("kill points: %ld file-changing system calls of a replacement with its listing, each killed\n", calls);
}

// Killed where the run leaves a journal with the replacement to finish;
// then the run that finishes it killed at every file-changing call of its
// own; then a run that is not killed. After each kill the files and the
// listing are whole, and the last run finishes the work, leaving nothing
// of the killed runs behind (a listing one of them was writing).
TEST(EchoSystemCallKillTest, ARecoveryKilledAtEveryCallFinishesTheReplacement) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Replacement replacement;
    const long calls = runKilledAtCall(replacement.layOut(scratch / "COUNT"), 0);
    if (calls < 0) GTEST_SKIP() << "ptrace is not permitted here";
    replacement.finalListing = readBytes(scratch / "COUNT" / "NODELIST" / "FILES.BBS");
    long recoveries = 0, recoveryKills = 0, journals = 0;
    for (long killAt = 1; killAt <= calls; ++killAt) {
        const auto killedOnce = [&] {
            const Installation installation = replacement.layOut(scratch / "RUN");
            runKilledAtCall(installation, killAt);
            return installation;
        };
        const std::string at = "killed at file-changing call " + std::to_string(killAt);
        long recoveryCalls = 0;
        {
            const Installation installation = killedOnce();
            if (!Replacement::journalLeft(installation)) continue;
            // The sanitizer build (three times as slow) takes every third.
            if (sanitizedBuild() && journals++ % 3 != 0) continue;
            recoveryCalls = runKilledAtCall(installation, 0);
            ASSERT_GT(recoveryCalls, 0) << at;
            ASSERT_EQ(replacement.finished(installation, installation.run()), "") << at << ", then recovered";
        }
        ++recoveries;
        for (long recoveryKillAt = 1; recoveryKillAt <= recoveryCalls; ++recoveryKillAt) {
            const Installation installation = killedOnce();
            ASSERT_TRUE(Replacement::journalLeft(installation)) << at << ": the kill left another disk";
            runKilledAtCall(installation, recoveryKillAt);
            ++recoveryKills;
            const std::string both = at + ", its recovery at call " + std::to_string(recoveryKillAt);
            ASSERT_EQ(replacement.whole(installation), "") << both;
            ASSERT_EQ(replacement.finished(installation, installation.run()), "") << both;
        }
    }
    ASSERT_GT(recoveries, 0) << "no kill left a journal";
    std::printf("%ld kill points left a replacement to finish; its recovery killed at each of its calls: %ld kills\n",
                recoveries, recoveryKills);
    RecordProperty("recoveryKills", static_cast<int>(recoveryKills));
}

}  // namespace
}  // namespace korveld::test
