// Text requests on good bases: every text of the source, the display cut,
// missing numbers, the header checks and the two reading modes.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "msgbase/base_fixture.h"
#include "msgbase/coder.h"
#include "msgbase/format.h"
#include "msgbase/message_base.h"
#include "support/scratch_dir.h"

namespace {

using korveld::test::buildImage;
using korveld::test::ScratchDir;
using korveld::test::sourceTexts;
using msgbase::MessageBase;
using msgbase::ReadMode;

// Checks the message base from the opening call to the text a caller gets back. Tests build an
// image in memory with buildImage, or take the base file the build made, open it in a MessageBase,
// and compare text(), wholeText(), helpPage() and lastError() with the project's parsed source.
// The coded form of a text goes into the image and the decoded form is expected back out. Requests
// depend on the state the last open left: after a failed open they give a fixed error text, and a
// switch of reading mode works on the base already open. The last tests split decoded help texts
// into title, body and references.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Models what text() should show: the decoded text up to its first NUL, but at most kDisplayLimit
// characters. Without a NUL, find() gives npos, so min() picks the limit, and substr() shortens
// that to the length of a short text.
std::string displayed(const std::string& decoded) {
    return decoded.substr(0, std::min<std::size_t>(decoded.find('\0'), msgbase::kDisplayLimit));
}

// Every text of the project's source, through the base the build made, read
// both ways: the whole text is what the compiler meant, the display request
// its visible part cut at 254.
TEST(MessageBase, EveryTextOfTheSourceRoundTripsThroughTheBuiltBase) {
    const auto& texts = sourceTexts();
    // The loops below would pass without checking anything if the source came back empty, so a
    // fair number of texts is demanded first.
    ASSERT_GT(texts.size(), 100u);
    for (ReadMode mode : {ReadMode::OnDemand, ReadMode::InMemory}) {
        MessageBase base;
        ASSERT_EQ(base.openFile(KORVELD_MESSAGE_BASE, mode), 0);
        for (const auto& t : texts) {
            EXPECT_EQ(base.wholeText(t.number), t.decoded) << "message " << std::hex << t.number;
            // text() gives a C string, so the expected value must end at the first NUL as well;
            // wholeText() above is compared with what follows the NUL included.
            EXPECT_EQ(base.text(t.number), displayed(t.decoded)) << "message " << std::hex << t.number;
            EXPECT_EQ(base.lastError(), 0);
        }
    }
}

TEST(MessageBase, SmallBlocksGiveTheSameTextsInBothModes) {
    std::vector<msgbase::BaseText> texts;
    // The image takes the coded notation, with its escapes still in it; the requests below must
    // give the decoded form.
    for (const auto& t : sourceTexts()) texts.push_back({t.number, t.coded});
    const std::string image = buildImage(texts, 64);  // many blocks
    // Proves that the block size of 64 took effect. With few blocks the lookup across block
    // borders would hardly be exercised.
    ASSERT_GT(korveld::test::peek16(image, msgbase::format::kBlockCountAt), 20);
    MessageBase base;
    ASSERT_EQ(base.openImage(image), 0);
    // The mode changes on an open base, first to memory and then back, and the texts must survive
    // both switches without a new openImage().
    ASSERT_EQ(base.setReadMode(ReadMode::InMemory), 0);
    for (const auto& t : sourceTexts()) EXPECT_EQ(base.wholeText(t.number), t.decoded);
    ASSERT_EQ(base.setReadMode(ReadMode::OnDemand), 0);
    for (const auto& t : sourceTexts()) EXPECT_EQ(base.wholeText(t.number), t.decoded);
}

TEST(MessageBase, DisplayRequestCutsAt254) {
    const std::string t254(254, 'a');
    // One character over the limit: the "c" at index 254 must be missing from text() and present
    // in wholeText().
    const std::string t255 = std::string(254, 'b') + "c";
    // An escape that straddles the cut still resolves: 253 characters and \n.
    const std::string escapeAtCut = std::string(253, 'd') + "\\nX";
    // In the base this is 253 letters, two backslashes and X. The pair decodes to one backslash,
    // which is character 254, so the cut falls after it and X is dropped. A cut made on coded
    // characters would split the pair.
    const std::string doubledAtCut = std::string(253, 'e') + "\\\\X";
    MessageBase base;
    ASSERT_EQ(base.openImage(buildImage({{1, t254}, {2, t255}, {3, escapeAtCut}, {4, doubledAtCut}})), 0);
    EXPECT_EQ(std::string(base.text(1)), t254);
    EXPECT_EQ(std::string(base.text(2)), std::string(254, 'b'));
    EXPECT_EQ(std::string(base.text(3)), std::string(253, 'd') + "\n");
    EXPECT_EQ(std::string(base.text(4)), std::string(253, 'e') + "\\");
    EXPECT_EQ(base.wholeText(2), t255);
    EXPECT_EQ(base.wholeText(3), std::string(253, 'd') + "\nX");
}

TEST(MessageBase, EscapesThroughTheBase) {
    MessageBase base;
    ASSERT_EQ(base.openImage(buildImage({{10, "one\\ntwo\\rthree"},
                                         {11, "C:\\TIC\\ and \\\\n"},
                                         {12, "shown\\phidden"}})),
              0);
    EXPECT_STREQ(base.text(10), "one\ntwo\rthree");
    // A backslash before T or a space is no escape and stays as it is. The doubled backslash
    // becomes one, and the n after it stays a letter instead of turning into a line break.
    EXPECT_STREQ(base.text(11), "C:\\TIC\\ and \\n");
    EXPECT_STREQ(base.text(12), "shown");
    // The length is given because a plain C string would end at the NUL that \p decodes to: 5
    // characters, the NUL and 6 more make 12.
    EXPECT_EQ(base.wholeText(12), std::string("shown\0hidden", 12));
}

TEST(MessageBase, MissingNumberGivesTheErrorTextNotItsNeighbour) {
    MessageBase base;
    ASSERT_EQ(base.openImage(buildImage({{35, "thirty-five"}, {37, "thirty-seven"}})), 0);
    // These numbers lie below, between and above the two stored ones, and at both ends of the
    // 16-bit range, so a search that settles for the nearest entry is caught.
    for (const std::uint16_t missing : std::initializer_list<std::uint16_t>{0, 34, 36, 38, 0xFFFF}) {
        EXPECT_STREQ(base.text(missing), msgbase::kNoBaseText) << missing;
        EXPECT_EQ(base.lastError(), msgbase::kErrorNoMessage);
        // Unlike text(), wholeText() gives an empty string for a missing number, not the error
        // text.
        EXPECT_EQ(base.wholeText(missing), "");
        msgbase::HelpPage page;
        EXPECT_FALSE(base.helpPage(missing, page));
    }
    // The base stays: the next request finds its text.
    EXPECT_STREQ(base.text(37), "thirty-seven");
    // A request that succeeds clears the error the missing numbers left behind.
    EXPECT_EQ(base.lastError(), 0);
}

TEST(MessageBase, BufferHoldsTheTextUntilTheNextRequest) {
    MessageBase base;
    ASSERT_EQ(base.openImage(buildImage({{1, "first"}, {2, "second"}})), 0);
    const char* first = base.text(1);
    // The copy has to be made before the next request, which overwrites the buffer that first
    // points to.
    const std::string copy = first;
    EXPECT_EQ(copy, "first");
    const char* second = base.text(2);
    // Both sides are char pointers, so this compares addresses, not characters.
    EXPECT_EQ(first, second) << "one buffer, reused";
    EXPECT_STREQ(second, "second");
}

TEST(MessageBase, HeaderChecks) {
    const std::string good = buildImage({{1, "text"}});
    struct Case {
        const char* what;
        std::size_t at;
        unsigned char byte;
        int error;
    };
    // Bytes 0 to 5 hold the signature with its closing NUL, bytes 6 and 7 the version, low byte
    // first. Each case spoils one byte of a good image, so the error can come from that byte
    // alone.
    const Case cases[] = {
        {"signature", 0, 'X', msgbase::kErrorSignature},
        {"signature NUL", 5, 'Z', msgbase::kErrorSignature},
        {"version low byte", 6, 145, msgbase::kErrorVersion},
        {"version high byte", 7, 1, msgbase::kErrorVersion},
    };
    for (const auto& c : cases) {
        std::string bad = good;
        bad[c.at] = static_cast<char>(c.byte);
        MessageBase base;
        EXPECT_EQ(base.openImage(bad), c.error) << c.what;
        EXPECT_FALSE(base.isOpen());
        EXPECT_EQ(base.lastError(), c.error);
        EXPECT_STREQ(base.text(1), msgbase::kNoBaseText) << c.what;
        EXPECT_EQ(base.wholeText(1), "");
        // Without a base the requests must not replace the open error with kErrorNoMessage.
        EXPECT_EQ(base.lastError(), c.error) << "requests keep the reason there is no base";
    }
}

TEST(MessageBase, NoBaseGivesTheFixedText) {
    ScratchDir dir;
    korveld::test::CurrentDir here(dir.path());
    MessageBase base;
    EXPECT_EQ(base.open("NOSUCHBASE.HLP"), msgbase::kErrorCannotOpen);
    // The wording is spelled out here instead of taken from kNoBaseText, so a change of the
    // constant shows up as a failure.
    EXPECT_STREQ(base.text(35), "Error: No Default Message File Found");
    EXPECT_EQ(base.openFile((dir / "missing").string()), msgbase::kErrorCannotOpen);
    // On Linux a directory can be opened as a stream and fails first when it is read, so a check
    // of the open alone would not catch it.
    EXPECT_EQ(base.openFile(dir.path().string()), msgbase::kErrorCannotOpen) << "a directory";
}

TEST(MessageBase, TheBuiltBaseFileIsWhatTheCompilerMakesOfTheSource) {
    std::vector<msgbase::BaseText> texts;
    for (const auto& t : sourceTexts()) texts.push_back({t.number, t.coded});
    // The comparison is byte for byte, so the build and buildImage's default settings must agree
    // on the layout, not just on the texts.
    EXPECT_EQ(readFile(KORVELD_MESSAGE_BASE), buildImage(texts));
}

TEST(MessageBase, InMemoryModeNeedsNoFileAfterOpening) {
    ScratchDir dir;
    dir.write("KORVELD.HLP", buildImage({{5, "kept in memory"}}));
    MessageBase base;
    ASSERT_EQ(base.openFile((dir / "KORVELD.HLP").string(), ReadMode::InMemory), 0);
    // With the file gone, a text can come from nowhere but memory.
    std::filesystem::remove(dir / "KORVELD.HLP");
    EXPECT_STREQ(base.text(5), "kept in memory");
    // Going back to reading from the file fails now; the texts stay.
    EXPECT_EQ(base.setReadMode(ReadMode::OnDemand), msgbase::kErrorCannotOpen);
    EXPECT_STREQ(base.text(5), "kept in memory");
}

TEST(HelpPages, SplitIntoTitleBodyAndReferences) {
    std::vector<msgbase::BaseText> texts;
    for (const auto& t : sourceTexts()) texts.push_back({t.number, t.coded});
    MessageBase base;
    ASSERT_EQ(base.openImage(buildImage(texts)), 0);
    int pagesWithReferences = 0;
    for (const auto& t : sourceTexts()) {
        if (!t.help) continue;
        msgbase::HelpPage page;
        ASSERT_TRUE(base.helpPage(t.number, page)) << std::hex << t.number;
        EXPECT_FALSE(page.title.empty());
        // A decoded help page is the title, a line break, the body and, if it has references, a
        // NUL and their table. Joining title and body again must give all that stands before the
        // NUL.
        EXPECT_EQ(page.title + "\n" + page.body, t.decoded.substr(0, t.decoded.find('\0')));
        ASSERT_EQ(page.references.size(), t.references.size());
        for (std::size_t i = 0; i < t.references.size(); ++i) {
            const auto& r = page.references[i];
            EXPECT_EQ(r.page, t.references[i].page);
            // The source counts a position from the start of the title, a parsed page from the
            // start of its body. The title's length plus its line break is the difference: under
            // the title "Paths", source position 10 is body position 4.
            EXPECT_EQ(page.title.size() + 1 + r.position, t.references[i].position);
            EXPECT_TRUE(base.contains(r.page));
        }
        if (!page.references.empty()) ++pagesWithReferences;
    }
    // Keeps the reference checks from passing merely because no page had references.
    EXPECT_GT(pagesWithReferences, 3);
}

TEST(HelpPages, ReferencesOutsideTheBodyAreDropped) {
    std::string decoded = std::string("Title\nbody text", 15) + '\0';
    // Appends one 6-byte table entry: position, length and page, 16 bits each. Positions count
    // from the start of the title.
    auto entry = [&decoded](std::uint16_t pos, std::uint16_t len, std::uint16_t page) {
        unsigned char e[6];
        msgbase::format::put16(e, pos);
        msgbase::format::put16(e + 2, len);
        msgbase::format::put16(e + 4, page);
        decoded.append(reinterpret_cast<char*>(e), 6);
    };
    // The title and its line break take 6 characters, so position 6 is body position 0.
    entry(6, 4, 0x2001);   // "body"
    entry(0, 5, 0x2002);   // in the title
    // The text is 15 characters long, and 11 + 5 = 16 ends one past it.
    entry(11, 5, 0x2003);  // runs past the end
    entry(11, 0, 0x2004);  // empty
    // Two leftover bytes cannot make a 6-byte entry and must be ignored, not read beyond.
    decoded += "xy";       // a partial entry
    const auto page = msgbase::parseHelpPage(decoded);
    EXPECT_EQ(page.title, "Title");
    EXPECT_EQ(page.body, "body text");
    ASSERT_EQ(page.references.size(), 1u);
    EXPECT_EQ(page.references[0].position, 0);
    EXPECT_EQ(page.references[0].length, 4);
    EXPECT_EQ(page.references[0].page, 0x2001);
    // With no line break there is no title, and the whole text becomes the body.
    const auto plain = msgbase::parseHelpPage("no title line");
    EXPECT_EQ(plain.title, "");
    EXPECT_EQ(plain.body, "no title line");
}

}  // namespace
