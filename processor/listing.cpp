/*
 * Builds listing entries for placed files and replaces a directory's listing through a temporary
 * file. The entries and the names to drop go into ListingRewrite::stage(), which reads the old
 * text, has rewrittenListing() filter and extend it, and writes the result under a temporary name.
 * commit() must come next and install() last, since install() does not check that the text was
 * committed. The open handle is the state these steps share: without one, commit() and install()
 * report success and do nothing.
 */
#include "processor/listing.h"

#include <cerrno>
#include <new>

#include "dos/ascii.h"
#include "dos/replace.h"
#include "processor/host_files.h"

namespace processor {
namespace {

constexpr std::size_t kNameColumns = 12;
// A listing larger than this is no listing this run wrote (a file of that
// name that is something else): it is left alone.
constexpr long long kLargestListing = 64LL << 20;

// The description buffer's lines, without their CR LF.
std::vector<std::string_view> descriptionLines(std::string_view description) {
    // The views point into the caller's buffer and must not outlive it. Empty lines are dropped,
    // and a last line without a line end still counts.
    std::vector<std::string_view> lines;
    while (!description.empty()) {
        const std::size_t end = description.find("\r\n");
        const std::string_view line = description.substr(0, end);
        if (!line.empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        description.remove_prefix(end + 2);
    }
    return lines;
}

std::string shownName(ListingFormat format, std::string_view name) {
    // Without the quotes entryName() would stop at the first blank, and a later rewrite would not
    // find the entry of MY FILE.ZIP again.
    if (format == ListingFormat::DescriptIon && name.find(' ') != std::string_view::npos)
        return "\"" + std::string(name) + "\"";
    return std::string(name);
}

bool isBlank(char c) noexcept { return c == ' ' || c == '\t'; }

// The line without its line end.
std::string_view content(std::string_view line) noexcept {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

bool nameIn(const std::vector<std::string>& names, std::string_view name) noexcept {
    for (const std::string& n : names)
        if (dos::equalFolded(n, name)) return true;
    return false;
}

// Reads a whole listing: false when it cannot be read (or is too large to
// be one), `text` empty when there is none.
bool readListing(const std::string& path, std::string& text, int& error) {
    text.clear();
    errno = 0;
    const dos::Handle handle = dos::open(path.c_str(), dos::Access::Read, dos::Links::Refuse);
    if (handle == dos::kNoHandle) {
        error = errno;
        // A listing that does not exist yet counts as an empty one, so the first entry can create
        // it.
        return error == ENOENT;
    }
    const long long size = dos::length(handle);
    if (size < 0 || size > kLargestListing) {
        dos::close(handle);
        error = size < 0 ? EIO : EFBIG;
        return false;
    }
    text.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < text.size()) {
        const long n = dos::read(handle, text.data() + got, text.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    dos::close(handle);
    text.resize(got);
    return true;
}

}  // namespace

std::string_view listingFileName(ListingFormat format) noexcept {
    switch (format) {
        case ListingFormat::FilesBbs: return "FILES.BBS";
        case ListingFormat::DescriptIon: return "DESCRIPT.ION";
        case ListingFormat::None: break;
    }
    return {};
}

ListingEntry listingEntry(ListingFormat format, std::string_view name, std::string_view description,
                          std::string_view prefix) {
    ListingEntry entry;
    entry.name = std::string(name);
    const std::vector<std::string_view> lines = descriptionLines(description);
    std::string first = shownName(format, name);
    if (format == ListingFormat::FilesBbs) {
        if (!lines.empty()) {
            if (first.size() < kNameColumns) first.resize(kNameColumns, ' ');
            first.append(" ").append(lines.front());
        }
        // Taken from the finished line, so it also holds for names longer than the padding: A.ZIP
        // with the description Tools is 12 + 1 + 5 = 18 characters, less 5 gives column 13.
        const std::size_t column = first.size() - (lines.empty() ? 0 : lines.front().size());
        entry.lines = first + "\r\n";
        // Further lines: the prefix just before the description's column,
        // and at least one blank before it, so that the line continues the
        // entry for every reader.
        const std::size_t indent = column > prefix.size() + 1 ? column - prefix.size() : 1;
        // With column 13 and the prefix "+" the indent is 12, so the text starts at 13, right
        // under the first line's. A prefix of 15 characters leaves an indent of 1 and moves the
        // text to 16.
        for (std::size_t i = 1; i < lines.size(); ++i)
            entry.lines.append(indent, ' ').append(prefix).append(lines[i]).append("\r\n");
    } else {
        for (const std::string_view line : lines) first.append(" ").append(line);
        entry.lines = first + "\r\n";
    }
    return entry;
}

std::string entryName(ListingFormat format, std::string_view line) {
    line = content(line);
    if (line.empty() || isBlank(line.front())) return std::string();
    // Reverses shownName(), but takes a quoted name in either format. A quote that is never closed
    // falls through and is read as part of a plain word.
    if (line.front() == '"') {
        const std::size_t close = line.find('"', 1);
        if (close != std::string_view::npos) return std::string(line.substr(1, close - 1));
    }
    (void)format;
    std::size_t end = 0;
    while (end < line.size() && !isBlank(line[end])) ++end;
    return std::string(line.substr(0, end));
}

std::string rewrittenListing(ListingFormat format, std::string_view old, const std::vector<std::string>& dropped,
                             const std::vector<ListingEntry>& added) {
    std::string text;
    text.reserve(old.size() + 256 * added.size());
    // Outlives the single line: a continuation line is not tested for a name but shares the fate
    // of the entry line above it.
    bool dropping = false;
    while (!old.empty()) {
        const std::size_t end = old.find('\n');
        // The line keeps its own line end, so kept lines are copied byte for byte and stage() can
        // tell an unchanged listing by comparing the texts.
        const std::string_view line = old.substr(0, end == std::string_view::npos ? old.size() : end + 1);
        old.remove_prefix(line.size());
        const std::string_view bytes = content(line);
        const bool continuation = format == ListingFormat::FilesBbs && !bytes.empty() && isBlank(bytes.front());
        if (!continuation) {
            const std::string name = entryName(format, line);
            dropping = !name.empty() && (nameIn(dropped, name) || [&] {
                for (const ListingEntry& entry : added)
                    if (dos::equalFolded(entry.name, name)) return true;
                return false;
            }());
            // A blank line stands alone: it ends the entry before it.
            if (bytes.empty()) dropping = false;
        }
        if (!dropping) text.append(line);
    }
    // Otherwise the first added entry would be glued to an old last line that has no line end.
    if (!text.empty() && text.back() != '\n') text.append("\r\n");
    for (const ListingEntry& entry : added) text.append(entry.lines);
    return text;
}

// The count rises before it is used, so the first name ends in -L1. Names are distinct only within
// one object; a second one in the same process would repeat them.
std::string ListingNames::next() {
    return std::string(kPartialPrefix) + std::to_string(dos::processIdentity()) + "-L" + std::to_string(++count_);
}

ListingRewrite::ListingRewrite(ListingRewrite&& other) noexcept
    : path_(std::move(other.path_)),
      temporary_(std::move(other.temporary_)),
      handle_(other.handle_),
      installed_(other.installed_) {
    // The source's destructor calls abandon(), which would otherwise remove the temporary file and
    // close the handle that now belongs to this object.
    other.handle_ = dos::kNoHandle;
}

HostResult ListingRewrite::stage(const std::string& directory, ListingFormat format,
                                 const std::vector<std::string>& dropped, const std::vector<ListingEntry>& added,
                                 const std::string& temporaryName) noexcept {
    // Ends an earlier use of this object: a staged text that was not installed is removed, an
    // installed one only has its handle closed.
    abandon();
    installed_ = false;
    try {
        path_ = directory + std::string(listingFileName(format));
        std::string old;
        int error = 0;
        if (!readListing(path_, old, error)) return {HostOutcome::CannotRead, error ? error : EIO};
        const std::string text = rewrittenListing(format, old, dropped, added);
        if (text == old) return {};  // written already (a run that died after its rename)
        temporary_ = directory + temporaryName;
        errno = 0;
        handle_ = dos::createNew(temporary_.c_str());
        if (handle_ == dos::kNoHandle) return {HostOutcome::CannotCreate, errno ? errno : EIO};
        holdPartial(handle_);
        // The sysop's owner and mode of the listing stay.
        if (!old.empty()) dos::takeAttributes(handle_, path_.c_str());
        errno = 0;
        if (dos::write(handle_, text.data(), text.size()) != static_cast<long>(text.size())) {
            // The result is built before abandon(), whose own host calls may change errno.
            const HostResult failed{HostOutcome::CannotWrite, errno ? errno : ENOSPC};  // short on a full disk
            abandon();
            return failed;
        }
        return {};
    } catch (const std::bad_alloc&) {  // the listing stays as it was; the step is done again
        abandon();
        return {HostOutcome::CannotWrite, ENOMEM};
    }
}

HostResult ListingRewrite::commit() noexcept {
    if (handle_ == dos::kNoHandle || installed_) return {};
    errno = 0;
    // Done while the text still has its temporary name: after a rename without it, a crash could
    // leave the listing's name on text that never reached the disk.
    if (dos::commit(handle_) == 0) return {};
    const HostResult failed{HostOutcome::CannotCommit, errno ? errno : EIO};
    abandon();
    return failed;
}

HostResult ListingRewrite::install() noexcept {
    if (handle_ == dos::kNoHandle || installed_) return {};
    errno = 0;
    if (dos::replace(temporary_.c_str(), path_.c_str()) != 0) {
        const HostResult failed{HostOutcome::CannotRename, errno ? errno : EIO};
        abandon();
        return failed;
    }
    // From here on the temporary name is gone, so abandon() must only close the handle.
    installed_ = true;
    return {};
}

void ListingRewrite::abandon() noexcept {
    if (handle_ == dos::kNoHandle) return;
    // The name goes before the handle is closed, so the temporary file does not stand in the
    // directory without its hold.
    if (!installed_) dos::remove(temporary_.c_str());
    dos::close(handle_);
    handle_ = dos::kNoHandle;
    installed_ = false;
}

}  // namespace processor
