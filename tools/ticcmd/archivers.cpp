#include "tools/ticcmd/archivers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "config/archive_members.h"
#include "dos/child.h"
#include "dos/escape.h"
#include "tools/ticcmd/lookup.h"

namespace ticcmd {
namespace {

// A link to the archive under a plain name ending in .arj, in a private
// directory "ticcmd-PID-XXXXXX": for an archiver that needs a plain name
// (archive_kind.h) when the archive's own name would not do. Removed when
// ticcmd is done with it; a directory left by a ticcmd that was killed is
// removed by a later one.
class PrivateLink {
public:
    PrivateLink(int archiveFd, const std::string& archive) {
        const std::string base = temporaryBase();
        removeStale(base);
        std::string pattern = base + "/ticcmd-" + std::to_string(::getpid()) + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        directory_ = pattern;
        const std::string link = directory_ + "/archive.arj";
        std::string target = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(archiveFd);
        if (::access(target.c_str(), R_OK) != 0) target = archive;  // no /proc: the archive's own path
        if (::symlink(target.c_str(), link.c_str()) == 0) path_ = link;
    }
    ~PrivateLink() {
        if (!path_.empty()) ::unlink(path_.c_str());
        if (!directory_.empty()) ::rmdir(directory_.c_str());
    }
    PrivateLink(const PrivateLink&) = delete;
    PrivateLink& operator=(const PrivateLink&) = delete;
    const std::string& path() const { return path_; }

    static std::string temporaryBase() {
        const char* tmp = std::getenv("TMPDIR");
        return tmp && *tmp ? tmp : "/tmp";
    }

    // Private directories of ticcmd runs that are gone: those of a process
    // that no longer exists, and those of older ticcmd versions (no process
    // in the name) more than an hour old. Only ours (same owner), and only
    // their plain entries, never following a link.
    static void removeStale(const std::string& base) {
        DIR* dir = ::opendir(base.c_str());
        if (dir == nullptr) return;
        const int baseFd = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name.rfind("ticcmd-", 0) != 0) continue;
            struct stat st {};
            if (::fstatat(baseFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
                st.st_uid != ::geteuid())
                continue;
            const std::string_view rest = name.substr(7);
            const std::size_t dash = rest.find('-');
            if (dash != std::string_view::npos && dash > 0) {
                const long long pid = processNumber(rest.substr(0, dash));
                if (pid <= 0) continue;
                if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
            } else if (std::time(nullptr) - st.st_mtime < 3600) {
                continue;
            }
            const int fd = ::openat(baseFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) continue;
            if (DIR* inner = ::fdopendir(fd)) {
                while (const dirent* item = ::readdir(inner)) {
                    if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
                        ::unlinkat(fd, item->d_name, 0);
                }
                ::closedir(inner);
            } else {
                ::close(fd);
            }
            ::unlinkat(baseFd, entry->d_name, AT_REMOVEDIR);
        }
        ::closedir(dir);
    }

private:
    // A process number of up to 10 digits, -1 for anything else.
    static long long processNumber(std::string_view digits) {
        if (digits.empty() || digits.size() > 10) return -1;
        long long value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return -1;
            value = value * 10 + (c - '0');
        }
        return value > INT32_MAX ? -1 : value;
    }

    std::string directory_;
    std::string path_;
};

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
    std::unique_ptr<PrivateLink> link;
    if (archivePath.empty()) {
        link = std::make_unique<PrivateLink>(archive.fd(), request.archive);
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
