// The coder on its own: encoder and decoder agree, the model stays within
// 16-bit coding, the escape rules.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "msgbase/coder.h"
#include "msgbase/format.h"

namespace {

using msgbase::applyEscapes;
using msgbase::buildModel;
using msgbase::Decoder;
using msgbase::encodeText;
using msgbase::Model;

// The caller gives the number of characters to decode. A negative result from the decoder ends the
// text early, so a failed decode shows up as a shorter string in the comparison.
std::string decodeAll(const Model& model, const std::string& stored, std::size_t count) {
    Decoder decoder(model, reinterpret_cast<const unsigned char*>(stored.data()), stored.size());
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        const int c = decoder.next();
        if (c < 0) break;
        out += static_cast<char>(c);
    }
    return out;
}

TEST(Coder, RoundTripsTextsOfEveryShape) {
    std::mt19937 random(7);
    std::string skewed;
    // About one character in 50 is a random byte and the rest are 'e', which gives very uneven
    // frequencies. The fixed seed makes each run use the same text.
    for (int i = 0; i < 5000; ++i) skewed += (random() % 50 == 0) ? static_cast<char>(random() % 256) : 'e';
    std::string everyByte;
    for (int i = 0; i < 256; ++i) everyByte += static_cast<char>(i);
    // The run of 'x' is cut to 65535, the largest length a 16-bit field can hold.
    const std::string cases[] = {
        "", "a", "Yes", "Save the configuration to KORVELD.CFG?", skewed, everyByte,
        std::string(70000, 'x').substr(0, 65535), everyByte + everyByte + "tail",
    };
    // One model serves all cases, so it must be built from all of them: a byte it has not counted
    // has an empty range and cannot be coded.
    std::string all;
    for (const auto& c : cases) all += c;
    const Model model = buildModel(all);
    ASSERT_TRUE(model.valid());
    for (const auto& text : cases) {
        const std::string stored = encodeText(model, text);
        EXPECT_EQ(decodeAll(model, stored, text.size()), text) << "length " << text.size();
        EXPECT_GE(stored.size(), 2u) << "the decoder's first 16 bits are stored";
    }
}

TEST(Coder, ModelOfALargeBodyStaysBelowTheLimitAndKeepsRareBytes) {
    // A million 'a' against a single 0x01 and a single 'z': the counts must be scaled down to fit
    // the limit, yet a count of one may not become zero. 'b' does not occur, so its range stays
    // empty.
    std::string body(1000000, 'a');
    body += "\x01z";
    const Model model = buildModel(body);
    EXPECT_TRUE(model.valid());
    EXPECT_LE(model.total(), msgbase::format::kMaxTotal);
    EXPECT_GE(model.upper(1) - model.lower(1), 1u);
    EXPECT_GE(model.upper('z') - model.lower('z'), 1u);
    EXPECT_EQ(model.upper('b') - model.lower('b'), 0u);
    const std::string text = "a\x01za";
    EXPECT_EQ(decodeAll(model, encodeText(model, text), text.size()), text);
}

TEST(Coder, InvalidModelsAreRefused) {
    Model falling = buildModel("abc");
    // The words are running totals and may not fall; this one now stands above the word after it.
    falling.words[100] = 0xFFFF;
    Model empty;
    Model huge = buildModel("abc");
    // From word 98 to the total in word 257 all are equal, so nothing falls and only the size of
    // the total is wrong.
    for (unsigned w = 98; w < 258; ++w) huge.words[w] = 0x4000;
    EXPECT_FALSE(falling.valid());
    EXPECT_FALSE(empty.valid());
    EXPECT_FALSE(huge.valid());
}

TEST(Coder, GarbageDataDecodesWithoutReadingOutside) {
    const Model model = buildModel("the quick brown fox");
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        // Zero to 7 bytes for 100 decoding steps, so most of the steps run after the data has
        // ended. Each must give -1 or a character with a range of its own in the model.
        std::string junk(random() % 8, '\0');
        for (auto& c : junk) c = static_cast<char>(random());
        Decoder decoder(model, reinterpret_cast<const unsigned char*>(junk.data()), junk.size());
        for (int i = 0; i < 100; ++i) {
            const int c = decoder.next();
            ASSERT_TRUE(c == -1 || model.upper(static_cast<unsigned>(c)) > model.lower(static_cast<unsigned>(c)));
        }
    }
}

// The expected text is a std::string because the result of \p contains a NUL, at which a C string
// would end.
struct EscapeCase {
    const char* coded;
    std::string text;
};

TEST(Escapes, Table) {
    const EscapeCase cases[] = {
        {"a\\nb", "a\nb"},
        {"a\\rb", "a\rb"},
        {"a\\pb", std::string("a\0b", 3)},
        {"a\\\\b", "a\\b"},        // a doubled backslash is one
        {"a\\\\nb", "a\\nb"},      // ... and starts no escape
        {"a\\\\\\nb", "a\\\nb"},   // three: one, then an escape
        {"C:\\TIC\\", "C:\\TIC\\"},  // lone backslashes stay
        {"\\x", "\\x"},
        {"\\N", "\\N"},            // only the lower-case letters
        {"end\\", "end\\"},
        {"\\", "\\"},
        {"\\n\\n", "\n\n"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(applyEscapes(c.coded), c.text) << "coded: " << c.coded;
}

// A backslash is stored at once and replaced if the next character completes an escape. With limit
// 2, "a\n" in coded form fills both places with 'a' and the backslash, and the 'n' then turns the
// backslash into a line feed without needing a third.
TEST(Escapes, WriterStopsAtTheLimitButStillResolvesAPendingEscape) {
    struct Case {
        std::string coded;
        std::size_t limit;
        std::string text;
    };
    const Case cases[] = {
        {"abc", 2, "ab"},
        {"a\\n", 2, "a\n"},   // the backslash fits; its n replaces it
        {"a\\\\", 2, "a\\"},  // the second backslash is dropped, nothing more is stored
        {"a\\x", 2, "a\\"},   // the x would be a third character
    };
    for (const auto& c : cases) {
        char out[8] = {};
        std::size_t count = 0;
        msgbase::EscapeWriter writer;
        for (unsigned char ch : c.coded) {
            // The writer keeps the pending backslash between calls and moves count itself; false
            // means the text is full, and the rest of the coded characters are not offered.
            if (!writer.put(ch, out, count, c.limit)) break;
        }
        EXPECT_EQ(std::string(out, count), c.text) << c.coded;
    }
}

}  // namespace
