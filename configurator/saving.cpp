#include "configurator/saving.h"

#include <cerrno>

#include "dos/dos.h"
#include "dos/escape.h"
#include "dos/path.h"
#include "msgbase/message_numbers.h"
#include "ui/kit.h"

namespace configurator {
namespace {

namespace msg = msgbase::msg;

// Directory texts are DOS paths on a host where both separators work: a
// closing slash counts as a closing backslash, and a slash divides the
// directories to create as a backslash does.
bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool blankByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 1 && b <= 32;
}

// The host's reason for an errno, escaped like any outside text.
std::string reason(int error) { return dos::escapeControls(dos::errorText(error)); }

// What each step of a save was doing, before the file it worked on: the
// base's texts, one for each step in the order of config::SaveStep.
static_assert(msg::kSaveStepWordsCount == static_cast<int>(config::SaveStep::CommitDirectory) + 1);
std::string stepWords(config::SaveStep step) {
    const auto index = static_cast<int>(step);
    return ui::wholeMessage(
        static_cast<std::uint16_t>(msg::kSaveStepWords + (index < msg::kSaveStepWordsCount ? index : 0)));
}

// The host directory a DOS directory name leads to, when it reads otherwise
// than the name does with its backslashes as slashes; empty when the two
// read alike.
std::string hostDirectoryShown(const std::string& name) {
    if (name.empty()) return {};
    std::string host = dos::hostPath(name);
    std::string plain = name;
    for (char& c : plain)
        if (c == '\\') c = '/';
    return host == plain ? std::string() : host;
}

// Why a directory could not be made: the host's reason, unless its drive
// maps to a host directory that is not there (a mount that is not up, a
// mistyped KORVELD_DRIVES), which is then the reason.
std::string creationReason(const std::string& name, int error) {
    const char drive = dos::driveOf(name);
    if (drive != 0) {
        const std::string root = dos::driveRoot(drive);
        if (!dos::isDirectory(root.c_str()))
            return std::string("drive ") + drive + ": is " + dos::escapeControls(root) + ", which does not exist";
    }
    return reason(error);
}

// Where the creation loop starts: the separators before it end no directory
// to make (the X:\ of a drive path; DOS counts from position 3), but the
// first directory of a host path ends at its second slash.
std::size_t firstCreation(const std::string& text) { return !text.empty() && text.front() == '/' ? 1 : 3; }

// The first creation along a path that failed for a reason of its own: a
// directory that is there already is no failure.
struct CreationFailure {
    std::string name;  // the DOS path
    int error = 0;
};

}  // namespace

bool normaliseDirectoryText(std::string_view text, std::string& result) {
    std::size_t start = 0;
    while (start < text.size() && blankByte(text[start])) ++start;
    std::size_t end = text.size();
    while (end > start && blankByte(text[end - 1])) --end;
    if (start == end) return false;  // empty or only blanks: left alone
    result.assign(text.substr(start, end - start));
    // A host path closes with its own separator.
    if (!isSeparator(result.back())) result.push_back(result.front() == '/' ? '/' : '\\');
    return true;
}

std::string saveFailureText(const config::SaveFailure& failure) {
    std::string text = ui::wholeMessage(failure.step == config::SaveStep::CommitDirectory
                                            ? msg::kSavedNotCommitted
                                            : msg::kNotSaved);
    text += '\n';
    text += stepWords(failure.step);
    text += ' ';
    text += dos::escapeControls(failure.path);
    text += ": ";
    text += reason(failure.error);
    return text;
}

std::string directoryQuestion(std::string_view field) {
    std::string question(field);
    question += ' ';
    question += ui::messageText(msg::kCreateDirectory);

    std::string name(field);
    if (!name.empty() && isSeparator(name.back())) name.pop_back();
    const std::string host = hostDirectoryShown(name);
    if (!host.empty()) {
        // Message 89 is the base's text, not a format: its %s is replaced
        // here, once.
        std::string line = ui::wholeMessage(msg::kHostDirectory);
        const auto at = line.find("%s");
        if (at != std::string::npos) line.replace(at, 2, dos::escapeControls(host));
        else line += ' ' + dos::escapeControls(host);
        question += '\n';
        question += line;
    }
    return question;
}

void checkDirectory(char* field, std::size_t size, const QuestionBox& ask, const ErrorBox& tell) {
    config::trimField(field, size);
    const std::string text(config::fieldText(field, size));

    std::string name = text;
    if (!name.empty() && isSeparator(name.back())) name.pop_back();
    // An empty field counts as a missing directory (it would otherwise name
    // the current one): it is asked about, and yes creates nothing.
    if (!name.empty() && dos::exists(name.c_str())) return;

    if (ask(directoryQuestion(text)) != 0) return;

    // Each separator from position 3 on ends one directory of the path; the
    // X:\ of a drive path never leads to a creation, and the last directory
    // is made at its closing separator.
    CreationFailure first;
    for (std::size_t i = firstCreation(text); i < text.size(); ++i) {
        if (!isSeparator(text[i])) continue;
        const std::string parent = text.substr(0, i);
        errno = 0;
        if (dos::makeDirectory(parent.c_str()) == 0) continue;
        const int error = errno != 0 ? errno : EIO;
        if (error == EEXIST && dos::isDirectory(parent.c_str())) continue;
        if (first.error == 0) first = {parent, error};
    }
    if (first.error == 0 || dos::isDirectory(name.c_str())) return;

    std::string message = ui::wholeMessage(msg::kNotCreated);
    message += '\n';
    message += dos::escapeControls(first.name);
    const std::string host = hostDirectoryShown(first.name);
    if (!host.empty()) message += " (" + dos::escapeControls(host) + ")";
    message += ": ";
    message += creationReason(first.name, first.error);
    tell(message);
}

SavingResult savingStep(config::Record& record, const QuestionBox& ask, const ErrorBox& tell) {
    const int answer = ask(ui::messageText(msg::kSaveQuestion));
    if (answer != 0 && answer != 1) return SavingResult::BackToMenu;  // nothing written, nothing asked
    if (answer == 0) {
        config::SaveFailure failure;
        if (config::writeConfiguration(record, &failure) != 0) tell(saveFailureText(failure));
    }
    checkDirectory(record.ticDirectory, ask, tell);
    checkDirectory(record.inboundDirectory, ask, tell);
    checkDirectory(record.destinationDirectory, ask, tell);
    checkDirectory(record.tempDirectory, ask, tell);
    return SavingResult::Done;
}

}  // namespace configurator
