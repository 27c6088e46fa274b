// Configurations whose paths make the run conflict with its own locks: the
// new-files list named as a TIC file (the run waited for ever on the lock of
// the TIC file it held when it wrote its entries), and the temporary
// directory configured as the TIC directory (every extraction waited a
// minute on the run's own TIC directory lock, then gave up). Such a
// conflict is a clear error or no conflict at all, never a wait.
#include <gtest/gtest.h>

#include "reliability/harness.h"
#include "support/scratch_dir.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

// The archive DIZ.ZIP of the extraction cases: its FILE_ID.DIZ, and its TIC
// file with a description of its own.
constexpr const char* kInsideWords = "Words from inside the archive\r\n";
constexpr const char* kDizTic = "Area X\r\nFile DIZ.ZIP\r\nDesc From the TIC\r\n";

TEST(SelfConflictTest, ListNamingATicFileIsAClearErrorNeverAWait) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Installation installation(scratch / "BBS", Options{});
    config::setField(installation.record().newFilesList, "K:\\TIC\\LIST.TIC");
    installation.writeConfig();
    installation.receive({"A0000001.TIC", "ALPHA.BIN", "alpha"});
    // The list, as a TIC file that names a received file of its own.
    installation.writeFile(installation.ticDir() / "LIST.TIC", "AREA X\r\nFILE BRAVO.BIN\r\n");
    installation.writeFile(installation.inboundDir() / "BRAVO.BIN", "bravo");
    const RunResult result = installation.wait(installation.start(), 60);
    ASSERT_FALSE(result.timedOut) << "the run waited on its own lock";
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Unable to open (K:\\TIC\\LIST.TIC)"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("it is the TIC file K:\\TIC\\LIST.TIC"), std::string::npos) << result.err;
    // Nothing of the list's own "TIC file" was acted on.
    EXPECT_TRUE(fs::exists(installation.inboundDir() / "BRAVO.BIN"));
    EXPECT_FALSE(fs::exists(installation.filesDir() / "BRAVO.BIN"));
}

// The list under the name of a journal or of a leftover copy: recovery
// locked the journal, then waited for ever on the list's lock (the same
// file); the leftover removal deleted the list.
TEST(SelfConflictTest, ListUnderAJournalsOrACopysNameIsLeftAlone) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    const struct {
        const char* list;
        const char* host;
    } cases[] = {
        {"K:\\TIC\\.%korveld-journal-1-1", "TIC/.%korveld-journal-1-1"},
        {"K:\\FILES\\.%korveld-partial-1-1", "FILES/.%korveld-partial-1-1"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        Installation installation(scratch / ("BBS" + std::to_string(round++)), Options{});
        config::setField(installation.record().newFilesList, c.list);
        installation.writeConfig();
        const std::string earlier = "OLD.BIN             1  01-01-95  An earlier entry\r\n";
        installation.writeFile(installation.root() / c.host, earlier);
        const Received received{"A0000001.TIC", "ALPHA.BIN", "alpha"};
        installation.receive(received);
        const RunResult result = installation.wait(installation.start(), 60);
        ASSERT_FALSE(result.timedOut) << "the run waited on its own lock";
        EXPECT_EQ(result.status, 0) << result.err;
        const std::string list = readBytes(installation.root() / c.host);
        EXPECT_TRUE(list.starts_with(earlier)) << "the list was removed or cut";
        EXPECT_NE(list.find("ALPHA.BIN"), std::string::npos);
    }
}

TEST(SelfConflictTest, TemporaryDirectoryThatIsTheTicDirectoryStillGivesTheArchivesDescription) {
    if (const std::string why = whyNoZipRun(); !why.empty()) GTEST_SKIP() << why;
    ScratchDir scratch;
    Installation installation(scratch / "BBS", Options{});
    installation.takeZipDescriptions();
    config::setField(installation.record().tempDirectory, "K:\\TIC\\");
    installation.writeConfig();
    ASSERT_EQ(makeArchive(Kind::Zip, installation.inboundDir(), "DIZ.ZIP", {{"FILE_ID.DIZ", kInsideWords}}), 0);
    installation.writeFile(installation.ticDir() / "A0000001.TIC", kDizTic);
    const RunResult result = installation.runWithTicCmd();
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string list = readBytes(installation.listPath());
    EXPECT_NE(list.find("Words from inside the archive"), std::string::npos) << list;
    EXPECT_EQ(list.find("From the TIC"), std::string::npos) << list;
}

// The temporary directory configured as the inbound or the destination
// directory: the extraction must not remove the FILE_ID.DIZ found there,
// before writing its own or afterwards. A received FILE_ID.DIZ (its TIC
// file waiting) stays and is placed, its TIC file never renamed to .FIL; a
// FILE_ID.DIZ placed in the files area by an earlier run stays; the archive
// keeps its TIC description.
TEST(SelfConflictTest, ExtractionNeverRemovesAReceivedOrPlacedFileIdDiz) {
    if (const std::string why = whyNoZipRun(); !why.empty()) GTEST_SKIP() << why;
    for (const char* temporary : {"K:\\INBOUND\\", "K:\\FILES\\"}) {
        SCOPED_TRACE(temporary);
        ScratchDir scratch;
        Installation installation(scratch / "BBS", Options{});
        installation.takeZipDescriptions();
        config::setField(installation.record().tempDirectory, temporary);
        installation.writeConfig();
        ASSERT_EQ(makeArchive(Kind::Zip, installation.inboundDir(), "DIZ.ZIP", {{"FILE_ID.DIZ", kInsideWords}}), 0);
        // In search order: the archive first, then the received FILE_ID.DIZ.
        installation.writeFile(installation.ticDir() / "A0000001.TIC", kDizTic);
        installation.receive({"A0000002.TIC", "FILE_ID.DIZ", "A received description file\r\n"});
        const std::string placed = "Placed by an earlier run\r\n";
        const bool intoFiles = std::string_view(temporary).find("FILES") != std::string_view::npos;
        if (intoFiles) installation.writeFile(installation.filesDir() / "FILE_ID.DIZ", placed);
        const RunResult result = installation.runWithTicCmd();
        ASSERT_FALSE(result.timedOut);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find("ticproc: A0000001.TIC: no description taken from DIZ.ZIP: FILE_ID.DIZ in the "
                                  "temporary directory is a received or placed file"),
                  std::string::npos)
            << result.err;
        const ListContents list = readList(readBytes(installation.listPath()));
        EXPECT_EQ(list.entries.count("DIZ.ZIP"), 1u);
        EXPECT_NE(readBytes(installation.listPath()).find("From the TIC"), std::string::npos);
        EXPECT_FALSE(fs::exists(installation.ticDir() / "A0000002.FIL")) << "the received FILE_ID.DIZ was lost";
        if (intoFiles) {
            // The placed one stays; the received one is its duplicate.
            EXPECT_EQ(readBytes(installation.filesDir() / "FILE_ID.DIZ"), placed);
        } else {
            EXPECT_EQ(readBytes(installation.filesDir() / "FILE_ID.DIZ"), "A received description file\r\n");
            EXPECT_EQ(list.entries.count("FILE_ID.DIZ"), 1u);
        }
    }
}

}  // namespace
}  // namespace korveld::test
