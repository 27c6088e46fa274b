// Outside text in messages: every byte outside printable ASCII as \xHH.
#include <gtest/gtest.h>

#include <string>

#include "dos/escape.h"

namespace {

TEST(EscapeTest, ControlBytesDelAndTheUpperHalfAreWrittenAsHex) {
    // The explicit length 3 keeps the zero byte in the string, and "\x9b" stands apart from "2J"
    // because the compiler would otherwise read the 2 as another hex digit.
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"C:\\TIC\\", "C:\\TIC\\"},
        {"C:\\TIC\x1b]0;PWNED\x07\\", "C:\\TIC\\x1B]0;PWNED\\x07\\"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\r\n\t\x7f", "\\x0D\\x0A\\x09\\x7F"},
        {"\x9b" "2J \x82", "\\x9B2J \\x82"},
        {" ~", " ~"},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::escapeControls(c.text), c.shown) << c.shown;
    // Unlike escapeControls, this keeps line feeds.
    EXPECT_EQ(dos::escapeLines("one\x1b\ntwo\n"), "one\\x1B\ntwo\n");
}

}  // namespace
