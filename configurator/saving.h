#pragma once
// Leaving the editor: the save question, the write of the whole record, and
// one question for each configured directory that does not exist, which on
// yes is created with every missing directory above it.
//
// The question box and the error box are passed in, so the steps can run
// against scripted answers; the editor passes askQuestion and ui::errorBox.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "config/config.h"

namespace configurator {

// Asks one question: 0 for the yes word, 1 for the no word, -1 for Esc.
using QuestionBox = std::function<int(std::string_view text)>;
// Tells the user what could not be done, until a key is pressed.
using ErrorBox = std::function<void(std::string_view text)>;

// The editor's question box: centred, the text wrapped to (screen width / 2)
// - 8 columns, single border in 0x4F, inside 0x4E, the yes word and then the
// no word as buttons, the yes word highlighted at the start.
int askQuestion(std::string_view text);

// The directory field check when a field is left: the field's text trimmed
// of bytes 1 to 32 at both ends, with a closing backslash added (a slash to
// a host path, one that begins with '/'). A blank text gives nothing (the
// field stays as it is). A text that ends in a separator already gets none.
bool normaliseDirectoryText(std::string_view text, std::string& result);

// What a failed save is told as: message 87 (or 88 when only the directory
// commit failed), then what failed, on which host file, and the host's
// reason.
std::string saveFailureText(const config::SaveFailure& failure);

// The directory question of a field: "<field> <message 86>", and under it
// message 89 with the host directory when that reads otherwise than the
// field (a drive letter, backslashes, letters matched to another case).
std::string directoryQuestion(std::string_view field);

// Trims a directory field in place, tests whether it exists (without its
// closing separator), and when it does not, asks the directory question;
// on yes, creates each directory along the path from position 3 on, so that
// X:\ never leads to a creation (from position 1 in a host path, /srv/...).
// When the directory is still missing after that, the first creation that
// failed is told in the error box (which directory, and why: the host's
// reason, or that its drive's host directory does not exist); the deeper
// ones are attempted all the same.
void checkDirectory(char* field, std::size_t size, const QuestionBox& ask, const ErrorBox& tell);

template <std::size_t N>
void checkDirectory(char (&field)[N], const QuestionBox& ask, const ErrorBox& tell) {
    checkDirectory(field, N, ask, tell);
}

// How the saving step ended.
enum class SavingResult {
    Done,        // the program ends
    BackToMenu,  // Esc at the save question: the user goes on editing
};

// The saving step: Esc writes nothing, looks at nothing and goes back to the
// main menu; yes writes KORVELD.CFG (a failure is told in the error box and
// the file stays as it was); yes and no both go on to check the TIC,
// inbound, destination and temporary directories, in that order.
SavingResult savingStep(config::Record& record, const QuestionBox& ask, const ErrorBox& tell);

}  // namespace configurator
