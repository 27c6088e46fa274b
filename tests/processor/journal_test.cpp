// The placement journal: its text survives a round trip and is refused when
// cut short anywhere; a journal left by a run that died is completed by the
// next run, never listing an entry twice.
#include "processor/journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dos/host.h"
#include "processor/host_files.h"
#include "processor_fixture.h"

namespace korveld::test {
namespace {

// A journaled file; the versions of its inbound and TIC files unknown
// unless given.
processor::JournalFile journaled(processor::FileIdentity copy, bool deleteInbound, bool deleteTic,
                                 std::string destination, std::string inbound, std::string tic, std::string entry,
                                 processor::FileVersion inboundVersion = {}, processor::FileVersion ticVersion = {}) {
    processor::JournalFile file;
    file.identity = copy;
    file.deleteInbound = deleteInbound;
    file.deleteTic = deleteTic;
    file.destination = std::move(destination);
    file.inbound = std::move(inbound);
    file.ticPath = std::move(tic);
    file.entry = std::move(entry);
    file.inboundVersion = inboundVersion;
    file.ticVersion = ticVersion;
    return file;
}

processor::Journal sampleJournal() {
    processor::Journal journal;
    journal.offset = 1234;
    journal.files.push_back(journaled({7, 99}, true, false, "C:\\FILES\\A.ZIP", "C:\\INBOUND\\A.ZIP",
                                      "C:\\TIC\\A.TIC", "A.ZIP  ...\r\n", {{7, 50}, 40000, 1700000000, 123456789},
                                      {{7, 51}, 0, -5, 0}));
    journal.files.back().copyVersion = {{7, 99}, 40000, 1700000000, 123456789};
    journal.files.push_back(
        journaled({7, 100}, false, true, "C:\\FILES\\B:\n9.ZIP", "x", "y", std::string("\0\n5:", 4)));
    return journal;
}

TEST(PlacementJournal, RoundTripAndEveryCutRefused) {
    const std::string text = processor::formatJournal(sampleJournal());
    processor::Journal parsed;
    ASSERT_TRUE(processor::parseJournal(text, parsed));
    EXPECT_EQ(parsed.offset, 1234);
    ASSERT_EQ(parsed.files.size(), 2u);
    EXPECT_EQ(parsed.files[1].destination, "C:\\FILES\\B:\n9.ZIP");
    EXPECT_EQ(parsed.files[1].entry, std::string("\0\n5:", 4));
    EXPECT_EQ(parsed.files[0].identity, (processor::FileIdentity{7, 99}));
    EXPECT_TRUE(parsed.files[0].deleteInbound);
    EXPECT_FALSE(parsed.files[0].deleteTic);
    EXPECT_EQ(parsed.files[0].inboundVersion, (processor::FileVersion{{7, 50}, 40000, 1700000000, 123456789}));
    EXPECT_EQ(parsed.files[0].ticVersion, (processor::FileVersion{{7, 51}, 0, -5, 0}));
    EXPECT_FALSE(parsed.files[1].inboundVersion.known());
    EXPECT_EQ(parsed.files[0].copyVersion, (processor::FileVersion{{7, 99}, 40000, 1700000000, 123456789}));
    EXPECT_FALSE(parsed.files[1].copyVersion.known());
    for (std::size_t cut = 0; cut < text.size(); ++cut)
        ASSERT_FALSE(processor::parseJournal(text.substr(0, cut), parsed)) << "cut at " << cut;
    EXPECT_FALSE(processor::parseJournal(text + "x", parsed));
}

TEST(PlacementJournal, VersionLinesOnlyInTheirOneSpelling) {
    const std::string text = processor::formatJournal(sampleJournal());
    const std::string line = "inbound 7 50 40000 1700000000 123456789\n";
    ASSERT_NE(text.find(line), std::string::npos);
    processor::Journal parsed;
    for (const char* changed : {"inbound 7 50 40000 1700000000 1234567890\n", "inbound 7 50 -1 1700000000 1\n",
                                "inbound 7 50 040000 1700000000 123456789\n", "inbound 7 50 40000 1700000000\n",
                                "inbound 7 50 40000 1700000000 123456789 9\n", "inbound  7 50 40000 1700000000 1\n",
                                "inbound unknown \n", "tic unknown\n"}) {
        std::string damaged = text;
        damaged.replace(damaged.find(line), line.size(), changed);
        EXPECT_FALSE(processor::parseJournal(damaged, parsed)) << changed;
    }
}

// A journal written before the copy's own version was recorded: read with
// it unknown (recovery then has the copy's size and time from its inbound
// file's, which the copy took).
TEST(PlacementJournal, VersionTwoJournalReadsWithoutTheCopysVersion) {
    std::string text = processor::formatJournal(sampleJournal());
    text.replace(0, std::string("KORVELD JOURNAL 3").size(), "KORVELD JOURNAL 2");
    processor::Journal parsed;
    EXPECT_FALSE(processor::parseJournal(text, parsed)) << "a copy line in a journal of version 2";
    for (std::size_t at; (at = text.find("copy ")) != std::string::npos;) text.erase(at, text.find('\n', at) + 1 - at);
    ASSERT_TRUE(processor::parseJournal(text, parsed));
    ASSERT_EQ(parsed.files.size(), 2u);
    EXPECT_EQ(parsed.files[0].inboundVersion, (processor::FileVersion{{7, 50}, 40000, 1700000000, 123456789}));
    EXPECT_FALSE(parsed.files[0].copyVersion.known());
}

// A journal written before the versions were recorded: its entries are
// still written, but no inbound or TIC file is deleted on its strength.
TEST(PlacementJournal, VersionOneJournalReadsWithUnknownVersions) {
    const std::string text = std::string("KORVELD JOURNAL 1\noffset 5\nfile 7 99 1 1\n") +
                             "3:C:X\n" + "3:C:Y\n" + "3:C:Z\n" + "5:entry\n" + "end\n";
    processor::Journal parsed;
    ASSERT_TRUE(processor::parseJournal(text, parsed));
    ASSERT_EQ(parsed.files.size(), 1u);
    EXPECT_EQ(parsed.files[0].entry, "entry");
    EXPECT_FALSE(parsed.files[0].inboundVersion.known());
    EXPECT_FALSE(parsed.files[0].ticVersion.known());
    EXPECT_TRUE(processor::formatJournal(parsed).starts_with("KORVELD JOURNAL 3\n"));
}

// A group with a listing and replaced files: version 3, under a name that
// runs which do not know it never take up; every cut refused.
TEST(PlacementJournal, EchoJournalRoundTripAndEveryCutRefused) {
    processor::Journal journal = sampleJournal();
    journal.version = 4;
    journal.files[0].listing = processor::ListingFormat::FilesBbs;
    journal.files[0].listingName = "A.ZIP";
    journal.files[0].listingLines = "A.ZIP        text\r\n";
    journal.files[0].replaced.push_back({"C:\\FILES\\A.OLD", {{7, 60}, 12, 1700000001, 5}});
    journal.files[0].replaced.push_back({"C:\\FILES\\A.ZIP", {}});
    EXPECT_TRUE(processor::needsEchoJournal(journal));
    const std::string text = processor::formatJournal(journal);
    EXPECT_TRUE(text.starts_with("KORVELD JOURNAL 4\n"));
    processor::Journal parsed;
    ASSERT_TRUE(processor::parseJournal(text, parsed));
    EXPECT_EQ(parsed.version, 4);
    ASSERT_EQ(parsed.files.size(), 2u);
    EXPECT_EQ(parsed.files[0].listing, processor::ListingFormat::FilesBbs);
    EXPECT_EQ(parsed.files[0].listingLines, "A.ZIP        text\r\n");
    ASSERT_EQ(parsed.files[0].replaced.size(), 2u);
    EXPECT_EQ(parsed.files[0].replaced[0].path, "C:\\FILES\\A.OLD");
    EXPECT_EQ(parsed.files[0].replaced[0].version, (processor::FileVersion{{7, 60}, 12, 1700000001, 5}));
    EXPECT_FALSE(parsed.files[0].replaced[1].version.known());
    EXPECT_EQ(parsed.files[1].listing, processor::ListingFormat::None);
    EXPECT_EQ(processor::formatJournal(parsed), text);
    for (std::size_t cut = 0; cut < text.size(); ++cut)
        ASSERT_FALSE(processor::parseJournal(text.substr(0, cut), parsed)) << "cut at " << cut;
    for (const char* bad : {"listing 3\n", "listing 01\n", "listing -1\n"}) {
        std::string damaged = text;
        damaged.replace(damaged.find("listing 1\n"), 10, bad);
        EXPECT_FALSE(processor::parseJournal(damaged, parsed)) << bad;
    }
    EXPECT_FALSE(processor::needsEchoJournal(sampleJournal()));
    EXPECT_TRUE(processor::laterJournal("KORVELD JOURNAL 5\noffset 0\nend\n"));
    EXPECT_TRUE(processor::laterJournal("KORVELD JOURNAL 12\n"));
    for (const char* known : {"KORVELD JOURNAL 4\n", "KORVELD JOURNAL 3\n", "KORVELD JOURNAL 2\n", "KORVELD JOURNAL 5",
                              "KORVELD JOURNAL x\n", ""})
        EXPECT_FALSE(processor::laterJournal(known)) << known;
}

class JournalRecoveryTest : public ProcessorTest {
protected:
    // A run that died after TEST.ZIP took its name: the journal, the placed
    // copy, and the inbound and TIC files still there.
    std::string layOutDeadRun(const std::string& listBefore) {
        scratch().write("NEWFILES.TXT", listBefore);
        scratch().write("FILES/TEST.ZIP", "bytes");
        writeInbound("TEST.ZIP", "bytes");
        writeTic("TEST0001.TIC", crlfLines({"Area NODEDIFF", "File test.zip", "Desc again"}));
        processor::Journal journal;
        journal.offset = static_cast<long long>(listBefore.size());
        processor::FileIdentity placed;
        const dos::Host freshHost;  // nothing known yet of what the test wrote
        EXPECT_TRUE(processor::pathIdentity("C:\\FILES\\TEST.ZIP", placed));
        const std::string entry = "TEST.ZIP            5  03-07-95  Recovered\r\n";
        processor::FileVersion inbound, tic;
        EXPECT_TRUE(processor::pathVersion("C:\\INBOUND\\TEST.ZIP", inbound));
        EXPECT_TRUE(processor::pathVersion("C:\\TIC\\TEST0001.TIC", tic));
        journal.files.push_back(journaled(placed, true, true, "C:\\FILES\\TEST.ZIP", "C:\\INBOUND\\TEST.ZIP",
                                          "C:\\TIC\\TEST0001.TIC", entry, inbound, tic));
        // A duplicate of a file placed before, which the journal does not name.
        scratch().write("FILES/OTHER.ZIP", "someone else's");
        writeInbound("OTHER.ZIP", "other");
        writeTic("OTHER.TIC", crlfLines({"File other.zip"}));
        scratch().write("TIC/" + std::string(processor::kJournalPrefix) + "99999-1",
                        processor::formatJournal(journal));
        return entry;
    }
};

// A recorded file is deleted only while it is the version recorded: Done
// when it was; Kept, and never a failure, for a file changed since, one
// that is gone, or a version that was never known.
TEST_F(JournalRecoveryTest, ARecordedFileIsDeletedOnlyAsRecorded) {
    writeInbound("SAME.ZIP", "bytes");
    writeInbound("CHANGED.ZIP", "bytes");
    processor::FileVersion same, changed;
    {
        const dos::Host freshHost;
        ASSERT_TRUE(processor::pathVersion("C:\\INBOUND\\SAME.ZIP", same));
        ASSERT_TRUE(processor::pathVersion("C:\\INBOUND\\CHANGED.ZIP", changed));
    }
    writeInbound("CHANGED.ZIP", "bytes received again");
    const struct {
        const char* name;
        processor::FileVersion version;
        processor::HostOutcome outcome;
    } kCases[] = {
        {"SAME.ZIP", same, processor::HostOutcome::Done},
        {"CHANGED.ZIP", changed, processor::HostOutcome::Kept},
        {"GONE.ZIP", same, processor::HostOutcome::Kept},
        {"CHANGED.ZIP", processor::FileVersion{}, processor::HostOutcome::Kept},
    };
    const dos::Host freshHost;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const processor::HostResult removed =
            processor::removeIfSame(("C:\\INBOUND\\" + std::string(c.name)).c_str(), c.version);
        EXPECT_EQ(removed.outcome, c.outcome);
        EXPECT_FALSE(removed.failed());
        EXPECT_EQ(removed.reason, 0);
    }
    EXPECT_FALSE(inboundThere("SAME.ZIP"));
    EXPECT_EQ(scratch().read("INBOUND/CHANGED.ZIP"), "bytes received again");
}

TEST_F(JournalRecoveryTest, EntryOfAPlacedCopyIsWrittenOnce) {
    configuration().renameTicWhenDuplicate = 1;
    writeConfig();
    for (const bool entryWrittenBefore : {false, true}) {
        SCOPED_TRACE(entryWrittenBefore);
        const std::string entry = layOutDeadRun("old\r\n");
        if (entryWrittenBefore) scratch().write("NEWFILES.TXT", "old\r\n" + entry);
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(list(), "old\r\n" + entry);
        EXPECT_FALSE(inboundThere("TEST.ZIP"));
        // The journal and the recovered TIC file are gone; the other file's
        // TIC file met its duplicate as usual.
        EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{"OTHER.EXT"});
        std::filesystem::remove(scratch() / "TIC" / "OTHER.EXT");
    }
}

// Killed as it removed its journal: copy named, entry written, inbound and
// TIC files deleted. A run with no TIC files at all must still finish the
// journal (it stayed for ever, and deleted later files by their names).
TEST_F(JournalRecoveryTest, JournalIsFinishedAtEveryStartWithoutTicFiles) {
    const std::string entry = layOutDeadRun("old\r\n");
    scratch().write("NEWFILES.TXT", "old\r\n" + entry);
    for (const char* gone : {"TIC/TEST0001.TIC", "TIC/OTHER.TIC", "INBOUND/TEST.ZIP", "INBOUND/OTHER.ZIP"})
        std::filesystem::remove(scratch() / gone);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{});
    EXPECT_EQ(list(), "old\r\n" + entry);
}

// New files under the journaled names: a new TEST0001.TIC and a re-sent
// TEST.ZIP (version 2). Recovery lists the placed copy once and deletes
// neither: they are not the files it recorded. The new TIC file then meets
// its duplicate as usual, and version 2 stays in the inbound directory.
TEST_F(JournalRecoveryTest, FilesThatCameUnderJournaledNamesSinceAreNeverDeleted) {
    configuration().renameTicWhenDuplicate = 1;
    writeConfig();
    const std::string entry = layOutDeadRun("old\r\n");
    for (const char* gone : {"TIC/TEST0001.TIC", "INBOUND/TEST.ZIP"}) std::filesystem::remove(scratch() / gone);
    writeTic("TEST0001.TIC", crlfLines({"Area NODEDIFF", "File test.zip", "Desc version two"}));
    writeInbound("TEST.ZIP", "bytes, version 2");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(list(), "old\r\n" + entry);
    EXPECT_EQ(scratch().read("INBOUND/TEST.ZIP"), "bytes, version 2");
    EXPECT_EQ(placedBytes("TEST.ZIP"), "bytes");
    EXPECT_TRUE(ticThere("TEST0001.EXT"));
}

TEST_F(JournalRecoveryTest, EntriesOthersAppendedSinceAreNeverWrittenOver) {
    // The dead run wrote nothing; a second run then appended at the same
    // offset. The recovered entry goes after it; a write cut short inside
    // the entry is completed in place.
    configuration().renameTicWhenDuplicate = 1;
    writeConfig();
    const std::string other = "SOMEONE.ZIP         9  03-07-95  Listed by another run\r\n";
    std::string entry = layOutDeadRun("old\r\n");
    scratch().write("NEWFILES.TXT", "old\r\n" + other);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(list(), "old\r\n" + other + entry);

    std::filesystem::remove(scratch() / "TIC" / "OTHER.EXT");
    entry = layOutDeadRun("old\r\n");
    scratch().write("NEWFILES.TXT", "old\r\n" + entry.substr(0, 10));
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(list(), "old\r\n" + entry);
}

// After a reboot the file system can come back under another device
// number: the copy is the recorded inode with the recorded size and time,
// whatever the device. It is listed once, and its inbound and TIC files
// (recorded under the old device too) are deleted.
TEST_F(JournalRecoveryTest, ACopyIsKnownUnderAnotherDeviceNumber) {
    const std::string entry = layOutDeadRun("old\r\n");
    const std::string name = "TIC/" + std::string(processor::kJournalPrefix) + "99999-1";
    processor::Journal journal;
    ASSERT_TRUE(processor::parseJournal(scratch().read(name), journal));
    processor::JournalFile& file = journal.files[0];
    const dos::Host freshHost;  // nothing known yet of what the test wrote
    ASSERT_TRUE(processor::pathVersion("C:\\FILES\\TEST.ZIP", file.copyVersion));
    for (processor::FileVersion* version : {&file.copyVersion, &file.inboundVersion, &file.ticVersion})
        version->identity.device += 7;
    file.identity = file.copyVersion.identity;
    scratch().write(name, processor::formatJournal(journal));
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(list(), "old\r\n" + entry);
    EXPECT_FALSE(inboundThere("TEST.ZIP"));
    EXPECT_FALSE(ticThere("TEST0001.TIC"));
    EXPECT_FALSE(scratch().exists(name));
}

// A journaled name that leads to a file of another identity may be the copy
// itself come back under another one (a file system that numbers its
// inodes anew): it is never taken for a duplicate. The run says so, its
// inbound and TIC files stay and the journal with them, and the exit code
// says the run could not finish it; the recognised copy is listed.
TEST_F(JournalRecoveryTest, ACopyThatCannotBeRecognisedIsNeverTakenForADuplicate) {
    const std::string entry = layOutDeadRun("old\r\n");
    const std::string name = "TIC/" + std::string(processor::kJournalPrefix) + "99999-1";
    processor::Journal journal;
    ASSERT_TRUE(processor::parseJournal(scratch().read(name), journal));
    scratch().write("FILES/LATE.ZIP", "another file");
    writeInbound("LATE.ZIP", "late");
    writeTic("LATE.TIC", crlfLines({"File late.zip"}));
    processor::FileVersion inbound, tic;
    const dos::Host freshHost;  // nothing known yet of what the test wrote
    ASSERT_TRUE(processor::pathVersion("C:\\INBOUND\\LATE.ZIP", inbound));
    ASSERT_TRUE(processor::pathVersion("C:\\TIC\\LATE.TIC", tic));
    const processor::FileIdentity copy = journal.files[0].identity;
    journal.files.push_back(journaled({copy.device, copy.inode + 1000000}, true, true, "C:\\FILES\\LATE.ZIP",
                                      "C:\\INBOUND\\LATE.ZIP", "C:\\TIC\\LATE.TIC", "LATE.ZIP  never\r\n", inbound,
                                      tic));
    scratch().write(name, processor::formatJournal(journal));
    EXPECT_EQ(run(), 5);
    EXPECT_EQ(list(), "old\r\n" + entry);
    EXPECT_TRUE(inboundThere("LATE.ZIP"));
    EXPECT_TRUE(ticThere("LATE.TIC"));
    EXPECT_FALSE(ticThere("LATE.EXT"));
    EXPECT_TRUE(scratch().exists(name));
    EXPECT_EQ(placedBytes("LATE.ZIP"), "another file");
}

TEST_F(JournalRecoveryTest, JournalNamingFilesOutsideTheConfigurationIsNotActedOn) {
    // A journal is a file in the TIC directory, where files from outside
    // arrive. One whose paths leave the configured directories deletes and
    // lists nothing, even when the identity matches.
    scratch().write("NEWFILES.TXT", "old\r\n");
    scratch().write("FILES/TEST.ZIP", "bytes");
    scratch().write("VICTIM", "keep me");
    writeTic("TEST0001.TIC", crlfLines({"Area NODEDIFF"}));
    const dos::Host freshHost;  // nothing known yet of what the test wrote
    processor::FileIdentity placed;
    ASSERT_TRUE(processor::pathIdentity("C:\\FILES\\TEST.ZIP", placed));
    processor::Journal journal;
    journal.offset = 5;
    const std::string entry = "TEST.ZIP  forged\r\n";
    processor::FileVersion victim;
    ASSERT_TRUE(processor::pathVersion("C:\\VICTIM", victim));
    journal.files.push_back(journaled(placed, true, true, "C:\\FILES\\TEST.ZIP", "C:\\VICTIM",
                                      "C:\\TIC\\TEST0001.TIC", entry, victim, victim));
    journal.files.push_back(journaled(placed, true, true, "C:\\FILES\\TEST.ZIP", "C:\\INBOUND\\TEST.ZIP",
                                      "C:\\TIC\\..\\VICTIM", entry, victim, victim));
    journal.files.push_back(journaled(placed, true, true, "C:\\FILES\\..\\FILES\\TEST.ZIP",
                                      "C:\\INBOUND\\..\\FILES\\TEST.ZIP", "C:\\TIC\\TEST0001.TIC", entry,
                                      victim, victim));
    scratch().write("TIC/" + std::string(processor::kJournalPrefix) + "1-1", processor::formatJournal(journal));
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(scratch().read("VICTIM"), "keep me");
    EXPECT_EQ(placedBytes("TEST.ZIP"), "bytes");
    EXPECT_EQ(list(), "old\r\n");
    EXPECT_FALSE(scratch().exists("TIC/" + std::string(processor::kJournalPrefix) + "1-1"));
}

TEST_F(JournalRecoveryTest, JournalCutShortIsRemovedAndNothingListed) {
    layOutDeadRun("old\r\n");
    const std::string name = "TIC/" + std::string(processor::kJournalPrefix) + "99999-1";
    const std::string text = scratch().read(name);
    scratch().write(name, text.substr(0, text.size() - 4));
    std::filesystem::remove(scratch() / "FILES" / "TEST.ZIP");  // no name was taken
    ASSERT_EQ(run(), 0);
    EXPECT_FALSE(scratch().exists(name));
    // The TIC file is simply processed again.
    EXPECT_NE(list().find("TEST.ZIP"), std::string::npos);
    EXPECT_EQ(list().find("Recovered"), std::string::npos);
}

// A run that died after its file replacing an older one took its name:
// the next run lists it, rewrites the listing without the old file's lines
// and with its own once, and removes the old file (only that very file).
TEST_F(JournalRecoveryTest, AReplacementIsFinishedWithItsListing) {
    for (const bool listingWrittenBefore : {false, true}) {
        SCOPED_TRACE(listingWrittenBefore);
        const std::string entry = layOutDeadRun("old\r\n");
        scratch().write("FILES/NODELIST.008", "old list");
        scratch().write("FILES/NODELIST.001", "older list, another version since");
        const std::string listing = "NODELIST.008 Old list\r\n            +second line\r\nKEEP.ZIP     kept\r\n";
        const std::string entryLines = "TEST.ZIP     Recovered\r\n";
        scratch().write("FILES/FILES.BBS", listingWrittenBefore ? "KEEP.ZIP     kept\r\n" + entryLines : listing);
        const dos::Host freshHost;  // nothing known yet of what the test wrote
        const std::string name = "TIC/" + std::string(processor::kJournalPrefix) + "99999-1";
        processor::Journal journal;
        ASSERT_TRUE(processor::parseJournal(scratch().read(name), journal));
        std::filesystem::remove(scratch() / name);
        journal.version = 4;
        journal.files.resize(1);
        journal.files[0].listing = processor::ListingFormat::FilesBbs;
        journal.files[0].listingName = "TEST.ZIP";
        journal.files[0].listingLines = entryLines;
        processor::ReplacedFile old008{"C:\\FILES\\NODELIST.008", {}};
        ASSERT_TRUE(processor::pathVersion(old008.path.c_str(), old008.version));
        processor::ReplacedFile old001{"C:\\FILES\\NODELIST.001", {}};
        ASSERT_TRUE(processor::pathVersion(old001.path.c_str(), old001.version));
        old001.version.size += 1;  // another file under its name now
        journal.files[0].replaced = {old008, old001};
        scratch().write("TIC/" + std::string(processor::kEchoJournalPrefix) + "99999-1",
                        processor::formatJournal(journal));
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(list(), "old\r\n" + entry);
        EXPECT_EQ(scratch().read("FILES/FILES.BBS"), "KEEP.ZIP     kept\r\n" + entryLines);
        EXPECT_FALSE(scratch().exists("FILES/NODELIST.008"));
        EXPECT_TRUE(scratch().exists("FILES/NODELIST.001"));
        EXPECT_FALSE(inboundThere("TEST.ZIP"));
        EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{});  // OTHER.TIC met its duplicate
        for (const auto& entry2 : std::filesystem::directory_iterator(scratch() / "FILES"))
            EXPECT_NE(entry2.path().filename().string().rfind(".%korveld", 0), 0u) << entry2.path();
        std::filesystem::remove(scratch() / "FILES" / "NODELIST.001");
    }
}

// A journal of a later version than the run knows is left alone, and the
// run places nothing while it is there.
TEST_F(JournalRecoveryTest, ALaterJournalIsLeftAloneAndNothingPlaced) {
    layOutDeadRun("old\r\n");
    const std::string later = "TIC/" + std::string(processor::kJournalPrefix) + "99998-1";
    scratch().write(later, "KORVELD JOURNAL 5\nwhatever comes\n");
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(scratch().exists(later));
    EXPECT_EQ(scratch().read(later), "KORVELD JOURNAL 5\nwhatever comes\n");
    // The other journal is finished; the new TIC file waits.
    EXPECT_TRUE(ticThere("OTHER.TIC"));
    EXPECT_EQ(list(), "old\r\nTEST.ZIP            5  03-07-95  Recovered\r\n");
}

}  // namespace
}  // namespace korveld::test
