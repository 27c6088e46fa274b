#include "tools/ticcmd/archivers.h"

#include <cstdio>
#include <memory>

#include "config/archive_members.h"
#include "dos/child.h"
#include "dos/escape.h"
#include "dos/private_link.h"
#include "tools/ticcmd/lookup.h"

namespace ticcmd {
namespace {

void tell(const std::string& text) { std::fprintf(stderr, "ticcmd: %s\n", text.c_str()); }

// The list step: the members from the headers, else from the archiver's
// listing where the row has one. 0, or the exit code to end with.
int listMembers(const config::ExtractRequest& request, const std::string& program, const config::OpenArchive& archive,
                const std::string& archivePath, config::ArchiveContents& contents) {
    const config::ArchiveKind& kind = *request.kind;
    if (kind.readHeaders(archive.fd(), contents)) return 0;
    contents = {};
    const std::vector<std::string> listArgs = config::listingArguments(kind, archivePath);
    if (listArgs.empty()) {
        tell(dos::escapeControls(request.archive) + ": " + std::string(kind.unreadable));
        return config::kExitNoArchive;
    }
    dos::ChildSetup listing;
    std::string listed;
    listing.output = dos::kChildCollect;
    listing.collected = &listed;
    listing.errors = dos::kChildInherit;
    listing.plainLocale = true;
    listing.passEndingSignals = true;
    const int code = dos::shellStatus(dos::runChild(program, listArgs, listing));
    if (code != 0) {
        tell(std::string(kind.hostProgram) + " cannot list " + dos::escapeControls(request.archive));
        return code;
    }
    contents.entries = kind.readListing(listed);
    return 0;
}

}  // namespace

int runArchiver(const config::ExtractRequest& request, std::string_view searchPath) {
    const config::ArchiveKind& kind = *request.kind;
    const std::string program = findHostProgram(kind.hostProgram, searchPath);
    if (program.empty()) {
        tell(std::string(kind.hostProgram) + " is not installed (looked along PATH)");
        return dos::kExitNotFound;
    }
    const config::OpenArchive archive(request.archive);
    if (archive.fd() < 0) {
        tell(dos::escapeControls(request.archive) + ": " + archive.problem());
        return config::kExitNoArchive;
    }
    std::string archivePath = archive.pathFor(kind, request.archive);
    // A kind that needs a plain name, where the archive's own would not do:
    // a link to it under a name ending in .arj, in a private directory.
    std::unique_ptr<dos::PrivateLink> link;
    if (archivePath.empty()) {
        link = std::make_unique<dos::PrivateLink>(archive.fd(), request.archive, "ticcmd", "archive.arj");
        if (link->path().empty()) {
            tell("no private directory for " + dos::escapeControls(request.archive));
            return config::kExitNoArchive;
        }
        archivePath = link->path();
    }

    config::ArchiveContents contents;
    if (const int code = listMembers(request, program, archive, archivePath, contents); code != 0) return code;

    std::vector<config::ChosenMember> chosen;
    std::string error;
    if (const int code = config::chooseMembers(request, contents.entries, chosen, error); code != 0) {
        tell(error);
        return code;
    }

    dos::ChildSetup how;
    how.output = dos::kChildInherit;
    how.errors = dos::kChildInherit;
    how.passEndingSignals = true;
    how.fileSizeLimit = static_cast<long>(config::kMemberSizeLimit);
    const std::vector<std::string> args = config::extractArguments(request, archivePath, chosen, how.directory);
    if (config::nothingLeftAfter(request, contents, chosen)) {
        // Returns only where the exec could not be made: from a shell's job,
        // which keeps its terminal, the archiver runs below as a child of a
        // session of its own; any other failure shows again there.
        dos::execInPlace(program, args, how);
    }
    const dos::ChildEnd end = dos::runChild(program, args, how);
    if (const int code = config::archiverOutcome(kind, dos::shellStatus(end), end.signalled); code != 0) {
        if (end.started && !end.signalled && end.code != code)
            tell(std::string(kind.hostProgram) + " failed on " + dos::escapeControls(request.archive) + " (exit code " +
                 std::to_string(end.code) + ")");
        return code;
    }
    if (const int code = config::landMembers(request, chosen, error); code != 0) {
        tell(error);
        return code;
    }
    return 0;
}

}  // namespace ticcmd
