// The host refuses a step of the placement (strace's fault injection): a
// deletion, the commit of the destination directory. The run says so on
// standard error and in its exit code, keeps the placement journal until
// what it records is on stable storage, and the next run finishes it. A
// duplicate's TIC file goes before its inbound file: a kill in between
// leaves an inbound file nothing names, never a TIC file without its file.
#include <gtest/gtest.h>

#include <csignal>

#include "reliability/harness.h"
#include "support/archives.h"
#include "support/scratch_dir.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

constexpr int kExitHostFailure = 5;

bool journalIn(const Installation& installation) {
    for (const std::string& name : namesIn(installation.ticDir()))
        if (name.starts_with(".%korveld-journal-") || name.starts_with(".%korveld-echojournal-")) return true;
    return false;
}

// Runs ticproc under strace with `inject` (strace's -e options).
RunResult runInjected(const Installation& installation, const std::vector<std::string>& inject) {
    std::vector<std::string> launcher{installed("strace"), "-f", "-qq", "-o", "/dev/null"};
    launcher.insert(launcher.end(), inject.begin(), inject.end());
    return installation.wait(installation.start({}, {"ASAN_OPTIONS=detect_leaks=0"}, {}, launcher));
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> inject;
    const char* told;   // what standard error says
    bool listedAtOnce;  // the entry is in the list after the refused run
    bool inboundKept;   // the inbound file is still there after it
};

// The run deletes the group's inbound file, then its TIC file (each by
// unlinkat); it commits the journal, the TIC directory, then the
// destination directory (each by fsync; the list is there already).
const RefusedCase kRefusedCases[] = {
    {"DeletionOfTheInboundFile",
     {"-e", "trace=unlinkat", "-e", "inject=unlinkat:error=EIO:when=1"},
     "cannot delete the inbound file",
     true,
     true},
    {"CommitOfTheDestinationDirectory",
     {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=3"},
     "cannot commit to disk the destination directory",
     false,
     true},
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedStepTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedStepTest, IsToldKeepsTheJournalAndTheNextRunFinishes) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    if (installed("strace").empty()) GTEST_SKIP() << "strace is not installed";
    const RefusedCase& c = GetParam();
    ScratchDir scratch;
    const Installation installation(scratch / "BBS", Options{});
    installation.writeFile(installation.listPath(), "");
    const Received file{"A0000001.TIC", "ONE.BIN", contentsFor(5, 3000)};
    installation.receive(file);

    const RunResult refused = runInjected(installation, c.inject);
    if (refused.err.find("ptrace") != std::string::npos) GTEST_SKIP() << "strace may not trace here";
    EXPECT_EQ(refused.status, kExitHostFailure) << refused.err;
    EXPECT_NE(refused.err.find(c.told), std::string::npos) << refused.err;
    EXPECT_TRUE(journalIn(installation)) << "the journal went before what it records was done";
    EXPECT_EQ(fs::exists(installation.inboundDir() / file.file), c.inboundKept);
    EXPECT_EQ(readList(readBytes(installation.listPath())).entries.count(file.file), c.listedAtOnce ? 1u : 0u);

    const RunResult next = installation.run();
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(checkAllPlaced(installation, {file}), "");
    EXPECT_FALSE(journalIn(installation));
}

INSTANTIATE_TEST_SUITE_P(Steps, RefusedStepTest, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& step) { return step.param.name; });

// The host refuses the removal of a file a placed file replaces (the run's
// first unlinkat: the copy is unnamed, and the inbound and TIC files go
// after it): told as a refusal, never as a file gone already; the journal
// stays, and the next run removes it.
TEST(RefusedStepTest, TheRemovalOfAReplacedFileIsToldAndTheNextRunFinishes) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    if (installed("strace").empty()) GTEST_SKIP() << "strace is not installed";
    ScratchDir scratch;
    Installation installation(scratch / "BBS", Options{});
    installation.giveArea("NODELIST", "NODELIST", "replace = \"honor\"\n");
    const fs::path area = installation.root() / "NODELIST";
    installation.writeFile(area / "NODELIST.001", "last week's list");
    const Received file{"NODE0008.TIC", "NODELIST.008", contentsFor(8, 3000), "NODELIST"};
    installation.writeFile(installation.inboundDir() / file.file, file.bytes);
    installation.writeFile(installation.ticDir() / file.tic, ticFor(file) + "Replaces NODELIST.001\r\n");

    const RunResult refused =
        runInjected(installation, {"-e", "trace=unlinkat", "-e", "inject=unlinkat:error=EIO:when=1"});
    if (refused.err.find("ptrace") != std::string::npos) GTEST_SKIP() << "strace may not trace here";
    EXPECT_EQ(refused.status, kExitHostFailure) << refused.err;
    EXPECT_NE(refused.err.find("cannot delete the replaced file"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("it is gone or another file now"), std::string::npos) << refused.err;
    EXPECT_TRUE(journalIn(installation)) << "the journal went before the replaced file";
    EXPECT_EQ(readBytes(area / file.file), file.bytes);
    EXPECT_TRUE(fs::exists(area / "NODELIST.001"));

    const RunResult next = installation.run();
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.err.find("Replaced K:\\NODELIST\\NODELIST.001: removed"), std::string::npos) << next.err;
    EXPECT_EQ(namesIn(area), std::vector<std::string>{"NODELIST.008"});
    EXPECT_EQ(readList(readBytes(installation.listPath())).entries, (std::map<std::string, int>{{file.file, 1}}));
    EXPECT_EQ(namesIn(installation.ticDir()), std::vector<std::string>{});
    EXPECT_EQ(namesIn(installation.inboundDir()), std::vector<std::string>{});
}

// Killed between a duplicate's two deletions (duplicates deleted, not
// renamed): the TIC file is gone, the inbound file may stay. Deleted in the
// other order, the TIC file stayed without its file, and the next run took
// it for a file that never came.
TEST(DuplicateOrderTest, ADuplicatesTicFileGoesBeforeItsInboundFile) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    if (installed("strace").empty()) GTEST_SKIP() << "strace is not installed";
    ScratchDir scratch;
    Options options;
    options.renameMissing = true;
    const Installation installation(scratch / "BBS", options);
    const Received again{"A0000001.TIC", "TWICE.BIN", contentsFor(6, 2000)};
    installation.writeFile(installation.filesDir() / again.file, "the first version");
    installation.receive(again);

    const RunResult killed =
        runInjected(installation, {"-e", "trace=unlinkat", "-e", "inject=unlinkat:signal=SIGKILL:when=2"});
    if (killed.err.find("ptrace") != std::string::npos) GTEST_SKIP() << "strace may not trace here";
    ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    EXPECT_FALSE(fs::exists(installation.ticDir() / again.tic)) << "the TIC file stayed, its file gone";
    const RunResult next = installation.run();
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_FALSE(fs::exists(installation.ticDir() / "A0000001.FIL")) << "the duplicate was taken for a missing file";
    EXPECT_EQ(readBytes(installation.filesDir() / again.file), "the first version");
}

}  // namespace
}  // namespace korveld::test
