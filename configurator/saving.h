#pragma once
// Leaving the editor: the save question, the write of the whole record, and
// one question for each configured directory that does not exist, which on
// yes is created with every missing directory above it.
//
// The question box is passed in, so the steps can run against scripted
// answers; the editor passes askQuestion, the kit's push-button box.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "config/config.h"

namespace configurator {

// Asks one question: 0 for the yes word, 1 for the no word, -1 for Esc.
using QuestionBox = std::function<int(std::string_view text)>;

// The editor's question box: centred, the text wrapped to (screen width / 2)
// - 8 columns, single border in 0x4F, inside 0x4E, the yes word and then the
// no word as buttons, the yes word highlighted at the start.
int askQuestion(std::string_view text);

// The directory field check when a field is left: the field's text trimmed
// of bytes 1 to 32 at both ends, with a closing backslash added. A blank text
// gives nothing (the field stays as it is). A text that ends in a separator
// already gets none.
bool normaliseDirectoryText(std::string_view text, std::string& result);

// Trims a directory field in place, tests whether it exists (without its
// closing separator), and when it does not, asks "<field> <message 86>"; on
// yes, creates each directory along the path from position 3 on, so that
// X:\ never leads to a creation. Failures to create are not reported.
void checkDirectory(char* field, std::size_t size, const QuestionBox& ask);

template <std::size_t N>
void checkDirectory(char (&field)[N], const QuestionBox& ask) {
    checkDirectory(field, N, ask);
}

// The saving step: Esc writes nothing and looks at nothing; yes writes
// KORVELD.CFG; yes and no both go on to check the TIC, inbound, destination
// and temporary directories, in that order.
void savingStep(config::Record& record, const QuestionBox& ask);

}  // namespace configurator
