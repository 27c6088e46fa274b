// File placement on real directories: copy sizes, time stamps, duplicates,
// missing files, the deletion flags, one file under two spellings, and the
// temporary files of copies.
#include "processor/placement.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "processor/destination.h"
#include "dos/host.h"
#include "processor/host_files.h"
#include "processor/run_state.h"
#include "processor_fixture.h"
#include "support/pattern.h"
#include "support/search_order.h"

namespace korveld::test {
namespace {

// A copy from start to its real name, as a group settles it: written,
// committed, named.
processor::CopyResult copyAndName(processor::Copier& copier, const char* source, const char* destination) {
    processor::PendingCopy copy;
    const processor::CopyResult started = copier.start(source, destination, copy);
    if (!started.copied()) return started;
    if (dos::commit(copy.handle) != 0) {
        const int reason = errno;
        processor::abandonCopy(copy);
        return {processor::CopyOutcome::ShortWrite, processor::CopySide::Copy, reason};
    }
    return processor::finishCopy(copy);
}

class PlacementTest : public ProcessorTest {
protected:
    void SetUp() override { ProcessorTest::SetUp(); }
    // A copy to its name by a copier of the run's variant.
    processor::CopyResult copyAndName(const char* source, const char* destination) {
        processor::Copier copier(variant().unnamedCopies);
        return korveld::test::copyAndName(copier, source, destination);
    }
};

// The copy tests run both ways: unnamed files, and temporary names (file
// systems without unnamed files).
class CopyWayTest : public PlacementTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        PlacementTest::SetUp();
        variant().unnamedCopies = GetParam();
    }
};
INSTANTIATE_TEST_SUITE_P(BothWays, CopyWayTest, ::testing::Values(true, false),
                         [](const auto& caseInfo) { return caseInfo.param ? "Unnamed" : "TemporaryName"; });

TEST_P(CopyWayTest, CopiesEverySizeWholeAndKeepsTheTimeStamp) {
    for (const std::size_t size : {40000u, 32768u, 16384u, 16383u, 1u, 0u}) {
        SCOPED_TRACE(size);
        const std::string name = std::string("F").append(std::to_string(size)).append(".BIN");
        const std::string bytes = patternBytes(size);
        writeInbound(name, bytes);
        const auto source = scratch() / "INBOUND" / name;
        const auto stamp = std::filesystem::file_time_type(std::chrono::seconds(800000000));
        std::filesystem::last_write_time(source, stamp);
        const dos::Host freshHost;  // nothing known yet of what the test wrote
        const std::string from = "C:\\INBOUND\\" + name;
        const std::string to = "C:\\FILES\\" + name;
        ASSERT_EQ(copyAndName(from.c_str(), to.c_str()).outcome, processor::CopyOutcome::Copied);
        EXPECT_EQ(placedBytes(name), bytes);
        EXPECT_EQ(std::filesystem::last_write_time(scratch() / "FILES" / name), stamp);
    }
    // Nothing but the copies is left in the destination.
    EXPECT_EQ(namesIn("FILES").size(), 6u);
}

TEST_P(CopyWayTest, ResultCodes) {
    writeInbound("A.ZIP", "new");
    scratch().write("FILES/A.ZIP", "old");
    scratch().write("FILES/same.zip", "one file");
    const dos::Host freshHost;  // nothing known yet of what the test wrote
    using processor::CopyOutcome;
    using processor::CopySide;
    EXPECT_EQ(copyAndName("C:\\INBOUND\\A.ZIP", "C:\\FILES\\A.ZIP").outcome, CopyOutcome::Duplicate);
    EXPECT_EQ(scratch().read("FILES/A.ZIP"), "old");
    // A duplicate in another letter case is a duplicate too.
    EXPECT_EQ(copyAndName("C:\\INBOUND\\A.ZIP", "C:\\FILES\\a.zip").outcome, CopyOutcome::Duplicate);
    // A failure says which file the host refused, and why.
    const processor::CopyResult unread = copyAndName("C:\\INBOUND\\NONE.ZIP", "C:\\FILES\\NONE.ZIP");
    EXPECT_EQ(unread.outcome, CopyOutcome::CannotCopy);
    EXPECT_EQ(unread.side, CopySide::Source);
    EXPECT_EQ(unread.reason, ENOENT);
    EXPECT_FALSE(placed("NONE.ZIP"));
    const processor::CopyResult unwritten = copyAndName("C:\\INBOUND\\A.ZIP", "C:\\NODIR\\A.ZIP");
    EXPECT_EQ(unwritten.outcome, CopyOutcome::CannotCopy);
    EXPECT_EQ(unwritten.side, CopySide::Copy);
    EXPECT_EQ(unwritten.reason, ENOENT);
    // One file under two spellings: never its own duplicate.
    EXPECT_EQ(copyAndName("C:\\FILES\\SAME.ZIP", "C:\\FILES\\SAME.ZIP").outcome, CopyOutcome::SameFile);
    EXPECT_EQ(copyAndName("C:\\FILES\\SAME.ZIP", "c:/files/./same.zip").outcome, CopyOutcome::SameFile);
    EXPECT_EQ(copyAndName("C:\\TIC\\..\\FILES\\same.zip", "C:\\FILES\\SAME.ZIP").outcome, CopyOutcome::SameFile);
    EXPECT_EQ(scratch().read("FILES/same.zip"), "one file");
}

TEST_P(CopyWayTest, FullDiskLeavesNoPartialFile) {
    // A file size limit makes every write past 20000 bytes fail as a full
    // disk would: the copy stops short and leaves nothing behind.
    writeInbound("BIG.BIN", patternBytes(40000));
    const dos::Host freshHost;  // nothing known yet of what the test wrote
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 20000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const processor::CopyResult result = copyAndName("C:\\INBOUND\\BIG.BIN", "C:\\FILES\\BIG.BIN");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result.outcome, processor::CopyOutcome::ShortWrite);
    EXPECT_EQ(result.side, processor::CopySide::Copy);
    EXPECT_EQ(result.reason, EFBIG);
    EXPECT_EQ(namesIn("FILES"), std::vector<std::string>{});
    EXPECT_TRUE(inboundThere("BIG.BIN"));
}

TEST_F(PlacementTest, LeftoversOfKilledRunsAreRemovedLiveCopiesKept) {
    const std::string leftover = std::string(processor::kPartialPrefix) + "999999-1";
    scratch().write("FILES/" + leftover, "half a file");
    const std::string live = "C:\\FILES\\" + std::string(processor::kPartialPrefix) + "1-1";
    const dos::Handle held = dos::createNew(live.c_str());
    ASSERT_NE(held, dos::kNoHandle);
    processor::holdPartial(held);
    scratch().write("FILES/KEEP.ZIP", "placed");
    const dos::Host freshHost;  // nothing known yet of what the test wrote
    processor::Destination("C:\\FILES\\").removeLeftoverCopies(dos::kNoHandle);
    EXPECT_FALSE(placed(leftover));
    EXPECT_TRUE(placed(std::string(processor::kPartialPrefix) + "1-1"));
    EXPECT_TRUE(placed("KEEP.ZIP"));
    dos::close(held);
}

// Outcomes of whole runs: what is left in each directory and in the list.
// The flags are the configuration's bytes: any byte but 0 is yes.
struct Outcome {
    const char* what;
    std::uint8_t renameTicWhenDuplicate;
    std::uint8_t deleteTic;
    std::uint8_t deleteInbound;
    bool duplicateThere;
    bool ticLeft;
    bool extLeft;
    bool inboundLeft;
    bool listed;
};

TEST_P(CopyWayTest, DuplicateAndDeletionOutcomes) {
    const Outcome cases[] = {
        {"placed, both deleted", 0, 1, 1, false, false, false, false, true},
        {"placed, both kept", 0, 0, 0, false, true, false, true, true},
        {"placed, TIC deleted only", 0, 1, 0, false, false, false, true, true},
        {"duplicate, rename to EXT", 1, 1, 1, true, false, true, true, false},
        {"duplicate, both deleted", 0, 1, 1, true, false, false, false, false},
        {"placed, both deleted by flag bytes of 2", 0, 2, 2, false, false, false, false, true},
        {"placed, inbound deleted only by a flag byte of 2", 0, 0, 2, false, true, false, false, true},
        {"duplicate, rename to EXT by a flag byte of 2", 2, 2, 2, true, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(scratch() / "TIC");
        std::filesystem::remove_all(scratch() / "INBOUND");
        std::filesystem::remove_all(scratch() / "FILES");
        std::filesystem::create_directories(scratch() / "FILES");
        std::filesystem::remove(scratch() / "NEWFILES.TXT");
        configuration().renameTicWhenDuplicate = c.renameTicWhenDuplicate;
        configuration().deleteTicAfterPlacing = c.deleteTic;
        configuration().deleteInboundAfterPlacing = c.deleteInbound;
        writeConfig();
        writeTic("TEST0001.TIC", crlfLines({"Area NODEDIFF", "File test.zip", "Desc A test"}));
        writeInbound("TEST.ZIP", "new bytes");
        if (c.duplicateThere) scratch().write("FILES/TEST.ZIP", "old bytes");
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(ticThere("TEST0001.TIC"), c.ticLeft);
        EXPECT_EQ(ticThere("TEST0001.EXT"), c.extLeft);
        EXPECT_EQ(inboundThere("TEST.ZIP"), c.inboundLeft);
        EXPECT_EQ(placedBytes("TEST.ZIP"), c.duplicateThere ? "old bytes" : "new bytes");
        EXPECT_EQ(list().find("TEST.ZIP") != std::string::npos, c.listed);
        EXPECT_EQ(namesIn("FILES"), std::vector<std::string>{"TEST.ZIP"});
    }
}

// A name that comes into the destination directory while the run works,
// after the run looked there: the copy never replaces it. Another file
// there makes the received file a duplicate (treated as the configuration
// says); the received file itself there (a link to it made meanwhile) is
// never its own duplicate: nothing is deleted, and the run says why.
TEST_P(CopyWayTest, ANameThatArrivesInTheDestinationMeanwhileIsNeverReplaced) {
    const struct {
        const char* what;
        bool itself;  // the name arrives as a link to the received file
        std::uint8_t renameTicWhenDuplicate;
        bool ticLeft, extLeft, inboundLeft;
    } cases[] = {
        {"another file, duplicates renamed", false, 1, false, true, true},
        {"another file, duplicates deleted", false, 0, false, false, false},
        {"the received file itself", true, 0, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* directory : {"TIC", "INBOUND", "FILES"}) {
            std::filesystem::remove_all(scratch() / directory);
            std::filesystem::create_directories(scratch() / directory);
        }
        std::filesystem::remove(scratch() / "NEWFILES.TXT");
        configuration().renameTicWhenDuplicate = c.renameTicWhenDuplicate;
        writeConfig();
        writeTic("A.TIC", crlfLines({"Area NODEDIFF", "File a.zip", "Desc First"}));
        writeTic("B.TIC", crlfLines({"Area NODEDIFF", "File b.zip", "Desc Second"}));
        writeInbound("A.ZIP", "a bytes");
        writeInbound("B.ZIP", "b bytes");
        ui::TestBackend* backend = nullptr;
        processor::RunHooks hooks;
        hooks.afterEachTic = [&] {
            backend->setInteractive(false);  // what the run says goes to standard error
            if (placed("B.ZIP")) return;
            if (c.itself)
                std::filesystem::create_hard_link(scratch() / "INBOUND/B.ZIP", scratch() / "FILES/B.ZIP");
            else
                scratch().write("FILES/B.ZIP", "other bytes");
        };
        testing::internal::CaptureStderr();
        // The received file under its destination name stays unplaced, and
        // the run ends as one whose files wait.
        ASSERT_EQ(run({}, &backend, hooks), c.itself ? processor::kExitHostFailure : processor::kExitNormal);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(placedBytes("A.ZIP"), "a bytes");
        EXPECT_EQ(placedBytes("B.ZIP"), c.itself ? "b bytes" : "other bytes");
        EXPECT_EQ(ticThere("B.TIC"), c.ticLeft);
        EXPECT_EQ(ticThere("B.EXT"), c.extLeft);
        EXPECT_EQ(inboundThere("B.ZIP"), c.inboundLeft);
        if (c.itself) {
            EXPECT_EQ(scratch().read("INBOUND/B.ZIP"), "b bytes");
        }
        const std::string entries = list();
        EXPECT_NE(entries.find("A.ZIP"), std::string::npos) << entries;
        EXPECT_EQ(entries.find("B.ZIP"), std::string::npos) << entries;
        EXPECT_EQ(namesIn("FILES"), (std::vector<std::string>{"A.ZIP", "B.ZIP"}));
        EXPECT_EQ(printed.find("that is the received file itself") != std::string::npos, c.itself) << printed;
    }
}

TEST_F(PlacementTest, KeptFilesMeetThemselvesAsDuplicatesNextRun) {
    configuration().deleteTicAfterPlacing = 0;
    configuration().deleteInboundAfterPlacing = 0;
    configuration().renameTicWhenDuplicate = 1;
    writeConfig();
    writeTic("TEST0001.TIC", crlfLines({"Area NODEDIFF", "File test.zip"}));
    writeInbound("TEST.ZIP", "bytes");
    ASSERT_EQ(run(), 0);
    const std::string first = list();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(list(), first);  // no second entry
    EXPECT_TRUE(ticThere("TEST0001.EXT"));
    EXPECT_TRUE(inboundThere("TEST.ZIP"));
}

TEST_F(PlacementTest, InboundIsDestinationSameFileNothingDeleted) {
    // The sysop pointed both directories at one folder: the file is its own
    // "duplicate", which must never delete it.
    config::setField(configuration().destinationDirectory, "c:\\inbound\\");
    writeConfig();
    writeTic("TEST0001.TIC", crlfLines({"Area NODEDIFF", "File test.zip"}));
    writeInbound("TEST.ZIP", "only copy");
    testing::internal::CaptureStderr();
    ASSERT_EQ(run(), processor::kExitHostFailure);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ticproc: cannot place into the destination directory c:\\inbound\\ (" +
                  (scratch() / "INBOUND").string() +
                  "): it is the inbound directory; its files wait for the next run\n");
    EXPECT_EQ(scratch().read("INBOUND/TEST.ZIP"), "only copy");
    EXPECT_TRUE(ticThere("TEST0001.TIC"));
    EXPECT_EQ(list(), "");
}

TEST_F(PlacementTest, ConfiguredPathsClimbNoHigherThanTheDriveRoot) {
    // C: is the scratch directory: C:\..\..\FILES\ is C:\FILES\ as on DOS,
    // never a FILES directory two levels above the drive.
    config::setField(configuration().ticDirectory, "C:\\TIC\\..\\..\\..\\TIC\\");
    config::setField(configuration().destinationDirectory, "C:\\..\\..\\FILES\\");
    config::setField(configuration().newFilesList, "C:\\..\\NEWFILES.TXT");
    writeConfig();
    writeTic("TEST0001.TIC", crlfLines({"Area NODEDIFF", "File test.zip"}));
    writeInbound("TEST.ZIP", "bytes");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(placedBytes("TEST.ZIP"), "bytes");
    EXPECT_NE(list().find("TEST.ZIP"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(scratch().path().parent_path().parent_path() / "FILES" / "TEST.ZIP"));
}

TEST_F(PlacementTest, MissingFileRenamesTicOnlyWhenConfigured) {
    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename);
        std::filesystem::remove_all(scratch() / "TIC");
        configuration().renameTicWhenMissing = rename;
        writeConfig();
        writeTic("TEST0001.TIC", crlfLines({"Area NODEDIFF", "File absent.zip"}));
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(ticThere("TEST0001.TIC"), !rename);
        EXPECT_EQ(ticThere("TEST0001.FIL"), rename);
    }
    // The rename fails when the .FIL name is taken: both stay.
    writeTic("TEST0001.TIC", crlfLines({"File absent.zip"}));
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(ticThere("TEST0001.TIC"));
    EXPECT_TRUE(ticThere("TEST0001.FIL"));
}

TEST_F(PlacementTest, HostileFileValuesGetTheMissingFileTreatment) {
    configuration().renameTicWhenMissing = 1;
    writeConfig();
    scratch().write("SECRET.TXT", "outside the directories");
    writeInbound("EVIL.TIC", "not to be touched");
    writeTic("A.TIC", crlfLines({"Area X", "File ..\\SECRET.TXT"}));
    writeTic("B.TIC", crlfLines({"Area X", "File ../SECRET.TXT"}));
    writeTic("C.TIC", crlfLines({"Area X", "File C:\\SECRET.TXT"}));
    writeTic("D.TIC", crlfLines({"Area X", "File " + std::string(200, 'A')}));
    writeTic("E.TIC", crlfLines({"Area X", "Desc no FILE line at all"}));
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(scratch().read("SECRET.TXT"), "outside the directories");
    EXPECT_EQ(namesIn("FILES"), std::vector<std::string>{});
    EXPECT_EQ(list(), "");
    EXPECT_EQ(namesIn("TIC"), (std::vector<std::string>{"A.FIL", "B.FIL", "C.FIL", "D.FIL", "E.FIL"}));
}

TEST_F(PlacementTest, LaterTicFileMeetsWhatTheEarlierOneLeft) {
    // Both TIC files name TEST.ZIP. The first places it and deletes the
    // inbound file; the second then finds it missing, as when each file is
    // settled before the next TIC file is read.
    configuration().renameTicWhenMissing = 1;
    writeConfig();
    writeTic("A.TIC", crlfLines({"Area ONE", "File test.zip", "Desc first"}));
    writeTic("B.TIC", crlfLines({"Area TWO", "File TEST.ZIP", "Desc second"}));
    writeInbound("TEST.ZIP", "bytes");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{"B.FIL"});
    EXPECT_EQ(list().find("second"), std::string::npos);
    EXPECT_NE(list().find("first"), std::string::npos);
}

TEST_P(CopyWayTest, ManyFilesSettledInGroupsAllListedInOrder) {
    const int count = static_cast<int>(processor::kGroupFiles) * 2 + 3;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d", i);
        writeTic(std::string(name) + ".TIC", crlfLines({"File " + std::string(name) + ".BIN"}));
        writeInbound(std::string(name) + ".BIN", name);
    }
    // The entries follow the order in which the run takes the TIC files up.
    const std::vector<std::string> order = searchOrder("C:\\TIC\\*.TIC", processor::kGroupFiles);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(count));
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{});
    EXPECT_EQ(namesIn("INBOUND"), std::vector<std::string>{});
    EXPECT_EQ(namesIn("FILES").size(), static_cast<std::size_t>(count));
    const std::string listed = list();
    std::size_t at = 0;
    for (const std::string& tic : order) {
        const std::string line = tic.substr(0, 5) + ".BIN           5  03-07-95  \r\n";
        ASSERT_EQ(listed.compare(at, line.size(), line), 0) << tic;
        at += line.size();
    }
    EXPECT_EQ(at, listed.size());
}

TEST_F(PlacementTest, TicNamesThatLeadOutOfTheTicDirectoryArePassedOver) {
    // A host name may hold a backslash; appended to C:\TIC\ it would name
    // C:\OUT.TIC, outside the TIC directory.
    scratch().write("OUT.TIC", crlfLines({"File test.zip"}));
    writeTic("..\\OUT.TIC", crlfLines({"File test.zip"}));
    writeTic("GOOD.TIC", crlfLines({"File test.zip"}));
    writeInbound("TEST.ZIP", "bytes");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(scratch().read("OUT.TIC"), crlfLines({"File test.zip"}));
    EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{"..\\OUT.TIC"});
    EXPECT_EQ(lastRun().counts.total, 1);
    EXPECT_TRUE(placed("TEST.ZIP"));
}

TEST_F(PlacementTest, LowerCaseNamesOnDisk) {
    writeTic("test0001.tic", crlfLines({"Area nodediff", "File test.zip", "Desc lower case"}));
    writeInbound("test.zip", "bytes");
    ASSERT_EQ(run(), 0);
    EXPECT_FALSE(ticThere("test0001.tic"));
    EXPECT_FALSE(inboundThere("test.zip"));
    // The inbound file is found whatever its case; the copy gets the TIC
    // file's (upper-cased) name, and the list shows it.
    EXPECT_EQ(placedBytes("TEST.ZIP"), "bytes");
    EXPECT_TRUE(list().starts_with("TEST.ZIP "));
}

}  // namespace
}  // namespace korveld::test
