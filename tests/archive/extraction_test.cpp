// Descriptions out of real archives: archives made by the real archivers,
// processed by ticproc with COMSPEC naming ticcmd and the default commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "archive_tools.h"
#include "processor/screen.h"
#include "processor_fixture.h"
#include "ui/kit.h"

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
                        const std::vector<std::pair<std::string, std::string>>& files) {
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
        std::vector<std::string> args = {"ticproc"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        return runCollected(program, args, scratch().path()).status;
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
    processor::RunHooks hooks;
    hooks.today = sampleDate;
    hooks.afterEachTic = [&] {
        ui::refreshScreen();  // what the backend shows, not only the model
        seen.screen = shown->shown();
        seen.activityActive = ui::activeWindow() == processor::processorWindows().activity;
        seen.keysLeft = shown->keysLeft();
        seen.suspends = shown->suspendCount();
    };
    const char* argv[] = {"ticproc"};
    dos::forgetDirectoryCache();
    processor::runProcessor(1, argv, std::move(backend), hooks);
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
