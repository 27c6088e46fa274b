#include "configurator/saving.h"

#include "dos/dos.h"
#include "msgbase/message_numbers.h"
#include "ui/kit.h"

namespace configurator {
namespace {

// Directory texts are DOS paths on a host where both separators work: a
// closing slash counts as a closing backslash, and a slash divides the
// directories to create as a backslash does.
bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool blankByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 1 && b <= 32;
}

}  // namespace

bool normaliseDirectoryText(std::string_view text, std::string& result) {
    std::size_t start = 0;
    while (start < text.size() && blankByte(text[start])) ++start;
    std::size_t end = text.size();
    while (end > start && blankByte(text[end - 1])) --end;
    if (start == end) return false;  // empty or only blanks: left alone
    result.assign(text.substr(start, end - start));
    if (!isSeparator(result.back())) result.push_back('\\');
    return true;
}

void checkDirectory(char* field, std::size_t size, const QuestionBox& ask) {
    config::trimField(field, size);
    const std::string text(config::fieldText(field, size));

    std::string name = text;
    if (!name.empty() && isSeparator(name.back())) name.pop_back();
    // An empty field counts as a missing directory (it would otherwise name
    // the current one): it is asked about, and yes creates nothing.
    if (!name.empty() && dos::exists(name.c_str())) return;

    std::string question = text;
    question += ' ';
    question += ui::messageText(msgbase::msg::kCreateDirectory);
    if (ask(question) != 0) return;

    // Each separator from position 3 on ends one directory of the path; the
    // X:\ of a drive path never leads to a creation, and the last directory
    // is made at its closing separator.
    for (std::size_t i = 3; i < text.size(); ++i) {
        if (!isSeparator(text[i])) continue;
        const std::string parent = text.substr(0, i);
        dos::makeDirectory(parent.c_str());
    }
}

void savingStep(config::Record& record, const QuestionBox& ask) {
    const int answer = ask(ui::messageText(msgbase::msg::kSaveQuestion));
    if (answer != 0 && answer != 1) return;  // Esc: nothing written, nothing asked
    if (answer == 0) config::writeConfiguration(record);
    checkDirectory(record.ticDirectory, ask);
    checkDirectory(record.inboundDirectory, ask);
    checkDirectory(record.destinationDirectory, ask);
    checkDirectory(record.tempDirectory, ask);
}

}  // namespace configurator
