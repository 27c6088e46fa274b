/*
 * Runs a DOS archiver command inside this process when the interpreter is the neighbouring ticcmd,
 * so that only the host archiver is started as a child. resolve() must come first: until it has
 * set ours_, extract() hands every command back. extract() then parses the tail, reads the
 * archive's headers, chooses members, spawns the archiver and lands the result. hostProgram()
 * keeps each PATH search's answer for later archives.
 */
#include "processor/own_extraction.h"

#include <new>
#include <vector>

#include "config/archive_extraction.h"
#include "dos/child.h"
#include "dos/dos.h"
#include "dos/escape.h"
#include "dos/host_files.h"
#include "dos/path.h"
#include "ui/spawn.h"

namespace processor {
namespace {

// What ticcmd would have said on its standard error.
void tell(const std::string& text) { ui::logChildMessage("ticcmd: " + text); }

// Two host paths that lead (through links) to one file.
bool sameFile(const std::string& a, const std::string& b) {
    // Device and inode are compared, not the text, so a link to ticcmd counts as ticcmd. If either
    // path has no status, the answer is false.
    dos::EntryStatus first;
    dos::EntryStatus second;
    return dos::hostStatus(a.c_str(), first) == 0 && dos::hostStatus(b.c_str(), second) == 0 &&
           first.device == second.device && first.inode == second.inode;
}

}  // namespace

// Can be called again: the flags are cleared, so each host program is searched for afresh. With
// the program at /opt/tic/ticproc, the interpreter must be the same file as /opt/tic/ticcmd.
void OwnExtraction::resolve(const std::string& interpreter) {
    ours_ = false;
    interpreter_ = interpreter;
    for (bool& looked : looked_) looked = false;
    try {
        const std::string self = dos::programPath();
        const std::size_t slash = self.rfind('/');
        if (slash == std::string::npos || interpreter.empty()) return;
        ours_ = sameFile(dos::hostPath(interpreter), self.substr(0, slash + 1) + "ticcmd");
    } catch (const std::bad_alloc&) {  // not known to be ours: the interpreter is run, as it always can be
        ours_ = false;
    }
}

// `kind` must be an element of config::kArchiveKinds itself, not a copy: its distance from the
// table's start is the row in looked_ and hostPrograms_.
const std::string& OwnExtraction::hostProgram(const config::ArchiveKind& kind) {
    const std::size_t row = static_cast<std::size_t>(&kind - config::kArchiveKinds);
    if (!looked_[row]) {
        const char* path = dos::getEnvironment("PATH");
        hostPrograms_[row] = config::findHostProgram(kind.hostProgram, path ? path : "/usr/local/bin:/usr/bin:/bin");
        // Set even when nothing was found, so a missing archiver is neither searched for nor put
        // into problem_ again for the next archive.
        looked_[row] = true;
        if (hostPrograms_[row].empty())
            problem_ = std::string(kind.hostProgram) + " is not installed (looked along PATH); " +
                       std::string(kind.label) + " archives keep their TIC descriptions";
    }
    return hostPrograms_[row];
}

// NotOurs is returned only before a child is started, so the interpreter can still run the whole
// command. From the spawn on, the answer is Extracted or Failed.
OwnExtraction::Result OwnExtraction::extract(const char* commandTail, const char* swapFile, std::uint16_t swapType,
                                             std::string_view logStamp) noexcept {
    if (!ours_) return Result::NotOurs;
    try {
        // ticcmd's command line: "/c PROGRAM ARGS", or "/cPROGRAM ARGS".
        const std::string_view tail = ui::commandTailSeen(commandTail);
        std::vector<std::string> words = ui::splitCommandLine(tail);
        if (words.empty() || words[0].size() < 2 || words[0][0] != '/' || (words[0][1] != 'c' && words[0][1] != 'C'))
            return Result::NotOurs;
        // Either form leaves the program in words[0]: "/cPROG" loses its first two characters,
        // while a lone "/c" is dropped as a word.
        if (words[0].size() > 2)
            words[0].erase(0, 2);
        else
            words.erase(words.begin());
        if (words.empty()) return Result::NotOurs;
        const config::ArchiveKind* kind = config::archiveKindOfProgram(words[0]);
        if (kind == nullptr) return Result::NotOurs;

        config::ExtractRequest request;
        std::string error;
        const std::vector<std::string> args(words.begin() + 1, words.end());
        if (config::readRequest(*kind, args, request, error) != 0) {
            tell(dos::escapeControls(words[0]) + ": " + dos::escapeControls(error));
            return Result::Failed;
        }
        // Looked up only once the request is accepted, so a refused command causes no PATH search.
        const std::string& program = hostProgram(*kind);
        if (program.empty()) {
            tell(std::string(kind->hostProgram) + " is not installed (looked along PATH)");
            return Result::Failed;
        }
        const config::OpenArchive archive(request.archive);
        if (archive.fd() < 0) {
            tell(dos::escapeControls(request.archive) + ": " + archive.problem());
            return Result::Failed;
        }
        const std::string archivePath = archive.pathFor(*kind, request.archive);
        if (archivePath.empty()) return Result::NotOurs;  // ticcmd makes a private link for it
        config::ArchiveContents contents;
        if (!kind->readHeaders(archive.fd(), contents)) {
            // Unreadable headers are final only for a kind without list arguments; otherwise the
            // command goes back to the interpreter.
            if (!kind->listArguments.empty()) return Result::NotOurs;  // ticcmd asks the archiver's listing
            tell(dos::escapeControls(request.archive) + ": " + std::string(kind->unreadable));
            return Result::Failed;
        }
        std::vector<config::ChosenMember> chosen;
        if (config::chooseMembers(request, contents.entries, chosen, error) != 0) {
            tell(error);
            return Result::Failed;
        }
        ui::HostProgram child;
        child.path = program;
        child.args = config::extractArguments(request, archivePath, chosen, child.directory);
        child.fileSizeLimit = static_cast<long>(config::kMemberSizeLimit);
        dos::ChildEnd end;
        // The child is the archiver, but the interpreter and the original tail are passed along
        // with it, as for a command the interpreter runs.
        const int spawned =
            ui::spawnHostProgram(child, interpreter_.c_str(), tail, end, swapFile, swapType, logStamp);
        if (spawned != ui::kSpawnRan) {
            if (spawned == ui::kSpawnNotLoaded) tell(program + ": " + dos::errorText(end.error));
            return Result::Failed;
        }
        // The kind decides which exit statuses count as success; members are landed only after
        // that.
        if (config::archiverOutcome(*kind, dos::shellStatus(end), end.signalled) != 0) {
            tell(std::string(kind->hostProgram) + " failed on " + dos::escapeControls(request.archive) + " (" +
                 (end.signalled ? "signal " : "exit code ") + std::to_string(end.code) + ")");
            return Result::Failed;
        }
        if (config::landMembers(request, chosen, error) != 0) {
            tell(error);
            return Result::Failed;
        }
        return Result::Extracted;
    } catch (const std::bad_alloc&) {  // the kit is suspended around it: nothing may escape before it resumes
        // Failed, not NotOurs: memory may run out after the archiver has run, and the command must
        // not then be run a second time.
        return Result::Failed;
    }
}

}  // namespace processor
