// Descriptions out of real archives: archives made by the real archivers,
// processed by ticproc with COMSPEC naming ticcmd and the default commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "archive_tools.h"
#include "dos/host.h"
#include "processor/screen.h"
#include "processor_fixture.h"
#include "support/search_order.h"
#include "ui/kit.h"
#include "ui/spawn.h"

namespace korveld::test {
namespace {

const std::string kDizUpper = "Dizzy upper: from the archive\r\nIts second line\r\n";
const std::string kDizLower = "Dizzy lower: from the archive\r\n";

class ExtractionTest : public ProcessorTest {
protected:
    void SetUp() override {
        ProcessorTest::SetUp();
        const char* comspec = std::getenv("COMSPEC");
        hadComspec_ = comspec != nullptr;
        if (comspec) savedComspec_ = comspec;
        ::setenv("COMSPEC", ticcmdPath().c_str(), 1);
    }
    void TearDown() override {
        if (hadComspec_) ::setenv("COMSPEC", savedComspec_.c_str(), 1);
        else ::unsetenv("COMSPEC");
        ProcessorTest::TearDown();
    }

    void skipWithout(const KindInfo& info) {
        if (installed(info.maker).empty() || installed(info.reader).empty())
            GTEST_SKIP() << info.maker << " or " << info.reader << " is not installed";
    }
    // An archive in the inbound directory; its first byte must mark its kind.
    void inboundArchive(Kind kind, const std::string& name,
                        const std::vector<korveld::test::Member>& files) {
        ASSERT_EQ(makeArchive(kind, scratch().path() / "INBOUND", name, files), 0) << name;
        const std::string bytes = scratch().read("INBOUND/" + name);
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(static_cast<unsigned char>(bytes[0]), kindInfo(kind).signature) << name;
    }
    // Runs the ticproc program itself when it is built, else the processor
    // in this process.
    int runTicproc(const std::vector<std::string>& arguments = {}) {
        const std::string program = ticprocPath();
        if (program.empty()) return run(arguments);
        return runProgram(arguments).status;
    }
    // The ticproc program itself, headless, with what it wrote.
    Collected runProgram(const std::vector<std::string>& arguments = {}, const std::vector<std::string>& environment = {},
                         long fileSizeLimit = 0) {
        std::vector<std::string> args = {"ticproc"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        return runCollected(ticprocPath(), args, scratch().path(), environment, fileSizeLimit);
    }
    void skipWithoutProgram() {
        if (ticprocPath().empty()) GTEST_SKIP() << "ticproc is not built";
    }
    // Nothing of an extraction is left behind.
    void expectNoLeftovers() {
        EXPECT_TRUE(namesIn("TEMP").empty());
        EXPECT_FALSE(scratch().exists("TICSWAP.SWP"));
    }

    bool hadComspec_ = false;
    std::string savedComspec_;
};

class EachKind : public ExtractionTest, public ::testing::WithParamInterface<Kind> {};

// One run over four TIC files of one archive kind: FILE_ID.DIZ in upper and
// in lower case (with DESC and LDESC lines before and after the FILE line),
// an archive without FILE_ID.DIZ, and a damaged one.
TEST_P(EachKind, TheDescriptionComesFromTheArchive) {
    const KindInfo& info = kindInfo(GetParam());
    skipWithout(info);
    const std::string ext = info.ending;
    inboundArchive(GetParam(), "UPPER." + ext, {{"FILE_ID.DIZ", kDizUpper}});
    inboundArchive(GetParam(), "LOWER." + ext, {{"file_id.diz", kDizLower}, {"OTHER.TXT", "x"}});
    inboundArchive(GetParam(), "NODIZ." + ext, {{"README.TXT", "no description here"}});
    std::string damaged = scratch().read("INBOUND/UPPER." + ext).substr(0, 1) + std::string(300, '\x7F');
    writeInbound("DAMAGED." + ext, damaged);

    writeTic("A1.TIC", crlfLines({"Area TESTS", "Desc Tic desc one", "File upper." + ext, "LDesc Tic ldesc one"}));
    writeTic("A2.TIC", crlfLines({"Area TESTS", "LDesc Tic ldesc two", "File lower." + ext, "Desc Tic desc two"}));
    writeTic("A3.TIC", crlfLines({"Area TESTS", "File nodiz." + ext, "Desc Stays three"}));
    writeTic("A4.TIC", crlfLines({"Area TESTS", "Desc Stays four", "File damaged." + ext}));
    ASSERT_EQ(runTicproc(), 0);

    const std::string list = this->list();
    EXPECT_NE(list.find("Dizzy upper: from the archive"), std::string::npos) << list;
    EXPECT_NE(list.find("Its second line"), std::string::npos) << list;
    EXPECT_NE(list.find("Dizzy lower: from the archive"), std::string::npos) << list;
    EXPECT_EQ(list.find("Tic desc"), std::string::npos) << list;
    EXPECT_EQ(list.find("Tic ldesc"), std::string::npos) << list;
    EXPECT_NE(list.find("Stays three"), std::string::npos) << list;
    EXPECT_NE(list.find("Stays four"), std::string::npos) << list;
    for (const char* name : {"UPPER.", "LOWER.", "NODIZ.", "DAMAGED."}) EXPECT_TRUE(placed(name + ext)) << name;
    expectNoLeftovers();
}

INSTANTIATE_TEST_SUITE_P(Archivers, EachKind, ::testing::Values(Kind::Zip, Kind::Arj, Kind::Lha, Kind::Arc),
                         [](const auto& param) { return std::string(kindInfo(param.param).label); });

// Runs where the archiver cannot give a description: the TIC description
// stays and the run goes on.
TEST_F(ExtractionTest, WhenNoArchiverRunsTheTicDescriptionStays) {
    const KindInfo& info = kindInfo(Kind::Zip);
    skipWithout(info);
    struct Case {
        const char* name;
        const char* zipCommand;
        const char* comspec;  // nullptr: ticcmd
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"empty command", "", nullptr, {}},
        {"missing interpreter", "PKUNZIP.EXE %1 %2 %3", "C:\\NOWHERE\\TICCMD", {}},
        {"no expanded memory", "PKUNZIP.EXE %1 %2 %3", nullptr, {"/SWAPTYPE:E"}},
        {"no extended memory", "PKUNZIP.EXE %1 %2 %3", nullptr, {"/SWAPTYPE:X"}},
        {"missing archiver", "NOSUCHARC.EXE %1 %2 %3", nullptr, {}},
    };
    for (const Case& c : cases) {
        config::setField(configuration().zipCommand, c.zipCommand);
        writeConfig();
        ::setenv("COMSPEC", c.comspec ? c.comspec : ticcmdPath().c_str(), 1);
        std::filesystem::remove(scratch().path() / "NEWFILES.TXT");
        inboundArchive(Kind::Zip, "CASE.ZIP", {{"FILE_ID.DIZ", kDizUpper}});
        writeTic("C1.TIC", crlfLines({"Area TESTS", "File case.zip", "Desc From the TIC"}));
        writeTic("C2.TIC", crlfLines({"Area TESTS", "File after.txt", "Desc The next one"}));
        writeInbound("AFTER.TXT", "plain");
        ASSERT_EQ(runTicproc(c.arguments), 0) << c.name;
        const std::string list = this->list();
        EXPECT_NE(list.find("From the TIC"), std::string::npos) << c.name << "\n" << list;
        EXPECT_EQ(list.find("Dizzy"), std::string::npos) << c.name << "\n" << list;
        EXPECT_NE(list.find("The next one"), std::string::npos) << c.name << "\n" << list;
        EXPECT_TRUE(placed("CASE.ZIP")) << c.name;
        expectNoLeftovers();
        std::filesystem::remove(scratch().path() / "FILES" / "CASE.ZIP");
        std::filesystem::remove(scratch().path() / "FILES" / "AFTER.TXT");
    }
}

// Without COMSPEC the ticcmd installed beside ticproc is the command
// interpreter; as that ticcmd, ticproc takes its steps itself and the
// archiver is its own child (a stand-in arj along PATH tells whose child it
// is: ticcmd never becomes arj, so through ticcmd its parent would be
// ticcmd). The checks stay: a member over the limit keeps the TIC
// description.
TEST_F(ExtractionTest, WithoutComspecTheTicCmdBesideTicprocIsTheInterpreter) {
    skipWithoutProgram();
    skipWithout(kindInfo(Kind::Arj));
    std::filesystem::create_directories(scratch() / "BIN");
    scratch().write("BIN/arj", "#!/bin/sh\ncat /proc/$PPID/comm >> '" + (scratch() / "PARENTS.TXT").string() +
                                   "'\nexec '" + installed("arj") + "' \"$@\"\n");
    std::filesystem::permissions(scratch() / "BIN" / "arj", std::filesystem::perms::owner_all);
    inboundArchive(Kind::Arj, "OWN.ARJ", {{"FILE_ID.DIZ", kDizUpper}});
    std::string big;
    while (big.size() < 70000) big += "A description line far too long to be one.\r\n";
    inboundArchive(Kind::Arj, "BIG.ARJ", {{"FILE_ID.DIZ", big}});
    writeTic("O1.TIC", crlfLines({"Area TESTS", "File own.arj", "Desc From the TIC"}));
    writeTic("O2.TIC", crlfLines({"Area TESTS", "File big.arj", "Desc Kept: the member is too big"}));
    ::unsetenv("COMSPEC");
    const char* path = std::getenv("PATH");
    const Collected run =
        runProgram({}, {"PATH=" + (scratch() / "BIN").string() + ":" + (path ? path : "/usr/bin:/bin")});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(run.errors.empty()) << run.errors;
    const std::string list = this->list();
    EXPECT_NE(list.find("Dizzy upper: from the archive"), std::string::npos) << list;
    EXPECT_NE(list.find("Kept: the member is too big"), std::string::npos) << list;
    EXPECT_EQ(list.find("A description line far too long"), std::string::npos) << list;
    EXPECT_EQ(scratch().read("PARENTS.TXT"), "ticproc\n");  // arj ran once, for OWN.ARJ only
    expectNoLeftovers();
}

// A command interpreter that cannot be found or run is told once a run, on
// standard error of a headless run, not once per archive; every archive
// keeps its TIC description and the run ends as usual. Without COMSPEC and
// without a ticcmd beside ticproc, the interpreter is COMMAND.COM in the
// current directory.
TEST_F(ExtractionTest, AnInterpreterThatCannotRunIsToldOnce) {
    skipWithoutProgram();
    skipWithout(kindInfo(Kind::Zip));
    // ticproc alone in a folder of its own: no ticcmd beside it.
    std::filesystem::create_directories(scratch() / "ALONE");
    std::filesystem::copy_file(ticprocPath(), scratch() / "ALONE" / "ticproc");
    struct Case {
        const char* name;
        const char* comspec;  // nullptr: unset
        std::string program;
        const char* told;
    };
    const Case cases[] = {
        {"a missing COMSPEC", "C:\\NOWHERE\\TICCMD", ticprocPath(), "C:\\NOWHERE\\TICCMD ("},
        {"no COMSPEC, no ticcmd beside", nullptr, (scratch() / "ALONE" / "ticproc").string(), "COMMAND.COM ("},
    };
    for (const Case& c : cases) {
        if (c.comspec)
            ::setenv("COMSPEC", c.comspec, 1);
        else
            ::unsetenv("COMSPEC");
        std::filesystem::remove(scratch().path() / "NEWFILES.TXT");
        for (const char* name : {"ONE", "TWO", "THREE"}) {
            std::filesystem::remove(scratch().path() / "FILES" / (std::string(name) + ".ZIP"));
            inboundArchive(Kind::Zip, std::string(name) + ".ZIP", {{"FILE_ID.DIZ", kDizUpper}});
            writeTic(std::string(name) + ".TIC",
                     crlfLines({"Area TESTS", "File " + std::string(name) + ".zip", "Desc From the TIC"}));
        }
        const Collected run = runCollected(c.program, {"ticproc"}, scratch().path());
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.errors;
        std::size_t told = 0;
        for (std::size_t at = run.errors.find("cannot be run"); at != std::string::npos;
             at = run.errors.find("cannot be run", at + 1))
            ++told;
        EXPECT_EQ(told, 1u) << c.name << ": " << run.errors;
        EXPECT_NE(run.errors.find("ticproc: the command interpreter " + std::string(c.told)), std::string::npos)
            << c.name << ": " << run.errors;
        EXPECT_NE(run.errors.find("archives keep their TIC descriptions"), std::string::npos) << run.errors;
        const std::string list = this->list();
        std::size_t kept = 0;
        for (std::size_t at = list.find("From the TIC"); at != std::string::npos;
             at = list.find("From the TIC", at + 1))
            ++kept;
        EXPECT_EQ(kept, 3u) << c.name << "\n" << list;
        expectNoLeftovers();
    }
}

// Where ticproc takes the steps of the ticcmd beside it, a host archiver
// that is not installed is told once a run, not once per archive, and the
// archives keep their TIC descriptions.
TEST_F(ExtractionTest, AHostArchiverThatIsNotInstalledIsToldOnce) {
    skipWithoutProgram();
    skipWithout(kindInfo(Kind::Zip));
    for (const char* name : {"ONE", "TWO"}) {
        inboundArchive(Kind::Zip, std::string(name) + ".ZIP", {{"FILE_ID.DIZ", kDizUpper}});
        writeTic(std::string(name) + ".TIC",
                 crlfLines({"Area TESTS", "File " + std::string(name) + ".zip", "Desc From the TIC"}));
    }
    std::filesystem::create_directories(scratch() / "EMPTY");
    ::unsetenv("COMSPEC");
    const Collected run = runProgram({}, {"PATH=" + (scratch() / "EMPTY").string()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors,
              "ticproc: unzip is not installed (looked along PATH); ZIP archives keep their TIC descriptions\n");
    const std::string list = this->list();
    EXPECT_EQ(list.find("Dizzy"), std::string::npos) << list;
    EXPECT_NE(list.find("From the TIC"), list.rfind("From the TIC")) << list;
    expectNoLeftovers();
}

// A FILE_ID.DIZ as BBS authors wrote them: a CP437 box frame 42 columns
// wide, CR LF line ends and no line end after the last line. Each of its
// lines becomes a line of the entry, frame bytes and inner blanks kept.
TEST_F(ExtractionTest, AFramedFileIdDizBecomesTheEntryLineForLine) {
    skipWithout(kindInfo(Kind::Zip));
    const std::string diz = fixture("FILE_ID.DIZ");
    inboundArchive(Kind::Zip, "TIDETBL.ZIP", {{"FILE_ID.DIZ", diz}});
    writeTic("T1.TIC", crlfLines({"Area HBR_DOORS", "File tidetbl.zip", "Desc From the TIC"}));
    ASSERT_EQ(runTicproc(), 0);
    const std::string list = this->list();
    EXPECT_EQ(list.find("From the TIC"), std::string::npos) << list;
    std::size_t at = 0, lines = 0;
    for (std::size_t start = 0; start < diz.size(); ++lines) {
        std::size_t end = diz.find("\r\n", start);
        if (end == std::string::npos) end = diz.size();
        const std::string line = diz.substr(start, end - start) + "\r\n";
        at = list.find(line, at);
        ASSERT_NE(at, std::string::npos) << "line " << lines + 1 << " of FILE_ID.DIZ\n" << list;
        start = end + 2;
    }
    EXPECT_EQ(lines, 10u);
    expectNoLeftovers();
}

// A full group of pending copies is settled before an archiver starts
// (the child would start with all their open files): every file is
// listed once, in the order of the TIC files, the archive with the text
// from its FILE_ID.DIZ.
TEST_F(ExtractionTest, AGroupSettledBeforeTheArchiverKeepsEveryEntryInOrder) {
    skipWithout(kindInfo(Kind::Zip));
    inboundArchive(Kind::Zip, "Q0000.ZIP", {{"FILE_ID.DIZ", kDizUpper}});
    writeTic("Q0000.TIC", crlfLines({"Area PLAIN", "File Q0000.ZIP", "Desc From the TIC"}));
    writeInbound("R0000.DAT", "after");
    writeTic("R0000.TIC", crlfLines({"Area PLAIN", "File R0000.DAT", "Desc After the archive"}));
    // Plain files until more than a settled group's worth of them comes
    // before the archive in the order the run takes them up.
    const auto before = [] {
        const std::vector<std::string> order = searchOrder("C:\\TIC\\*.TIC");
        return static_cast<std::size_t>(std::find(order.begin(), order.end(), "Q0000.TIC") - order.begin());
    };
    int plain = 0;
    for (; plain < 4000 && (plain < 140 || before() <= processor::kGroupFilesBeforeChild + 10); ++plain) {
        char name[16];
        std::snprintf(name, sizeof name, "P%04d", plain);
        writeInbound(std::string(name) + ".DAT", "plain");
        writeTic(std::string(name) + ".TIC", crlfLines({"Area PLAIN", "File " + std::string(name) + ".DAT",
                                                        "Desc Plain file " + std::to_string(plain)}));
    }
    ASSERT_GT(before(), processor::kGroupFilesBeforeChild);
    const std::vector<std::string> order = searchOrder("C:\\TIC\\*.TIC");
    ASSERT_EQ(runTicproc(), 0);
    const std::string list = this->list();
    std::size_t at = 0;
    for (const std::string& tic : order) {
        const std::string stem = tic.substr(0, tic.size() - 4);
        const std::string entry = stem + (stem == "Q0000" ? ".ZIP" : ".DAT");
        const std::size_t found = list.find(entry, at);
        ASSERT_NE(found, std::string::npos) << entry << "\n" << list;
        at = found;
        if (stem == "Q0000") {
            EXPECT_EQ(list.find("Dizzy upper: from the archive", at), at + 33) << list;
        }
    }
    EXPECT_EQ(list.find("From the TIC"), std::string::npos);
    EXPECT_EQ(namesIn("FILES").size(), static_cast<std::size_t>(plain + 2));
    EXPECT_TRUE(namesIn("TIC").empty());
    expectNoLeftovers();
}

// The swap type D goes to disk like A: the archiver runs.
TEST_F(ExtractionTest, SwapTypeDiskRunsTheArchiver) {
    skipWithout(kindInfo(Kind::Zip));
    inboundArchive(Kind::Zip, "DISK.ZIP", {{"FILE_ID.DIZ", kDizUpper}});
    writeTic("D1.TIC", crlfLines({"Area TESTS", "File disk.zip", "Desc From the TIC"}));
    ASSERT_EQ(runTicproc({"/SWAPTYPE:D"}), 0);
    EXPECT_NE(list().find("Dizzy upper"), std::string::npos) << list();
    expectNoLeftovers();
}

// A host archiver named in the template directly, found along PATH, with
// the DOS paths turned into host ones by ticcmd.
TEST_F(ExtractionTest, AHostArchiverInTheTemplate) {
    skipWithout(kindInfo(Kind::Zip));
    config::setField(configuration().zipCommand, "unzip -Cjo %1 %2 -d %3");
    writeConfig();
    inboundArchive(Kind::Zip, "HOST.ZIP", {{"file_id.diz", kDizLower}});
    writeTic("H1.TIC", crlfLines({"Area TESTS", "File host.zip", "Desc From the TIC"}));
    ASSERT_EQ(runTicproc(), 0);
    EXPECT_NE(list().find("Dizzy lower"), std::string::npos) << list();
    expectNoLeftovers();
}

// A failed or cut-short extraction never replaces the TIC description: a
// temporary directory that fills while unzip writes (a file size limit
// stands in for a full disk) and a zip bomb whose FILE_ID.DIZ is far over
// any description. The TIC description is listed; the archives are placed.
TEST_F(ExtractionTest, AFailedExtractionKeepsTheTicDescription) {
    skipWithout(kindInfo(Kind::Zip));
    skipWithoutProgram();
    std::string text;
    for (int line = 0; text.size() < 20000; ++line) text += "Cut short line " + std::to_string(line) + "\r\n";
    std::string bomb;
    while (bomb.size() < 200000) bomb += "Bomb line that repeats and repeats\r\n";
    inboundArchive(Kind::Zip, "CUT.ZIP", {{"FILE_ID.DIZ", text}});
    inboundArchive(Kind::Zip, "BOMB.ZIP", {{"FILE_ID.DIZ", bomb}});
    writeTic("B1.TIC", crlfLines({"Area TESTS", "File cut.zip", "Desc Cut kept from the TIC"}));
    writeTic("B2.TIC", crlfLines({"Area TESTS", "File bomb.zip", "Desc Bomb kept from the TIC"}));
    // Room for the run's own files (the list, the copies, its journal), not
    // for the 20,000 bytes of the first FILE_ID.DIZ.
    const Collected run = runProgram({}, {}, 8192);
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string list = this->list();
    EXPECT_NE(list.find("Cut kept from the TIC"), std::string::npos) << list;
    EXPECT_NE(list.find("Bomb kept from the TIC"), std::string::npos) << list;
    EXPECT_EQ(list.find("Cut short line"), std::string::npos) << list;
    EXPECT_EQ(list.find("Bomb line"), std::string::npos) << list;
    EXPECT_TRUE(placed("CUT.ZIP"));
    EXPECT_TRUE(placed("BOMB.ZIP"));
    expectNoLeftovers();
}

// A hand-configured command has no promise beyond its exit code: 0 is
// success, and so is 1 (the archivers' warning after a good extraction)
// where a FILE_ID.DIZ came out; any other code or a signal keeps the TIC
// description; and what it leaves is taken only when it is a whole,
// non-empty text of at most 64 KiB.
TEST_F(ExtractionTest, AHandConfiguredCommandIsTakenOnlyOnSuccessWithText) {
    skipWithoutProgram();
    struct Case {
        const char* name;
        std::string written;  // FILE_ID.DIZ as the command leaves it ("-": none)
        int exitCode;
        bool taken;
    };
    const Case cases[] = {
        {"success", "Hand made description\r\n", 0, true},
        {"a warning", "Hand made description\r\n", 1, true},
        {"a warning, nothing written", "-", 1, false},
        {"a warning, an empty file", "", 1, false},
        {"a failure", "Hand made description\r\n", 2, false},
        {"a crash", "Hand made description\r\n", -1, false},
        {"an empty file", "", 0, false},
        {"blank lines only", "\r\n  \r\n\t\r\n", 0, false},
        {"over 64 KiB", "Hand made description\r\n" + std::string(70000, 'x'), 0, false},
    };
    const std::string temp = (scratch().path() / "TEMP").string();
    for (const Case& c : cases) {
        scratch().write("DIZ.SRC", c.written);
        const std::string end = c.exitCode < 0 ? "kill -SEGV $$" : "exit " + std::to_string(c.exitCode);
        const std::string copy = c.written == "-" ? "" : "cp DIZ.SRC '" + temp + "/FILE_ID.DIZ'\n";
        scratch().write("HANDCMD", "#!/bin/sh\n" + copy + end + "\n");
        std::filesystem::permissions(scratch() / "HANDCMD", std::filesystem::perms::owner_all);
        ::setenv("COMSPEC", "C:\\HANDCMD", 1);
        std::filesystem::remove(scratch().path() / "NEWFILES.TXT");
        std::filesystem::remove(scratch().path() / "FILES" / "HAND.ZIP");
        writeInbound("HAND.ZIP", "PK\x03\x04 any bytes: the command does not read them");
        writeTic("H1.TIC", crlfLines({"Area TESTS", "File hand.zip", "Desc From the TIC"}));
        ASSERT_EQ(runTicproc(), 0) << c.name;
        const std::string list = this->list();
        EXPECT_EQ(list.find("Hand made description") != std::string::npos, c.taken) << c.name << "\n" << list;
        EXPECT_EQ(list.find("From the TIC") != std::string::npos, !c.taken) << c.name << "\n" << list;
        expectNoLeftovers();
    }
}

// A received file called TICSWAP.SWP in the current directory (here the
// inbound directory) survives an archiver run before it: the swap file
// never truncates, replaces or removes a file the run did not create.
TEST_F(ExtractionTest, AReceivedTicswapSwpSurvivesTheArchiverRun) {
    skipWithout(kindInfo(Kind::Zip));
    config::setField(configuration().inboundDirectory, "C:\\");
    writeConfig();
    ASSERT_EQ(makeArchive(Kind::Zip, scratch().path(), "FIRST.ZIP", {{"FILE_ID.DIZ", kDizUpper}}), 0);
    scratch().write("TICSWAP.SWP", "The received swap-named file, version 1\r\n");
    writeTic("S1.TIC", crlfLines({"Area TESTS", "File first.zip", "Desc From the TIC"}));
    writeTic("S2.TIC", crlfLines({"Area TESTS", "File ticswap.swp", "Desc A file with an unlucky name"}));
    ASSERT_EQ(runTicproc(), 0);
    EXPECT_EQ(placedBytes("TICSWAP.SWP"), "The received swap-named file, version 1\r\n");
    const std::string list = this->list();
    EXPECT_NE(list.find("A file with an unlucky name"), std::string::npos) << list;
    EXPECT_NE(list.find("Dizzy upper"), std::string::npos) << list;
}

// No byte an archiver writes reaches ticproc's own output or errors (under
// cron that is the sysop's mail): not unzip's complaint about a text file
// that begins with "P", not an ARJ archive comment with escape sequences,
// not an encrypted member's password question. With KORVELD_ARCHIVER_LOG
// set, the archivers' output is in that file instead.
TEST_F(ExtractionTest, NoArchiverOutputReachesTicprocsOutput) {
    skipWithout(kindInfo(Kind::Zip));
    skipWithout(kindInfo(Kind::Arj));
    skipWithoutProgram();
    writeInbound("TEXT.ZIP", "Plain text that begins with P, as many received files do.\r\n");
    const auto make = scratch().path() / "MAKE";
    std::filesystem::create_directories(make);
    scratch().write("MAKE/FILE_ID.DIZ", "Secret description\r\n");
    scratch().write("MAKE/COMMENT.TXT", "\x1B]0;PWNED\x07\x1B[2JARCHIVE COMMENT\r\n");
    ASSERT_EQ(runQuietly({"zip", "-q", "-P", "secret", "LOCKED.ZIP", "FILE_ID.DIZ"}, make), 0);
    ASSERT_EQ(runQuietly({"arj", "a", "-y", "-zCOMMENT.TXT", "NOTED.ARJ", "FILE_ID.DIZ"}, make), 0);
    std::filesystem::rename(make / "LOCKED.ZIP", scratch().path() / "INBOUND" / "LOCKED.ZIP");
    std::filesystem::rename(make / "NOTED.ARJ", scratch().path() / "INBOUND" / "NOTED.ARJ");
    writeTic("O1.TIC", crlfLines({"Area TESTS", "File text.zip", "Desc Text"}));
    writeTic("O2.TIC", crlfLines({"Area TESTS", "File locked.zip", "Desc Locked"}));
    writeTic("O3.TIC", crlfLines({"Area TESTS", "File noted.arj", "Desc Noted"}));

    const std::string logPath = (scratch().path() / "ARCHIVERS.LOG").string();
    const Collected run = runProgram({}, {std::string(ui::kChildLogVariable) + "=" + logPath});
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const char* text : {"End-of-central", "PWNED", "ARCHIVE COMMENT", "ARJ32", "password", "ticcmd", "unzip"}) {
        EXPECT_EQ(run.output.find(text), std::string::npos) << text << "\n" << run.output;
        EXPECT_EQ(run.errors.find(text), std::string::npos) << text << "\n" << run.errors;
    }
    const std::string log = scratch().read("ARCHIVERS.LOG");
    EXPECT_NE(log.find("not a ZIP archive"), std::string::npos) << log;
    EXPECT_NE(log.find("ARCHIVE COMMENT"), std::string::npos) << log;
    EXPECT_NE(log.find("==== "), std::string::npos) << log;
    const std::string list = this->list();
    EXPECT_NE(list.find("Secret description"), std::string::npos) << list;  // the ARJ one
    EXPECT_NE(list.find("Locked"), std::string::npos) << list;
    expectNoLeftovers();
}

// The archiver log's line before each command: seconds since the epoch as
// ever without korveld.toml; with one, the run log's local time in ISO 8601
// with its offset.
TEST_F(ExtractionTest, TheArchiverLogsTimeHasTheRunLogsFormWithASettingsFile) {
    skipWithout(kindInfo(Kind::Zip));
    skipWithoutProgram();
    const std::string logPath = (scratch().path() / "ARCHIVERS.LOG").string();
    for (const bool settings : {false, true}) {
        SCOPED_TRACE(settings ? "korveld.toml" : "no settings file");
        if (settings) scratch().write("korveld.toml", "# nothing but its presence\n");
        std::filesystem::remove(logPath);
        const auto make = scratch().path() / "MAKE";
        std::filesystem::create_directories(make);
        scratch().write("MAKE/FILE_ID.DIZ", "An archive's description\r\n");
        std::filesystem::remove(make / "TEXT.ZIP");
        ASSERT_EQ(runQuietly({"zip", "-q", "TEXT.ZIP", "FILE_ID.DIZ"}, make), 0);
        std::filesystem::rename(make / "TEXT.ZIP", scratch().path() / "INBOUND" / "TEXT.ZIP");
        writeTic("O1.TIC", crlfLines({"Area TESTS", "File text.zip", "Desc Text"}));
        std::filesystem::remove(scratch().path() / "FILES" / "TEXT.ZIP");
        const Collected run = runProgram({}, {std::string(ui::kChildLogVariable) + "=" + logPath});
        ASSERT_EQ(run.status, 0) << run.errors;
        const std::string log = scratch().read("ARCHIVERS.LOG");
        ASSERT_TRUE(log.starts_with("==== ")) << log;
        const std::string stamp = log.substr(5, log.find(' ', 5) - 5);
        if (!settings) {
            EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
        } else {
            ASSERT_EQ(stamp.size(), 25u) << stamp;
            EXPECT_EQ(stamp[10], 'T');
            EXPECT_TRUE(stamp[19] == '+' || stamp[19] == '-') << stamp;
            EXPECT_EQ(stamp[22], ':') << stamp;
        }
    }
}

// What the screen shows after each TIC file, on the test backend.
struct SeenAfterTic {
    ui::Screen screen;
    bool activityActive = false;
    int keysLeft = -1;
    int suspends = -1;
};

// The processor in this process on a test backend with keys waiting (typed
// while the archiver would run).
SeenAfterTic runWithKeys() {
    auto backend = std::make_unique<ui::TestBackend>();
    ui::TestBackend* shown = backend.get();
    shown->queueKeys({ui::key::kEsc, ui::key::kEnter, ui::key::kSpace});
    SeenAfterTic seen;
    processor::Run run(processor::RunVariant{sampleDate});
    processor::RunHooks hooks;
    hooks.afterEachTic = [&] {
        ui::refreshScreen();  // what the backend shows, not only the model
        seen.screen = shown->shown();
        seen.activityActive = ui::activeWindow() == run.screen.windows().activity;
        seen.keysLeft = shown->keysLeft();
        seen.suspends = shown->suspendCount();
    };
    const char* argv[] = {"ticproc"};
    const dos::Host freshHost;  // nothing known yet of what the test wrote
    run.execute(1, argv, std::move(backend), hooks);
    return seen;
}

TEST_F(ExtractionTest, AfterTheArchiverTheProcessorScreenStandsAgainAndKeysAreGone) {
    skipWithout(kindInfo(Kind::Zip));
    const auto oneTic = [&] {
        inboundArchive(Kind::Zip, "SCREEN.ZIP", {{"FILE_ID.DIZ", kDizUpper}});
        writeTic("S1.TIC", crlfLines({"Area TESTS", "File screen.zip", "Desc From the TIC"}));
    };
    // First without an archiver run: the screen to expect.
    config::setField(configuration().zipCommand, "");
    writeConfig();
    oneTic();
    const SeenAfterTic plain = runWithKeys();
    EXPECT_EQ(plain.suspends, 0);
    EXPECT_EQ(plain.keysLeft, 3);  // nothing read them
    bool fileLineShown = false;
    for (const std::string& row : ui::screenText(plain.screen))
        fileLineShown = fileLineShown || row.find("-> SCREEN.ZIP") != std::string::npos;
    EXPECT_TRUE(fileLineShown);

    std::filesystem::remove(scratch().path() / "FILES" / "SCREEN.ZIP");
    config::setField(configuration().zipCommand, "PKUNZIP.EXE %1 %2 %3");
    writeConfig();
    oneTic();
    const SeenAfterTic extracted = runWithKeys();
    EXPECT_EQ(extracted.suspends, 1);
    EXPECT_EQ(extracted.keysLeft, 0);
    EXPECT_TRUE(extracted.activityActive);
    EXPECT_EQ(ui::screenText(extracted.screen), ui::screenText(plain.screen));
    EXPECT_EQ(ui::attributeGrid(extracted.screen), ui::attributeGrid(plain.screen));
    EXPECT_NE(list().find("Dizzy upper"), std::string::npos) << list();
    expectNoLeftovers();
}

}  // namespace
}  // namespace korveld::test
