#pragma once
// The readable source of a message base (msgbase/texts/korveld.msgs), which
// the message compiler turns into a base file and into the number headers.
// Its notation is stated once, at the head of korveld.msgs.
//
// What the compiler adds to the texts as written: the lines of a text are
// joined with the escape \n; a help page with cross references gets a NUL
// and the table of 6-byte references after its text (the layout is in
// msgbase/message_base.h), and every reference must lead to a help page.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/message_base.h"

namespace msgbase {

struct SourceText {
    std::uint16_t number = 0;
    bool help = false;
    std::string name;     // its constant in the number headers ("" if none)
    std::string coded;    // what the coder codes
    std::string decoded;  // what a whole-text request gives back
    std::vector<CrossReference> references;  // positions in the decoded text
    int line = 0;         // where it begins in the source
};

// 0, or -1 with "line N: reason" in `error`.
int parseTextSource(std::string_view source, std::vector<SourceText>& texts, std::string& error);

}  // namespace msgbase
