// The TIC reader on real TIC files: keyword precedence, limits, line ends,
// the FILE value checks, and the sample TIC files as they travel (CR LF).
#include "processor/tic_reader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "config/archive_kind.h"
#include "dos/host.h"
#include "processor/line_reader.h"
#include "processor/replaces.h"
#include "processor/run_state.h"
#include "processor_fixture.h"

namespace korveld::test {
namespace {

class TicReaderTest : public ProcessorTest {
protected:
    void SetUp() override {
        ProcessorTest::SetUp();
        freshRun();
    }

    // A run of its own for each case, on the test's configuration.
    void freshRun() {
        reading_ = std::make_unique<processor::Run>();
        reading_->record = configuration();
        reading_->archiveKindMask = 0;
    }
    processor::Run& reading() { return *reading_; }
    processor::TicState& tic() { return reading_->tic; }

    // Reads a whole TIC file as the run does.
    void readTic(std::string_view bytes) {
        writeTic("READ.TIC", bytes);
        const dos::Host freshHost;  // nothing known yet of what the test wrote
        processor::TicState& state = tic();
        state.file = dos::open("C:\\TIC\\READ.TIC", dos::Access::Read);
        ASSERT_NE(state.file, dos::kNoHandle);
        state.reset();
        state.reader.attach(state.file);
        int guard = 0;
        while (!state.flags.endOfTicFile && ++guard < 100000) processor::readTicLine(reading());
        dos::close(state.file);
        state.file = dos::kNoHandle;
    }

    std::string description() { return tic().description; }

private:
    std::unique_ptr<processor::Run> reading_;
};

struct LineCase {
    const char* what;
    std::string bytes;
    const char* area;  // expected area name
    bool areaSeen;
    const char* description;
};

TEST_F(TicReaderTest, LinesOfATicFileAndWhatTheyGive) {
    const LineCase cases[] = {
        {"area, mixed case", crlfLines({"Area nodediff"}), "NODEDIFF", true, ""},
        {"area, blanks around", crlfLines({"AREA   NODEDIFF  "}), "NODEDIFF", true, ""},
        {"area after a tab is no keyword", crlfLines({"Area\tNODEDIFF"}), "", false, ""},
        {"area longer than 10 is cut", crlfLines({"Area [HNET] INFO"}), "[HNET] INF", true, ""},
        {"last DESC counts", crlfLines({"Desc First", "Desc Second"}), "", false, "Second\r\n"},
        {"empty DESC empties", crlfLines({"Desc First", "Desc "}), "", false, ""},
        {"DESC without blank is no keyword", crlfLines({"Desc First", "Desc"}), "", false, "First\r\n"},
        {"LDESC beats earlier DESC", crlfLines({"Desc Short", "LDesc Line one", "LDesc Line two"}), "", false,
         "Line one\r\nLine two\r\n"},
        {"LDESC beats later DESC", crlfLines({"LDesc Line one", "LDesc Line two", "Desc Short"}), "", false,
         "Line one\r\nLine two\r\n"},
        {"LDESC words removed", crlfLines({"LDesc LDESC ldesc Text"}), "", false, "Text\r\n"},
        {"other keywords ignored", crlfLines({"Origin 1:2/3", "Crc 12345678", "", "Path 1:2/3 0 x"}), "", false,
         ""},
        {"LF line ends", "Area nodediff\nDesc Plain\n", "NODEDIFF", true, "Plain\r\n"},
        {"last line without line end keeps its text", "Area nodediff\r\nDesc Last words", "NODEDIFF", true,
         "Last words\r\n"},
        {"line of one character", crlfLines({"X", "Desc ok"}), "", false, "ok\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshRun();
        readTic(c.bytes);
        EXPECT_STREQ(tic().areaName, c.area);
        EXPECT_EQ(tic().flags.areaSeen, c.areaSeen);
        EXPECT_EQ(description(), c.description);
    }
}

TEST_F(TicReaderTest, LongLineIsCutAndItsRestNeverReadAsALine) {
    // The first 2047 characters are kept. What follows in the same line
    // looks like an AREA line but is skipped with it.
    const std::string line = "Desc " + std::string(2042, 'x') + "Area EVIL";
    readTic(line + "\r\n");
    EXPECT_FALSE(tic().flags.areaSeen);
    readTic(line + "\r\nArea GOOD\r\n");
    EXPECT_STREQ(tic().areaName, "GOOD");
    EXPECT_EQ(description().find("EVIL"), std::string::npos);
}

TEST_F(TicReaderTest, LineOfExactly2047CharactersBeforeItsCrLf) {
    const std::string value(2042, 'z');  // "Desc " + 2042 = 2047
    readTic("Desc " + value + "\r\nArea ok\r\n");
    const std::string text = description();
    std::size_t letters = 0;
    for (char c : text) letters += c == 'z';
    EXPECT_EQ(letters, 2042u);
    EXPECT_STREQ(tic().areaName, "OK");
}

TEST_F(TicReaderTest, FileValuesThatAreNoPlainNameCountAsMissing) {
    // A received file of each name exists where a careless reader would find it.
    writeInbound("GOOD.ZIP", "x");
    scratch().write("OUTSIDE.ZIP", "secret");
    const struct {
        std::string value;
        bool named;
    } cases[] = {
        {"good.zip", true},
        {"  GOOD.ZIP\t", true},
        {"..\\OUTSIDE.ZIP", false},
        {"../OUTSIDE.ZIP", false},
        {"C:OUTSIDE.ZIP", false},
        {"C:\\OUTSIDE.ZIP", false},
        {"/etc/passwd", false},
        {"..", false},
        {".", false},
        {"A B.ZIP", false},
        {"A|B.ZIP", false},
        {"A>B", false},
        {"%1.ZIP", false},
        {"A&B", false},
        {"*.ZIP", false},
        {"A\x1B" "B", false},
        // Expanded by a POSIX shell inside double quotes.
        {"A$B.ZIP", false},
        {"$(REBOOT).ZIP", false},
        {"A`ID`.ZIP", false},
        // DOS names hold these.
        {"(A)~!#{B}'.ZIP", true},
        {std::string(128, 'A'), true},
        {std::string(129, 'A'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        freshRun();
        readTic(crlfLines({"File " + c.value}));
        EXPECT_EQ(tic().flags.fileNamed, c.named);
        EXPECT_LE(std::string(tic().fileName).size(), processor::kFileNameMax);
    }
}

// A FILE_ID.DIZ line longer than the line buffer: every piece of it is
// appended (its tail was dropped); a TIC file's long line still loses its
// tail, which must never pass for a keyword line.
TEST_F(TicReaderTest, LongDescriptionLinesComeInPiecesLongTicLinesDoNot) {
    const std::string longLine = std::string(2040, 'a') + " PIECE TWO\r\nnext\r\n";
    scratch().write("LONG.TXT", longLine);
    for (const auto longLines : {processor::LongLines::InPieces, processor::LongLines::SkipRest}) {
        const dos::Handle file = dos::open("LONG.TXT", dos::Access::Read);
        ASSERT_NE(file, dos::kNoHandle);
        processor::LineReader reader;
        reader.attach(file, longLines);
        char line[processor::kLineSize];
        std::vector<std::string> lines;
        while (reader.readLine(line, sizeof line) >= 0) lines.emplace_back(line);
        dos::close(file);
        if (longLines == processor::LongLines::InPieces)
            EXPECT_EQ(lines, (std::vector<std::string>{std::string(2040, 'a') + " PIECE ", "TWO", "next"}));
        else
            EXPECT_EQ(lines, (std::vector<std::string>{std::string(2040, 'a') + " PIECE ", "next"}));
    }
}

// A file that fits the reader's buffer is read with one read; one larger
// than the buffer still comes whole, line for line, across the reads.
TEST_F(TicReaderTest, FilesLongerThanTheBufferAreReadToTheirEnd) {
    for (const std::size_t count : {std::size_t{3}, std::size_t{700}, std::size_t{2000}}) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += "Line " + std::to_string(i) + " of the file\r\n";
        text += "last without an end";
        scratch().write("LINES.TXT", text);
        const dos::Handle file = dos::open("LINES.TXT", dos::Access::Read);
        ASSERT_NE(file, dos::kNoHandle);
        processor::LineReader reader;
        reader.attach(file, processor::LongLines::SkipRest);
        char line[processor::kLineSize];
        std::vector<std::string> lines;
        while (reader.readLine(line, sizeof line) >= 0) lines.emplace_back(line);
        dos::close(file);
        ASSERT_EQ(lines.size(), count + 1) << text.size() << " bytes";
        EXPECT_EQ(lines[count / 2], "Line " + std::to_string(count / 2) + " of the file");
        EXPECT_EQ(lines.back(), "last without an end");
    }
}

TEST_F(TicReaderTest, TicWithoutFileLineNeverActsOnThePreviousName) {
    writeInbound("OLD.ZIP", "x");
    readTic(crlfLines({"File old.zip", "Area ONE"}));
    EXPECT_TRUE(processor::receivedFileThere(reading()));
    readTic(crlfLines({"Area TWO", "Desc no file line"}));
    EXPECT_STREQ(tic().fileName, "OLD.ZIP");  // still shown
    EXPECT_FALSE(processor::receivedFileThere(reading()));
}

TEST_F(TicReaderTest, DirectoryOfTheFileNameIsNoReceivedFile) {
    std::filesystem::create_directories(scratch() / "INBOUND" / "SUBDIR");
    readTic(crlfLines({"File subdir"}));
    EXPECT_TRUE(tic().flags.fileNamed);
    EXPECT_FALSE(processor::receivedFileThere(reading()));
}

TEST_F(TicReaderTest, SignatureByteIsReadOnlyWhenTheFileIsThere) {
    writeInbound("TEST.ZIP", "PK\x03\x04");
    reading().archiveKindMask = config::kArchiveKinds[1].bit;
    readTic(crlfLines({"File test.zip"}));
    EXPECT_EQ(tic().signatureByte, 'P');
    freshRun();
    reading().archiveKindMask = config::kArchiveKinds[1].bit;
    readTic(crlfLines({"File absent.zip"}));
    EXPECT_EQ(tic().signatureByte, 0);
}

TEST_F(TicReaderTest, ArchiveDescriptionLeftInTempBeatsTicLines) {
    // Without archivers the extraction step does nothing, but a FILE_ID.DIZ
    // in the temporary directory after it is read back and removed; a stale
    // one from before is removed first and never taken.
    writeInbound("TEST.ZIP", "PK\x03\x04");
    scratch().write("TEMP/FILE_ID.DIZ", "stale\r\n");
    reading().archiveKindMask = config::kArchiveKinds[0].bit;
    readTic(crlfLines({"Desc From the TIC", "File test.zip", "LDesc Also from the TIC"}));
    EXPECT_FALSE(scratch().exists("TEMP/FILE_ID.DIZ"));
    EXPECT_FALSE(tic().flags.archiveDescriptionTaken);
    EXPECT_EQ(description(), "Also from the TIC\r\n");
}

// An infopack TIC as a tosser writes it after passing through three systems:
// lower-case File and Area values, 18 LDesc lines of CP437 block art, Path
// and Seenby lines interleaved. Stored with LF line ends; read as stored and
// as it travels, with CR LF, it gives the same.
TEST_F(TicReaderTest, InfopackWithCp437ArtInBothLineEnds) {
    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF only");
        readTic(crlf ? fixtureWithCrLf("infopack.tic") : fixture("infopack.tic"));
        const auto& state = tic();
        EXPECT_STREQ(state.areaName, "HBR_INFO");
        EXPECT_STREQ(state.fileName, "HBRINFO.ZIP");
        EXPECT_TRUE(state.flags.longDescriptionSeen);
        // The art's bytes from 0x80 up are kept as they are, line by line.
        const std::string text = description();
        std::size_t lines = 0, high = 0;
        for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
        for (unsigned char c : text) high += c >= 0x80;
        EXPECT_GE(lines, 18u);
        std::size_t highInFile = 0;
        for (unsigned char c : fixture("infopack.tic")) highInFile += c >= 0x80;
        EXPECT_EQ(high, highInFile);
        EXPECT_NE(text.find("\xDB hbrnet.txt   \xF9 about the net"), std::string::npos) << text;
        for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            EXPECT_GE(end - start, 1u);
            EXPECT_LE(end - start, 45u);
        }
    }
}

// A TIC from a Windows tool, with CR LF: an area tag with a blank and
// brackets, longer than the 10 characters kept of it, and addresses written
// as "name, address".
TEST_F(TicReaderTest, AreaWithBlankAndBracketsKeepsItsFirstTenCharacters) {
    readTic(fixture("crosspost.tic"));
    EXPECT_STREQ(tic().areaName, "[HBR] NEWS");
    EXPECT_TRUE(tic().flags.areaSeen);
    EXPECT_STREQ(tic().fileName, "HBRNEWS.ZIP");
    EXPECT_EQ(description(), "Harbour Net newsletter, issue 12\r\n");
}

// The lines of a file echo: sender, password, what the file replaces and
// its long name, kept as read (trimmed, their case kept) and cleared with
// the next TIC file.
TEST_F(TicReaderTest, EchoLinesAreKeptForTheirChecks) {
    readTic(crlfLines({"File NODELIST.Z15", "From   2:5020/1.0 ", "Pw SeCrEt", "Replaces NODELIST.*",
                       "replaces nodelist.z??", "Lfile nodelist-2024-015.zip", "Area NODELIST"}));
    EXPECT_EQ(tic().echo.from, "2:5020/1.0");
    EXPECT_EQ(tic().echo.password, "SeCrEt");
    EXPECT_EQ(tic().echo.replaces, (std::vector<std::string>{"NODELIST.*", "nodelist.z??"}));
    EXPECT_EQ(tic().echo.longName, "nodelist-2024-015.zip");
    EXPECT_FALSE(tic().echo.tooManyReplaces);

    // Fullname is the other spelling of the long name; the last one counts.
    readTic(crlfLines({"Lfile first.zip", "Fullname Second Name.zip", "Pw one", "PW two"}));
    EXPECT_EQ(tic().echo.longName, "Second Name.zip");
    EXPECT_EQ(tic().echo.password, "two");
    EXPECT_TRUE(tic().echo.from.empty());
    EXPECT_TRUE(tic().echo.replaces.empty());

    // Too many Replaces lines are told, not taken.
    std::vector<std::string> many;
    for (std::size_t i = 0; i <= processor::kMostReplaces; ++i) many.push_back("Replaces F" + std::to_string(i));
    std::string text;
    for (const std::string& line : many) text += line + "\r\n";
    readTic(text);
    EXPECT_EQ(tic().echo.replaces.size(), processor::kMostReplaces);
    EXPECT_TRUE(tic().echo.tooManyReplaces);

    // The sample infopack names its sender, password and what it replaces.
    readTic(fixture("infopack.tic"));
    EXPECT_EQ(tic().echo.from, "77:1/100");
    EXPECT_EQ(tic().echo.password, "HARBOUR");
    EXPECT_EQ(tic().echo.replaces, std::vector<std::string>{"hbrinfo.zip"});
}

// A fixture that is not in the tree stops the test with its path instead of
// reading as an empty file.
TEST(Fixtures, AMissingFixtureFailsWithItsPath) {
    try {
        fixture("no-such-fixture.tic");
        ADD_FAILURE() << "no error for a missing fixture";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("tests/fixtures/no-such-fixture.tic"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace korveld::test
