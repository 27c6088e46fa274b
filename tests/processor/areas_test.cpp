// Runs with korveld.toml: each area's files in its directory, areas not
// listed by unknown_areas, the log, --check, and a broken file that stops
// the run before it touches anything.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/host.h"
#include "processor/host_files.h"
#include "processor/journal.h"
#include "processor/run.h"
#include "processor_fixture.h"
#include "support/search_order.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

class AreasTest : public ProcessorTest {
protected:
    // The base SetUp comes first, as in any derived fixture. Both directories must exist before a
    // run: settings that name a directory that is not there end the run with kExitBadSettings.
    void SetUp() override {
        ProcessorTest::SetUp();
        fs::create_directories(scratch() / "AREAS" / "NODEDIFF");
        fs::create_directories(scratch() / "AREAS" / "HOBBY");
    }
    void writeSettings(const std::string& text) const { scratch().write("korveld.toml", text); }
    // Takes the directory's name below AREAS, not the area's name: both [HBR] areas are looked up
    // as "HOBBY".
    bool inArea(std::string_view area, std::string_view name) const {
        return scratch().exists("AREAS/" + std::string(area) + "/" + std::string(name));
    }
    // Runs headless, keeping what went to standard error.
    int runTold(std::vector<std::string> arguments = {}) {
        // gtest allows one stderr capture at a time, so the capture opened here has to be ended
        // right after the run, before another runTold().
        testing::internal::CaptureStderr();
        const int code = run(std::move(arguments));
        told_ = testing::internal::GetCapturedStderr();
        return code;
    }
    std::string told_;
};

// Three areas in two directories, since both [HBR] areas share HOBBY. A path separator is escaped
// twice, for C++ and for TOML: four backslashes here are two in the file and one in the value.
// Top-level keys such as unknown_areas have to go in front of this text, because TOML gives a key
// after [[area]] to that area.
constexpr const char* kTwoAreas =
    "[[area]]\n"
    "name = \"NODEDIFF\"\n"
    "directory = \"C:\\\\AREAS\\\\NODEDIFF\"\n"
    "[[area]]\n"
    "name = \"[HBR] Newsletter\"\n"
    "directory = \"C:\\\\AREAS\\\\HOBBY\"\n"
    "[[area]]\n"
    "name = \"[HBR] Pictures\"\n"
    "directory = \"C:\\\\AREAS\\\\HOBBY\"\n";

// Names match without regard to case but only as a whole. D's "[HBR] NEWS" is just the start of
// "[HBR] Newsletter", so its file goes to the default directory, as does E's, which names no area.
TEST_F(AreasTest, EachAreaToItsDirectoryMatchedWholeAndOthersToTheDefault) {
    writeSettings(kTwoAreas);
    writeTic("A.TIC", crlfLines({"Area nodediff", "File nodediff.a22", "Desc The diff"}));
    writeTic("B.TIC", crlfLines({"Area [HBR] NEWSLETTER", "File news.zip"}));
    writeTic("C.TIC", crlfLines({"Area [hbr] pictures", "File pics.zip"}));
    writeTic("D.TIC", crlfLines({"Area [HBR] NEWS", "File other.zip"}));  // the 10-character cut is no match
    writeTic("E.TIC", crlfLines({"File noarea.zip"}));
    // The name doubles as the contents, which fixes the sizes the list shows: NODEDIFF.A22 is 12
    // bytes and OTHER.ZIP is 9.
    for (const char* name : {"NODEDIFF.A22", "NEWS.ZIP", "PICS.ZIP", "OTHER.ZIP", "NOAREA.ZIP"})
        writeInbound(name, name);
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(inArea("NODEDIFF", "NODEDIFF.A22"));
    EXPECT_TRUE(inArea("HOBBY", "NEWS.ZIP"));
    EXPECT_TRUE(inArea("HOBBY", "PICS.ZIP"));
    EXPECT_TRUE(placed("OTHER.ZIP"));
    EXPECT_TRUE(placed("NOAREA.ZIP"));
    // The TIC file of a placed file is deleted, also when the file went to the default directory.
    EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{});
    // One list for all areas; its closing line keeps the 10-character cut.
    const std::string list = this->list();
    EXPECT_NE(list.find("NODEDIFF.A22       12  03-07-95  The diff\r\n"), std::string::npos) << list;
    // D.TIC has no Desc, so the entry's first line ends right after the two spaces behind the
    // date, and the closing line follows on its own.
    EXPECT_NE(list.find("OTHER.ZIP           9  03-07-95  \r\n"
                        "                               | Received by: Korveld 03/07/95 Area: [HBR] NEW\r\n"),
              std::string::npos)
        << list;
    EXPECT_EQ(lastRun().counts.of(processor::TicOutcomeKind::Placed), 5);
}

// Duplicates and .EXT work per area: a file of the name in another area is
// no duplicate.
TEST_F(AreasTest, ADuplicateIsADuplicateInItsOwnArea) {
    writeSettings(kTwoAreas);
    // With this set, the TIC file of a duplicate is renamed to .EXT. The change is only in memory
    // until writeConfig() stores it, so that call must come before the run.
    configuration().renameTicWhenDuplicate = 1;
    writeConfig();
    // FILES is the default directory. NEWS.ZIP there must not count against HOBBY, while DIFF.ZIP
    // already lies in the very directory B.TIC leads to.
    scratch().write("FILES/NEWS.ZIP", "in the default directory");
    scratch().write("AREAS/NODEDIFF/DIFF.ZIP", "there already");
    writeTic("A.TIC", crlfLines({"Area [HBR] Newsletter", "File news.zip"}));
    writeTic("B.TIC", crlfLines({"Area NODEDIFF", "File diff.zip"}));
    writeInbound("NEWS.ZIP", "news");
    writeInbound("DIFF.ZIP", "diff");
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(inArea("HOBBY", "NEWS.ZIP"));
    // The old bytes show that the duplicate did not overwrite the stored file; "diff" would mean
    // it had.
    EXPECT_EQ(scratch().read("AREAS/NODEDIFF/DIFF.ZIP"), "there already");
    EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{"B.EXT"});
}

TEST_F(AreasTest, RejectedAreasKeepTheirFilesAndNeverReplaceAnAreFile) {
    writeSettings(std::string("unknown_areas = \"reject\"\n") + kTwoAreas);
    writeTic("A.TIC", crlfLines({"Area UNKNOWN", "File a.zip"}));
    writeTic("B.TIC", crlfLines({"Area ELSE", "File b.zip"}));
    // B.ARE takes the name that the rejected B.TIC would be renamed to, so this rename has to fail
    // while A.TIC's works.
    writeTic("B.ARE", "an earlier one");
    writeTic("C.TIC", crlfLines({"Area NODEDIFF", "File c.zip"}));
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) writeInbound(name, name);
    ASSERT_EQ(run(), 0);
    // A.TIC became A.ARE, B.TIC kept its name because B.ARE was taken, and C.TIC went with its
    // placed file.
    EXPECT_EQ(namesIn("TIC"), (std::vector<std::string>{"A.ARE", "B.ARE", "B.TIC"}));
    EXPECT_EQ(scratch().read("TIC/B.ARE"), "an earlier one");
    EXPECT_TRUE(inboundThere("A.ZIP"));
    EXPECT_TRUE(inboundThere("B.ZIP"));
    EXPECT_TRUE(inArea("NODEDIFF", "C.ZIP"));
    // The indexes below rely on the outcomes standing in the order A, B, C; the size is asserted
    // first so that no index runs past the end.
    const auto& outcomes = lastRun().outcomes;
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].reason,
              "the area \"UNKNOWN\" is not carried; unknown_areas = \"reject\"; TIC file renamed to A.ARE");
    EXPECT_EQ(outcomes[1].reason,
              "the area \"ELSE\" is not carried; unknown_areas = \"reject\"; TIC file not renamed to B.ARE: "
              "File exists");
    // A rejected file gets no destination, so its directory stays empty.
    EXPECT_EQ(outcomes[0].directory, "");
    // B counts as rejected although its rename failed: the count follows the decision on the area,
    // not the rename.
    EXPECT_EQ(lastRun().counts.of(processor::TicOutcomeKind::RejectedArea), 2);
}

// An area's name becomes one directory name in capitals. "../../etc" turns into "_._.__ETC", with
// both slashes replaced and no two dots left side by side, and ".." turns into "_". Neither can
// lead out of AREAS.
TEST_F(AreasTest, CreatedAreasStayBelowTheRootWhateverTheirName) {
    writeSettings("unknown_areas = \"create\"\nareas_root = \"C:\\\\AREAS\"\n");
    writeTic("A.TIC", crlfLines({"Area Fsx_Info", "File a.zip"}));
    writeTic("B.TIC", crlfLines({"Area ../../etc", "File b.zip"}));
    writeTic("C.TIC", crlfLines({"Area ..", "File c.zip"}));
    writeTic("D.TIC", crlfLines({"Area fsx_info", "File d.zip"}));
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"}) writeInbound(name, name);
    ::umask(022);
    // The umask set just before is part of the expected result, since the new directories'
    // permissions are checked below.
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(inArea("FSX_INFO", "A.ZIP"));
    // "Fsx_Info" and "fsx_info" give the same directory, so D.ZIP joins A.ZIP there instead of
    // getting one of its own.
    EXPECT_TRUE(inArea("FSX_INFO", "D.ZIP"));
    EXPECT_TRUE(inArea("_._.__ETC", "B.ZIP"));
    EXPECT_TRUE(inArea("_", "C.ZIP"));
    // The full listing also rules out extra directories. It is in byte order, where "_" comes
    // after the capitals.
    EXPECT_EQ(namesIn("AREAS"), (std::vector<std::string>{"FSX_INFO", "HOBBY", "NODEDIFF", "_", "_._.__ETC"}));
    // This is 0755, that is 0777 less the umask 022. The mask with perms::all drops the set-id and
    // sticky bits before comparing.
    EXPECT_EQ(fs::status(scratch() / "AREAS" / "FSX_INFO").permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec);
    EXPECT_FALSE(fs::exists(scratch() / "etc"));
}

// A link planted under an area's name below the root is never followed.
TEST_F(AreasTest, ALinkUnderACreatedAreasNameIsRefused) {
    // The link's target lies inside the scratch directory, so a copy that went through the link
    // would show up there. The area "trap" becomes the directory name TRAP, which is the link.
    fs::create_directories(scratch() / "OUTSIDE");
    fs::create_directory_symlink(scratch() / "OUTSIDE", scratch() / "AREAS" / "TRAP");
    writeSettings("unknown_areas = \"create\"\nareas_root = \"C:\\\\AREAS\"\n");
    writeTic("A.TIC", crlfLines({"Area trap", "File a.zip"}));
    writeInbound("A.ZIP", "a");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(namesIn("OUTSIDE"), std::vector<std::string>{});
    EXPECT_TRUE(ticThere("A.TIC"));
    EXPECT_TRUE(inboundThere("A.ZIP"));
    ASSERT_EQ(lastRun().outcomes.size(), 1u);
    // The refusal is a NotPlaced outcome, not RejectedArea: the area was accepted, but its
    // directory could not be used. The TIC and received files stay for a later run.
    EXPECT_EQ(lastRun().outcomes[0].kind, processor::TicOutcomeKind::NotPlaced);
    EXPECT_NE(lastRun().outcomes[0].reason.find("is a symbolic link"), std::string::npos)
        << lastRun().outcomes[0].reason;
}

// A broken settings file: the error with its place, its own exit code, and
// nothing touched (no list, the TIC and received files where they were).
TEST_F(AreasTest, ABrokenFileStopsTheRunBeforeItTouchesAnything) {
    writeSettings("[[area]]\nname = \"NODEDIFF\"\ndirectory = \"C:\\\\AREAS\\\\NODEDIF\"\n");
    writeTic("A.TIC", crlfLines({"Area NODEDIFF", "File a.zip"}));
    writeInbound("A.ZIP", "a");
    EXPECT_EQ(runTold(), processor::kExitBadSettings);
    // Only the start is compared; what follows the last colon is left open.
    EXPECT_TRUE(told_.starts_with("ticproc: korveld.toml:3:13: directory \"C:\\AREAS\\NODEDIF\" is not there: "))
        << told_;
    EXPECT_TRUE(ticThere("A.TIC"));
    EXPECT_TRUE(inboundThere("A.ZIP"));
    EXPECT_FALSE(listThere());
}

TEST_F(AreasTest, TheLogHasALinePerTicFileAndPerRunStartAndEnd) {
    writeSettings(std::string("unknown_areas = \"reject\"\n[log]\nfile = \"C:\\\\TICPROC.LOG\"\n") + kTwoAreas);
    writeTic("A.TIC", crlfLines({"Area NODEDIFF", "File a.zip"}));
    // MISSING.ZIP is never written to the inbound directory, which is what makes this TIC file a
    // missing one.
    writeTic("B.TIC", crlfLines({"Area NODEDIFF", "File missing.zip"}));
    // The name holds a raw ESC byte, the start of a terminal control sequence. The log must show
    // it as the four characters \x1B, so that reading the log cannot drive a terminal.
    writeTic("C.TIC", crlfLines({"Area X\x1b[2J", "File c.zip"}));
    writeInbound("A.ZIP", "abc");
    writeInbound("C.ZIP", "c");
    // Taken before the run, because the run deletes and renames TIC files and the order could not
    // be read from the directory afterwards.
    const std::vector<std::string> order = searchOrder("C:\\TIC\\*.TIC");
    ::umask(022);
    ASSERT_EQ(runTold(), 0);
    const std::string log = scratch().read("TICPROC.LOG");
    // Each line: the time in ISO 8601 with its offset, then the text.
    std::vector<std::string> texts;
    // Only text ended by a newline counts as a line; a last line without one would be left out and
    // make the comparison with expected fail.
    for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = log.substr(at, end - at);
        // Asserted before the indexing below. In "2027-01-15T12:34:56+01:00 text" the T is at 10,
        // the offset's sign at 19, its colon at 22 and the space at 25, so the text starts at 26.
        ASSERT_GT(line.size(), 26u) << line;
        EXPECT_EQ(line[4], '-');
        EXPECT_EQ(line[10], 'T');
        // UTC has to be written as a numeric offset too; a "Z" here would fail.
        EXPECT_TRUE(line[19] == '+' || line[19] == '-') << line;
        EXPECT_EQ(line[22], ':') << line;
        EXPECT_EQ(line[25], ' ') << line;
        texts.push_back(line.substr(26));
    }
    // The missing and the rejected file are final at once, in the order the
    // run takes the TIC files up; the placed one when its group is settled.
    const std::string missing = "B.TIC: area \"NODEDIFF\" file \"MISSING.ZIP\": missing for C:\\AREAS\\NODEDIFF\\";
    const std::string rejected =
        "C.TIC: area \"X\\x1B[2J\" file \"C.ZIP\": rejected area: the area \"X\\x1B[2J\" is "
        "not carried; unknown_areas = \"reject\"; TIC file renamed to C.ARE";
    std::vector<std::string> expected{"run started: 3 TIC files in C:\\TIC\\"};
    // Follows the order found before the run, as the search need not return B before C. A.TIC is
    // passed over here because its line comes after the loop.
    for (const std::string& tic : order) {
        if (tic == "B.TIC") expected.push_back(missing);
        if (tic == "C.TIC") expected.push_back(rejected);
    }
    expected.push_back("A.TIC: area \"NODEDIFF\" file \"A.ZIP\" size 3: placed in C:\\AREAS\\NODEDIFF\\");
    expected.push_back("run ended: 1 placed, 0 duplicate, 1 missing, 0 bad CRC, 1 rejected area, 0 not placed");
    EXPECT_EQ(texts, expected) << log;
    // The mode is 0640. The umask 022 alone would leave a file created with 0666 readable by
    // others, so the missing bit must come from the program.
    EXPECT_EQ(fs::status(scratch() / "TICPROC.LOG").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Appended, never cut: the next run adds its lines.
    ASSERT_EQ(runTold(), 0);
    // The whole first log must still be the start of the file, so a truncated or rewritten log
    // fails here.
    EXPECT_TRUE(scratch().read("TICPROC.LOG").starts_with(log));
}

// A log that is a link or a pipe is refused, told once, and the run goes on;
// nothing waits on the pipe.
TEST_F(AreasTest, ALogThatIsALinkOrAPipeIsRefusedAndTheRunGoesOn) {
    // The link points at this file; its unchanged contents at the end show that nothing was
    // written through the link.
    scratch().write("ELSEWHERE", "kept");
    fs::create_symlink(scratch() / "ELSEWHERE", scratch() / "LINK.LOG");
    // Opening a pipe for writing normally blocks until a reader opens it, and there is none here,
    // so a plain open would hang the test.
    ASSERT_EQ(::mkfifo((scratch() / "PIPE.LOG").c_str(), 0644), 0);
    for (const char* name : {"LINK.LOG", "PIPE.LOG"}) {
        SCOPED_TRACE(name);
        writeSettings(std::string("[log]\nfile = \"C:\\\\") + name + "\"\n");
        writeTic("A.TIC", crlfLines({"File a.zip"}));
        writeInbound("A.ZIP", "a");
        // Removes the copy placed in the pass before, which would otherwise make A.ZIP a
        // duplicate. In the first pass there is nothing to remove, which fs::remove reports
        // without an error.
        fs::remove(scratch() / "FILES" / "A.ZIP");
        ASSERT_EQ(runTold(), 0);
        EXPECT_TRUE(placed("A.ZIP"));
        EXPECT_NE(told_.find(std::string("ticproc: the log C:\\") + name + " cannot be written: "), std::string::npos)
            << told_;
    }
    EXPECT_EQ(scratch().read("ELSEWHERE"), "kept");
}

TEST_F(AreasTest, CheckSaysWhatStandsInTheWayAndTouchesNothing) {
    writeSettings(std::string("[log]\nfile = \"C:\\\\TICPROC.LOG\"\n") + kTwoAreas);
    writeTic("A.TIC", crlfLines({"Area NODEDIFF", "File a.zip"}));
    writeInbound("A.ZIP", "a");
    testing::internal::CaptureStdout();
    // --check reports on standard output, hence the capture of stdout here instead of runTold().
    EXPECT_EQ(run({"--check"}), 0);
    std::string shown = testing::internal::GetCapturedStdout();
    const std::string root = scratch().path().string();
    EXPECT_NE(shown.find("area \"NODEDIFF\": " + root + "/AREAS/NODEDIFF: ok\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("destination (KORVELD.CFG): " + root + "/FILES: ok\n"), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("ticproc: a run could work\n")) << shown;
    EXPECT_TRUE(ticThere("A.TIC"));
    EXPECT_FALSE(listThere());
    // The log is configured but must not be created either, since a check leaves no trace on the
    // disk.
    EXPECT_FALSE(scratch().exists("TICPROC.LOG"));

    fs::remove_all(scratch() / "TEMP");
    // Read and search permission without write: the directory is found, but nothing could be
    // stored in it.
    fs::permissions(scratch() / "AREAS" / "HOBBY", fs::perms::owner_read | fs::perms::owner_exec);
    testing::internal::CaptureStdout();
    // The code is kept in a variable so that the permissions can be restored before any check,
    // leaving the directory removable whatever the outcome.
    const int code = run({"--check"});
    shown = testing::internal::GetCapturedStdout();
    fs::permissions(scratch() / "AREAS" / "HOBBY", fs::perms::owner_all);
    EXPECT_EQ(code, processor::kExitBadSettings);
    EXPECT_NE(shown.find("temporary directory: " + root + "/TEMP: missing\n"), std::string::npos) << shown;
    // Root may write whatever the permission bits say, so HOBBY would be reported as ok. The exit
    // code above holds even then, because TEMP is missing.
    if (::geteuid() != 0) {
        EXPECT_NE(shown.find("area \"[HBR] Newsletter\": " + root + "/AREAS/HOBBY: not writable"), std::string::npos)
            << shown;
    }
    EXPECT_NE(shown.find("a run would not work\n"), std::string::npos) << shown;
}

// A run that died after its copies took their names in two areas' directories
// and one made by unknown_areas = "create": the next run lists each once and
// deletes its inbound and TIC files; a journal naming a directory no area
// has is not acted on.
TEST_F(AreasTest, AnInterruptedRunsJournalIsFinishedInEveryArea) {
    writeSettings(std::string("unknown_areas = \"create\"\nareas_root = \"C:\\\\AREAS\"\n") + kTwoAreas);
    // FSX_INFO has no [[area]] entry and is valid only because it lies below areas_root. ELSEWHERE
    // exists too but belongs to no area, which is the only thing that sets FOUR.ZIP apart.
    fs::create_directories(scratch() / "AREAS" / "FSX_INFO");
    fs::create_directories(scratch() / "ELSEWHERE");
    processor::Journal journal;
    journal.offset = 0;
    const struct {
        const char* directory;  // below the scratch directory
        const char* dos;
        const char* name;
    } placedBefore[] = {
        {"AREAS/NODEDIFF", "C:\\AREAS\\NODEDIFF\\", "ONE.ZIP"},
        {"AREAS/HOBBY", "C:\\AREAS\\HOBBY\\", "TWO.ZIP"},
        {"AREAS/FSX_INFO", "C:\\AREAS\\FSX_INFO\\", "THREE.ZIP"},
        {"ELSEWHERE", "C:\\ELSEWHERE\\", "FOUR.ZIP"},
    };
    std::string entries;
    for (const auto& p : placedBefore) {
        scratch().write(std::string(p.directory) + "/" + p.name, "bytes");
        writeInbound(p.name, "bytes");
        // The stem up to the dot gives the TIC name: ONE.ZIP goes with ONE.TIC.
        const std::string tic = std::string(p.name).substr(0, std::string(p.name).find('.')) + ".TIC";
        writeTic(tic, crlfLines({"Area X", std::string("File ") + p.name}));
        const dos::Host freshHost;  // nothing known yet of what the test wrote
        processor::FileIdentity copy;
        processor::FileVersion inbound, ticVersion;
        // The journal describes the files as they are on disk now. Identities and versions are
        // therefore read after the writes above, and through the same DOS paths that the journal
        // entry names.
        ASSERT_TRUE(processor::pathIdentity((std::string(p.dos) + p.name).c_str(), copy));
        ASSERT_TRUE(processor::pathVersion((std::string("C:\\INBOUND\\") + p.name).c_str(), inbound));
        ASSERT_TRUE(processor::pathVersion(("C:\\TIC\\" + tic).c_str(), ticVersion));
        processor::JournalFile file;
        file.identity = copy;
        // Both deletions are still open, as after a run that died once its copies had their names.
        file.deleteInbound = file.deleteTic = true;
        file.destination = std::string(p.dos) + p.name;
        file.inbound = std::string("C:\\INBOUND\\") + p.name;
        file.ticPath = "C:\\TIC\\" + tic;
        file.entry = std::string(p.name) + "  recovered\r\n";
        file.inboundVersion = inbound;
        file.ticVersion = ticVersion;
        journal.files.push_back(file);
    }
    // The journal lies in the TIC directory under its prefix, where the next run finds it.
    scratch().write("TIC/" + std::string(processor::kJournalPrefix) + "99999-1", processor::formatJournal(journal));
    ASSERT_EQ(run(), 0);
    // The journal's three, then FOUR.TIC taken up as a new TIC file (its
    // area X made below the root); the journal's FOUR.ZIP never listed.
    const std::string list = this->list();
    EXPECT_TRUE(list.starts_with("ONE.ZIP  recovered\r\nTWO.ZIP  recovered\r\nTHREE.ZIP  recovered\r\nFOUR.ZIP "))
        << list;
    EXPECT_EQ(list.find("FOUR.ZIP  recovered"), std::string::npos) << list;
    EXPECT_TRUE(inArea("X", "FOUR.ZIP"));
    // The copy that the journal claimed outside the areas is left as it was.
    EXPECT_EQ(scratch().read("ELSEWHERE/FOUR.ZIP"), "bytes");
    EXPECT_EQ(namesIn("INBOUND"), std::vector<std::string>{});
    // Empty means that the journal file itself is gone as well, not only the four TIC files.
    EXPECT_EQ(namesIn("TIC"), std::vector<std::string>{});
}

}  // namespace
}  // namespace korveld::test
