// The new-files list, byte for byte: the sample entry, wide fields, the
// closing line and its options, and appending across runs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "processor/list_writer.h"
#include "processor_fixture.h"

namespace korveld::test {
namespace {

// With 31 blanks the bar falls in column 31, counted from 0, and the text after "| " starts in
// column 33, right under the description in the header line.
const std::string kPrefix(31, ' ');

// The tests compare the whole list after a run, so a stray blank or line end fails them.
// entryFor() clears what an earlier run left and returns the list of a single run.
class ListWriterTest : public ProcessorTest {
protected:
    // One TIC file for TEST.ZIP of `size` bytes, run with `arguments`.
    std::string entryFor(std::initializer_list<std::string_view> ticLines, std::size_t size,
                         std::vector<std::string> arguments = {}) {
        writeTic("TEST0001.TIC", crlfLines(ticLines));
        writeInbound("TEST.ZIP", std::string(size, 'z'));
        // Runs append to the list, so an old one would put earlier entries before the expected
        // text. Removing a file that is not there is no error.
        std::filesystem::remove(scratch() / "NEWFILES.TXT");
        std::filesystem::remove(scratch() / "FILES" / "TEST.ZIP");
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns a string.
        EXPECT_EQ(run(std::move(arguments)), 0);
        return list();
    }
};

// The description wraps between words. Up to "whole" it has 45 characters, which after the 33 of
// the header makes 78 columns; " zone," would make it 84 and goes to the next line.
TEST_F(ListWriterTest, TheSampleEntry) {
    const std::string entry = entryFor(
        {"Area NODEDIFF", "File test.zip",
         "Desc Weekly nodelist difference file for the whole zone, with the usual fixes."},
        40000);
    EXPECT_EQ(entry,
              "TEST.ZIP        40000  03-07-95  Weekly nodelist difference file for the whole\r\n"
              "                               | zone, with the usual fixes.\r\n"
              "                               | Received by: Korveld 03/07/95 Area: NODEDIFF\r\n");
}

// One run and the complete list it must leave. The TIC lines are kept without line ends, which the
// loop adds.
struct EntryCase {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> ticLines;
    std::string expected;
};

TEST_F(ListWriterTest, ClosingLineAndItsOptions) {
    // The literals are split after \x1a because a hex escape takes in every hex digit behind it:
    // written together, the D of DIFF would become part of the number.
    const EntryCase cases[] = {
        {"one-line description and an area: two lines",
         {},
         {"Area NODEDIFF", "File test.zip", "Desc Short"},
         "TEST.ZIP           10  03-07-95  Short\r\n" + kPrefix + "| Received by: Korveld 03/07/95 Area: NODEDIFF\r\n"},
        {"no AREA line: no closing line", {}, {"File test.zip", "Desc Short"}, "TEST.ZIP           10  03-07-95  Short\r\n"},
        {"/NORECEIVEDBY: no closing line",
         {"/noReceivedBy"},
         {"Area NODEDIFF", "File test.zip", "Desc Short"},
         "TEST.ZIP           10  03-07-95  Short\r\n"},
        {"/USEUPLOADEDBY",
         {"/USEUPLOADEDBY"},
         {"Area NODEDIFF", "File test.zip", "Desc Short"},
         "TEST.ZIP           10  03-07-95  Short\r\n" + kPrefix + "| Uploaded by: Korveld 03/07/95 Area: NODEDIFF\r\n"},
        {"no description: the header alone",
         {},
         {"Area NODEDIFF", "File test.zip"},
         "TEST.ZIP           10  03-07-95  \r\n" + kPrefix + "| Received by: Korveld 03/07/95 Area: NODEDIFF\r\n"},
        {"a 10-character area shows 9",
         {},
         {"Area NODEDIFFER", "File test.zip", "Desc Short"},
         "TEST.ZIP           10  03-07-95  Short\r\n" + kPrefix + "| Received by: Korveld 03/07/95 Area: NODEDIFFE\r\n"},
        // A DOS reader stops at 0x1A: every later entry would be hidden.
        // ANSI sequences of DIZ art go to the list as they are.
        {"end-of-file marks written as blanks",
         {},
         {"Area NODE\x1a" "DIFF", "File test.zip", "LDesc a\x1a" "b \x1b[1;33mart\x1b[0m", "LDesc \x1a" "c"},
         "TEST.ZIP           10  03-07-95  a b \x1b[1;33mart\x1b[0m\r\n" + kPrefix + "| c\r\n" + kPrefix +
             "| Received by: Korveld 03/07/95 Area: NODE DIFF\r\n"},
        {"three description lines",
         {},
         {"File test.zip", "LDesc one", "LDesc two", "LDesc three"},
         "TEST.ZIP           10  03-07-95  one\r\n" + kPrefix + "| two\r\n" + kPrefix + "| three\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The lines are joined here because entryFor() takes an initializer list, which cannot be
        // made from a vector at run time.
        writeTic("TEST0001.TIC", [&] {
            std::string bytes;
            for (const auto& line : c.ticLines) bytes += line + "\r\n";
            return bytes;
        }());
        // Ten bytes give the size 10 in the expected headers.
        writeInbound("TEST.ZIP", std::string(10, 'z'));
        // The rows share one scratch directory, so each must start without the list and the placed
        // file of the row before.
        std::filesystem::remove(scratch() / "NEWFILES.TXT");
        std::filesystem::remove(scratch() / "FILES" / "TEST.ZIP");
        ASSERT_EQ(run(c.arguments), 0);
        EXPECT_EQ(list(), c.expected);
    }
}

TEST_F(ListWriterTest, HeaderColumns) {
    const dos::Date date = sampleDate();
    const std::string normal = processor::entryHeader("TEST.ZIP", 40000, date);
    EXPECT_EQ(normal, "TEST.ZIP        40000  03-07-95  ");
    // The name takes 13 columns and the size 8, then two blanks, the 8 of the date and two more
    // blanks: 33 in all. The date starts in column 23, which puts its dashes in 25 and 28.
    EXPECT_EQ(normal.size(), 33u);
    EXPECT_EQ(normal[25], '-');
    EXPECT_EQ(normal[28], '-');

    // Nine digits push the date one column right; the date stays whole and
    // the description still starts in column 33.
    const std::string nine = processor::entryHeader("TEST.ZIP", 123456789, date);
    // Name and size now take 22 columns, and the blanks after the date shrink from two to one to
    // make up for it.
    EXPECT_EQ(nine, "TEST.ZIP     123456789  03-07-95 ");
    EXPECT_EQ(nine.size(), 33u);

    // A host name longer than 13 characters is written in full, never cut.
    const std::string wide = processor::entryHeader("A-LONG-HOST-NAME.TAR.GZ", 5, date);
    // The name takes 23 columns, so the one blank left after the date cannot make up for it, and
    // the description would start in column 42.
    EXPECT_EQ(wide, "A-LONG-HOST-NAME.TAR.GZ       5  03-07-95 ");

    // A size past 32 bits is shown as it is.
    EXPECT_EQ(processor::entryHeader("BIG.ISO", 5000000000LL, date), "BIG.ISO      5000000000  03-07-95 ");
}

// The year shows its last two digits with a leading zero, so 2005 gives 05. The fourth number does
// not appear in the text.
TEST_F(ListWriterTest, ListDate) {
    EXPECT_EQ(processor::listDate({1995, 3, 7, 2}), "03/07/95");
    EXPECT_EQ(processor::listDate({2005, 12, 31, 6}), "12/31/05");
    EXPECT_EQ(processor::listDate({2026, 1, 1, 4}), "01/01/26");
}

TEST_F(ListWriterTest, NineDigitSizeEntry) {
    // A sparse file of 123456789 bytes keeps the test quick on any disk.
    writeTic("TEST0001.TIC", crlfLines({"File big.bin", "Desc Large"}));
    {
        // The inner block closes the stream before the run, so that the file has its full size on
        // disk by then.
        std::ofstream out(scratch() / "INBOUND" / "BIG.BIN", std::ios::binary);
        // Offsets count from 0, so one byte written at 123456788 makes the file 123456789 bytes
        // long.
        out.seekp(123456788);
        out.put('x');
    }
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(list(), "BIG.BIN      123456789  03-07-95 Large\r\n");
}

TEST_F(ListWriterTest, EntriesOfTwoRunsFollowEachOther) {
    // Text already in the list must survive both runs unchanged.
    scratch().write("NEWFILES.TXT", "Earlier list text\r\n");
    writeTic("ONE.TIC", crlfLines({"File one.zip", "Desc First"}));
    writeInbound("ONE.ZIP", "1");
    ASSERT_EQ(run(), 0);
    // Written only after the first run, so each run has one new file. ONE.ZIP must not be listed
    // again by the second.
    writeTic("TWO.TIC", crlfLines({"File two.zip", "Desc Second"}));
    writeInbound("TWO.ZIP", "22");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(list(),
              "Earlier list text\r\n"
              "ONE.ZIP             1  03-07-95  First\r\n"
              "TWO.ZIP             2  03-07-95  Second\r\n");
}

TEST_F(ListWriterTest, DateFromTheSystemClock) {
    writeTic("ONE.TIC", crlfLines({"Area NOW", "File one.zip", "Desc Today"}));
    writeInbound("ONE.ZIP", "1");
    // Replaces the fixed date that the other tests expect, and has to be set before the run that
    // uses it.
    variant().today = dos::today;
    ASSERT_EQ(run(), 0);
    const std::string date = processor::listDate(dos::today());
    std::string dashed = date;
    // The header writes the date with dashes and the closing line with slashes; in MM/DD/YY the
    // separators are characters 2 and 5.
    dashed[2] = dashed[5] = '-';
    EXPECT_EQ(list(), "ONE.ZIP             1  " + dashed + "  Today\r\n" + kPrefix + "| Received by: Korveld " + date +
                          " Area: NOW\r\n");
}

}  // namespace
}  // namespace korveld::test
