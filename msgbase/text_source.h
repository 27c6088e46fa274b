#pragma once
// The readable source of a message base (msgbase/texts/korveld.msgs), which
// the message compiler turns into a base file. The notation:
//
//   # a comment line (anywhere; no text line can begin with '#')
//   @35                  a text: message 35, its lines follow
//   @0x2051 help         a help page: message 0x2051
//
// A number is decimal or hexadecimal with 0x. The lines of a text run to the
// next line that begins with '@'; they are joined with the escape \n, and
// empty lines at its end are dropped. Everything else is stored as written,
// escapes included: \n LF, \r CR, \p NUL, \\ one backslash; a backslash
// before any other character stays (C:\TIC\ is written as it is), so only a
// backslash before n, r, p or a backslash has to be doubled.
//
// A help page's first line is its title (at most 56 columns), the others its
// body (at most 60 columns each). In the body, {words|0x2052} shows "words"
// as a cross reference to help page 0x2052; the compiler stores the page
// text, a NUL and the table of 6-byte references after it (the layout is in
// msgbase/message_base.h). Every reference must lead to a help page.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/message_base.h"

namespace msgbase {

struct SourceText {
    std::uint16_t number = 0;
    bool help = false;
    std::string coded;    // what the coder codes
    std::string decoded;  // what a whole-text request gives back
    std::vector<CrossReference> references;  // positions in the decoded text
    int line = 0;         // where it begins in the source
};

// 0, or -1 with "line N: reason" in `error`.
int parseTextSource(std::string_view source, std::vector<SourceText>& texts, std::string& error);

}  // namespace msgbase
