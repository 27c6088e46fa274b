// ASCII case as DOS knows it: letters only, the same under every locale.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "dos/ascii.h"

namespace {

TEST(Ascii, OnlyLettersHaveACase) {
    static_assert(dos::toUpper('a') == 'A' && dos::toUpper('z') == 'Z' && dos::toUpper('A') == 'A');
    static_assert(dos::toLower('A') == 'a' && dos::toLower('Z') == 'z' && dos::toLower('a') == 'a');
    static_assert(dos::equalFolded("FILE_ID.DIZ", "file_id.diz") && !dos::equalFolded("FILE", "FILES"));
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        EXPECT_EQ(dos::isLetter(ch), letter) << c;
        if (!letter) {
            EXPECT_EQ(dos::toUpper(ch), ch) << c;
            EXPECT_EQ(dos::toLower(ch), ch) << c;
        }
    }
}

TEST(Ascii, TheUpperHalfOfTheCodePageKeepsItsBytesUnderAnyLocale) {
    // A Latin-1 locale folds 0xE9 to 0xC9 with std::toupper; DOS names
    // never did. Where the machine has no such locale the check still holds.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "en_US.ISO-8859-1");
    EXPECT_FALSE(dos::equalFolded("\xe9T\xc9", "\xc9t\xe9"));
    EXPECT_TRUE(dos::equalFolded("\xe9T", "\xe9t"));
    std::string name = "caf\xe9.zip";
    dos::upperInPlace(name);
    EXPECT_EQ(name, "CAF\xe9.ZIP");
    EXPECT_EQ(dos::foldName("CAF\xc9.ZIP"), "caf\xc9.zip");
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Ascii, StartsFolded) {
    EXPECT_TRUE(dos::startsFolded("/swaptype:X", "/SWAPTYPE:"));
    EXPECT_FALSE(dos::startsFolded("/SWAP", "/SWAPTYPE:"));
    EXPECT_TRUE(dos::startsFolded("anything", ""));
}

}  // namespace
