// The description collector's wrapping at 45 columns (words cut, blanks
// taken, CR LF pairs removed, a long DESC line wrapped once) and the limits
// of the 2450-byte buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "processor/description.h"
#include "processor/run_state.h"

namespace {

using processor::DescriptionMode;

// Collects each text in turn (Append after the first) into a fresh buffer.
std::string collect(std::vector<std::string> texts, DescriptionMode first = DescriptionMode::Replace) {
    char buffer[processor::kDescriptionSize] = {};
    bool full = false;
    DescriptionMode mode = first;
    for (auto& text : texts) {
        text.resize(text.size());
        // The collector gets a mutable, NUL-terminated copy, so the caller's text is untouched
        // whatever it does to the bytes it works on.
        std::vector<char> writable(text.begin(), text.end());
        writable.push_back('\0');
        processor::collectDescriptionInto(buffer, sizeof buffer, full, writable.data(), mode);
        // The buffer and the full flag carry over from text to text, so only the first call may
        // clear what is there; later texts add their lines below.
        mode = DescriptionMode::Append;
    }
    // The conversion to std::string stops at the first NUL, so a buffer with no lines compares
    // equal to "".
    return buffer;
}

// The texts go through collect in order, and lines is the whole buffer expected after the last
// one, each line closed by CR LF.
struct WrapCase {
    const char* what;
    std::vector<std::string> texts;
    std::string lines;
};

TEST(DescriptionCollector, WrapsAt45ColumnsBreakingAtBlanks) {
    // Forty columns leave room for a blank and four letters: " YYYY" ends exactly at column 45 and
    // stays, while " YYYYY" would need 46, so the whole word moves down.
    const std::string x40(40, 'X');
    const WrapCase cases[] = {
        {"blanks and tabs only", {" \t  \t"}, ""},
        {"exactly 45", {std::string(45, 'a')}, std::string(45, 'a') + "\r\n"},
        {"46 without blank: word cut", {std::string(46, 'b')}, std::string(45, 'b') + "\r\nb\r\n"},
        {"window ends before a blank", {x40 + " YYYY ZZZ"}, x40 + " YYYY\r\nZZZ\r\n"},
        {"window would end inside a word", {x40 + " YYYYY ZZ"}, x40 + "\r\nYYYYY ZZ\r\n"},
        {"FILE_ID.DIZ line with its CR LF", {"   Hello\r\n"}, "Hello\r\n"},
        {"CR LF pairs removed inside", {"one\r\ntwo"}, "onetwo\r\n"},
        {"appending keeps earlier lines first", {"first", "second", "third"}, "first\r\nsecond\r\nthird\r\n"},
        {"empty lines and the end-of-file byte add nothing", {"top", "\r\n", "", "\x1A"}, "top\r\n"},
        {"leading blanks of each wrapped line go",
         {std::string(45, 'c') + "      d"},
         std::string(45, 'c') + "\r\nd\r\n"},
        {"a 73-character DESC line wraps once, at the last blank that fits",
         {"Weekly nodelist difference file for the whole zone, with the usual fixes."},
         "Weekly nodelist difference file for the whole\r\nzone, with the usual fixes.\r\n"},
        {"bytes from 0x80 up are kept", {"\xDB\xB1 art \xB0"}, "\xDB\xB1 art \xB0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(collect(c.texts), c.lines);
    }
}

TEST(DescriptionCollector, ReplaceEmptiesEvenWhenTheNewTextIsBlank) {
    char buffer[processor::kDescriptionSize] = {};
    bool full = false;
    char first[] = "something";
    char blank[] = "   ";
    processor::collectDescriptionInto(buffer, sizeof buffer, full, first, DescriptionMode::Append);
    // Blank text yields no line of its own, so the buffer can only end up empty if Replace clears
    // it before looking for words.
    processor::collectDescriptionInto(buffer, sizeof buffer, full, blank, DescriptionMode::Replace);
    EXPECT_STREQ(buffer, "");
}

TEST(DescriptionCollector, TextThatWouldOverflowIsDroppedWholeLines) {
    // Each 45-character line takes 47 bytes: 52 fit in 2449 bytes (2444),
    // the 53rd does not. The buffer is followed by a guard that must stay.
    struct Guarded {
        char buffer[processor::kDescriptionSize];
        // Char arrays need no padding between them, so the first byte written past the buffer
        // lands here.
        char guard[64];
    } memory;
    std::memset(memory.buffer, 0, sizeof memory.buffer);
    std::memset(memory.guard, 'G', sizeof memory.guard);
    bool full = false;
    for (int i = 0; i < 60; ++i) {
        // Forty-four letters and "!" fill one line exactly; the mark at the end shows later that
        // the last line kept was not cut.
        std::string text = std::string(44, static_cast<char>('A' + i % 26)) + "!";
        processor::collectDescriptionInto(memory.buffer, sizeof memory.buffer, full, text.data(),
                                          DescriptionMode::Append);
    }
    const std::string text = memory.buffer;
    EXPECT_EQ(text.size(), 52u * 47u);
    EXPECT_TRUE(text.ends_with("!\r\n"));
    EXPECT_TRUE(full);
    for (char c : memory.guard) ASSERT_EQ(c, 'G');

    // A short line after the overflow is dropped too: no gap in the middle.
    char shortText[] = "x";
    // This line needs 3 bytes and 2444 + 3 = 2447 would still fit, so only the full flag can keep
    // it out.
    processor::collectDescriptionInto(memory.buffer, sizeof memory.buffer, full, shortText, DescriptionMode::Append);
    EXPECT_EQ(std::string(memory.buffer).size(), 52u * 47u);

    // A long wrapped text that overflows keeps the lines that fit, whole.
    std::string wide;
    // One pass builds 850 characters, so five copies come to 4250, well past the buffer.
    for (int i = 0; i < 120; ++i) wide += "word" + std::to_string(i) + " ";
    const std::string wrapped = collect({wide, wide, wide, wide, wide});
    EXPECT_LE(wrapped.size(), processor::kDescriptionSize - 1);
    EXPECT_TRUE(wrapped.ends_with("\r\n"));
}

TEST(DescriptionCollector, NoLineIsEmptyOrStartsWithABlank) {
    // The 90 r's hold no blank and must be cut into lines, while the runs of blanks and the tab
    // fall around possible breaks.
    const std::string text = "  a  " + std::string(44, 'q') + "     " + std::string(90, 'r') + "  \t end  ";
    const std::string lines = collect({text});
    for (std::size_t start = 0, end; (end = lines.find("\r\n", start)) != std::string::npos; start = end + 2) {
        // Fatal, because on an empty line the first-byte check below would look at the CR instead
        // of text.
        ASSERT_GT(end, start);
        EXPECT_LE(end - start, 45u);
        // 33 is the first code above the blank, so tabs fail too; the cast keeps bytes from 0x80
        // up from counting as negative.
        EXPECT_GE(static_cast<unsigned char>(lines[start]), 33u);
    }
}

}  // namespace
