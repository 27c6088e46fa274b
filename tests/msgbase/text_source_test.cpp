// The readable source notation of the message compiler.

#include <gtest/gtest.h>

#include "msgbase/coder.h"
#include "msgbase/text_source.h"

namespace {

using msgbase::parseTextSource;
using msgbase::SourceText;

// One source runs through the notation: decimal and hexadecimal numbers, both kinds of line end,
// comments between and inside texts, blank lines between texts, and a last line without a line
// end. No comment, carriage return or separating blank line may reach a text.
TEST(TextSource, TextsLinesCommentsAndNumbers) {
    const std::string source =
        "# heading comment\n"
        "\n"
        "@35\n"
        "Save the configuration?\n"
        "\n"
        "@0x0024\r\n"
        "two\r\n"
        "# a comment inside\r\n"
        "lines C:\\TIC\\ \\\\n\r\n"
        "\r\n"
        "@0xF000\n"
        "@65535\n"
        "last";
    std::vector<SourceText> texts;
    std::string error;
    ASSERT_EQ(parseTextSource(source, texts, error), 0) << error;
    // This must stop the test on failure, since the checks below index up to texts[3].
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].number, 35);
    EXPECT_EQ(texts[0].coded, "Save the configuration?");
    EXPECT_EQ(texts[1].number, 0x24);
    // In the coded form a line break is a backslash and an n. A single backslash before T or a
    // space stands for itself, while the doubled one decodes to one backslash, so the n after it
    // stays a letter.
    EXPECT_EQ(texts[1].coded, "two\\nlines C:\\TIC\\ \\\\n");
    EXPECT_EQ(texts[1].decoded, "two\nlines C:\\TIC\\ \\n");
    // The next header follows at once, so this text exists but is empty.
    EXPECT_EQ(texts[2].number, 0xF000);
    EXPECT_EQ(texts[2].coded, "");
    EXPECT_EQ(texts[3].number, 0xFFFF);
    EXPECT_EQ(texts[3].coded, "last");
}

// A line that ends in a backslash keeps it: the line break the compiler adds
// must not be swallowed by it.
TEST(TextSource, ALineEndingInABackslashKeepsItAndTheBreak) {
    std::vector<SourceText> texts;
    std::string error;
    ASSERT_EQ(parseTextSource("@1\nExample:  C:\\TEMP\\\nnext\n@2 help\nT\nC:\\TIC\\\n{x|0x2}\n", texts, error), 0) << error;
    EXPECT_EQ(texts[0].decoded, "Example:  C:\\TEMP\\\nnext");
    // A plain break code right after the closing backslash would read as a doubled backslash and a
    // letter n. Decoding the coded form again shows that both the backslash and the break survive.
    EXPECT_EQ(msgbase::applyEscapes(texts[0].coded), texts[0].decoded);
    const auto page = msgbase::parseHelpPage(texts[1].decoded);
    EXPECT_EQ(page.body, "C:\\TIC\\\nx");
    ASSERT_EQ(page.references.size(), 1u);
    // Positions from parseHelpPage count from the start of the body, without the title: seven
    // characters of path and one break put x at 8.
    EXPECT_EQ(page.references[0].position, 8);
}

TEST(TextSource, HelpPagesCarryTheirReferencesAfterANul) {
    const std::string source =
        "@0x2000 help\n"
        "Paths\n"
        "See {the TIC directory|0x2051} and {this|0x2000}.\n"
        "@0x2051 help\n"
        "TIC directory\n"
        "Where TIC files wait.\n";
    std::vector<SourceText> texts;
    std::string error;
    ASSERT_EQ(parseTextSource(source, texts, error), 0) << error;
    // This refers into texts, so it is used only before the second parse below refills the vector.
    const SourceText& page = texts[0];
    ASSERT_EQ(page.references.size(), 2u);
    EXPECT_EQ(page.references[0].position, 10);  // after "Paths\nSee "
    EXPECT_EQ(page.references[0].length, 17);
    // Page 0x2051 is defined further down in the source, so a link may point ahead; the second
    // link leads back to its own page.
    EXPECT_EQ(page.references[0].page, 0x2051);
    EXPECT_EQ(page.references[1].page, 0x2000);
    const std::string text = "Paths\nSee the TIC directory and this.";
    EXPECT_EQ(page.decoded.substr(0, text.size() + 1), text + '\0');
    // After the text and its NUL come twelve bytes for the two references, six for each.
    EXPECT_EQ(page.decoded.size(), text.size() + 1 + 12);
    EXPECT_EQ(msgbase::applyEscapes(page.coded), page.decoded);
    EXPECT_TRUE(texts[1].references.empty());
    EXPECT_EQ(texts[1].decoded, "TIC directory\nWhere TIC files wait.");

    // A table byte that is a backslash (page 0x205C) is doubled in the coded text.
    ASSERT_EQ(parseTextSource("@0x205C help\nT\n{x|0x205C}\n", texts, error), 0) << error;
    EXPECT_EQ(msgbase::applyEscapes(texts[0].coded), texts[0].decoded);
    // The table ends with the page number, low byte first, so 0x205C gives 0x5C and then 0x20.
    EXPECT_EQ(texts[0].decoded.substr(texts[0].decoded.size() - 2), "\x5C\x20");
}

// A name after the number is the text's constant; "help" may stand before
// or after it.
TEST(TextSource, TextsCarryTheirNames) {
    std::vector<SourceText> texts;
    std::string error;
    ASSERT_EQ(parseTextSource("@35 kSaveQuestion\nSave?\n@0x2000 kPathsForm help\nT\n@0x2001 help\tkPage2\nT\n@3\nx\n",
                              texts, error),
              0)
        << error;
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].name, "kSaveQuestion");
    EXPECT_FALSE(texts[0].help);
    EXPECT_EQ(texts[0].decoded, "Save?");
    EXPECT_EQ(texts[1].name, "kPathsForm");
    EXPECT_TRUE(texts[1].help);
    // A tab separates the words of a header as well as a space does.
    EXPECT_EQ(texts[2].name, "kPage2");
    EXPECT_TRUE(texts[2].help);
    EXPECT_EQ(texts[3].name, "");
}

TEST(TextSource, ErrorsNameTheLine) {
    // The error member is only a part that the message must contain, so the rest of the wording
    // may change without breaking a case.
    struct Case {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"stray text\n@1\nx\n", "line 1: "},
        {"@\nx\n", "line 1: a message number"},
        {"@70000\nx\n", "line 1: a message number"},
        {"@0x\nx\n", "line 1: a message number"},
        {"@12abc\nx\n", "line 1: a message number"},
        {"@1 page\nx\n", "line 1: after the number"},
        {"@1 kA kB\nx\n", "line 1: after the number"},
        {"@1 help help\nT\n", "line 1: after the number"},
        {"@1 Kname\nx\n", "line 1: after the number"},
        {"@1 kname\nx\n", "line 1: after the number"},
        {"@1 kName_2\nx\n", "line 1: after the number"},
        {"@1\na\n@1\nb\n", "message 1 is given twice"},
        {"@1 help\n", "line 1: a help page needs a title"},
        {"@1 help\nT\nsee {this\n", "line 3: a cross reference"},
        {"@1 help\nT\nsee {this|zz}\n", "line 3: the page of a cross reference"},
        {"@1 help\nT\nsee {|0x1}\n", "line 3: the words"},
        {"@1 help\nT\nsee \\{x|0x1}\n", "line 3: a backslash just before"},
        {"@1 help\nT\nsee {x|0x2}\n@2\nnot help\n", "leads to no help page"},
        {"@1 help\nT\nsee {x|0x3}\n", "leads to no help page"},
        {"@1 help\nT\n0123456789012345678901234567890123456789012345678901234567890\n",
         "line 3: the line is wider than 60"},
        {"@1 help\n012345678901234567890123456789012345678901234567890123456\n", "line 2: the line is wider than 56"},
    };
    for (const auto& c : cases) {
        // Both are new for each case, so a message left by an earlier case cannot satisfy the
        // search.
        std::vector<SourceText> texts;
        std::string error;
        EXPECT_EQ(parseTextSource(c.source, texts, error), -1) << c.source;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.source << " gave: " << error;
    }
}

}  // namespace
