// Kept directories: the registry, the open directories and their listings.

#include "dos/internal/kept.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "dos/ascii.h"
#include "dos/directory.h"
#include "dos/internal/host_path.h"
#include "dos/internal/host_state.h"
#include "dos/path.h"

namespace dos::internal {
namespace {

using Entry = KeptEntry;

KeptRegistry& registry() { return host().kept; }

// The key of the directory that the first `count` components name.
std::string keyOf(char drive, bool rooted, const std::vector<std::string>& components, std::size_t count) {
    std::string key;
    key += drive ? drive : rooted ? '\\' : '.';
    for (std::size_t i = 0; i < count; ++i) {
        key += '\\';
        key += foldName(components[i]);
    }
    return key;
}

Entry* entryFor(const std::string& key, KeptRegistry& entries = registry()) {
    for (auto& entry : entries)
        if (entry->directory.key == key) return entry.get();
    return nullptr;
}

void closeEntry(Entry& entry) {
    if (entry.directory.handle >= 0) ::close(entry.directory.handle);
    entry.directory.handle = -1;
}

void drop(KeptRegistry& entries, const std::string& key) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if ((*it)->directory.key != key) continue;
        if (--(*it)->users > 0) return;
        closeEntry(**it);
        entries.erase(it);
        return;
    }
}

bool sameStamp(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Reads the names of a kept directory through its open handle into its
// tags, sized for `expected` names (as many as it held when last read, most
// often about right). With none expected, or when they do not fit, the
// names are counted first; when more arrived between the counting and the
// reading, read again at twice the size.
void readListing(KeptDirectory& directory, std::size_t expected) {
    directory.listed = true;
    struct stat st {};
    if (::fstat(directory.handle, &st) == 0) directory.stamp = st.st_mtim;
    bool counted = false;
    std::size_t count = expected;
    for (;;) {
        if (count == 0 && !counted) {
            forEachEntry(directory.handle, ".", [&](std::string_view, unsigned char) { ++count; });
            counted = true;
        }
        directory.names.reset(count);
        bool fits = true;
        forEachEntry(directory.handle, ".", [&](std::string_view name, unsigned char) {
            if (fits) fits = directory.names.add(name);
        });
        if (fits && !directory.names.misfit()) return;
        if (!counted) count = 0;
        else count = 2 * (count > directory.names.size() ? count : directory.names.size()) + 1;
    }
}

// The names as the directory holds them now: read when they have not been,
// or, where other programs change them too, when the directory's time
// stamp says it changed since (our own changes move it too, so after them
// the names are read again).
void bringUpToDate(KeptDirectory& directory) {
    if (!directory.listed) {
        readListing(directory, 0);
    } else if (directory.shared) {
        struct stat st {};
        if (::fstat(directory.handle, &st) != 0 || !sameStamp(st.st_mtim, directory.stamp))
            readListing(directory, directory.names.size());
    }
}

}  // namespace

KeptDirectory* keptHolding(char drive, bool rooted, const std::vector<std::string>& components) {
    if (components.empty() || registry().empty()) return nullptr;
    Entry* entry = entryFor(keyOf(drive, rooted, components, components.size() - 1));
    return entry ? &entry->directory : nullptr;
}

KeptDirectory* keptAt(std::string_view dosDirectory) {
    if (registry().empty()) return nullptr;
    const DosPath parsed = parseDosPath(dosDirectory);
    Entry* entry = entryFor(keyOf(parsed.drive, parsed.rooted, parsed.components, parsed.components.size()));
    return entry ? &entry->directory : nullptr;
}

bool keptMayHold(KeptDirectory& directory, std::string_view name) {
    bringUpToDate(directory);
    return directory.names.spellings(name) != 0;
}

std::optional<std::string> keptSpelling(KeptDirectory& directory, std::string_view name) {
    if (!keptMayHold(directory, name)) return std::nullopt;
    // Of the spellings of one fold the one in capitals is the first in byte
    // order (and the one a DOS program writes): asked of the host first.
    // The one in small letters (a Unix program's) is the answer when it is
    // the fold's only spelling: the tags never take another for it.
    const auto there = [&](const std::string& spelling) {
        struct stat st {};
        return spelling != name && ::fstatat(directory.handle, spelling.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    std::string upper(name);
    for (char& c : upper) c = toUpper(c);
    if (there(upper)) return upper;
    if (directory.names.spellings(name) == 1) {
        std::string lower = foldName(name);
        if (there(lower)) return lower;
    }
    // Else read from the directory itself, keeping only its names of the
    // fold.
    std::optional<std::string> first;
    forEachEntry(directory.handle, ".", [&](std::string_view entry, unsigned char) {
        if (equalFolded(entry, name) && (!first || entry < *first)) first = std::string(entry);
    });
    // A tag with no name of the fold behind it: one that left the directory
    // unseen (or, rarely, a tag shared with another fold); read anew when
    // next needed.
    if (!first) keptStale(directory);
    return first;
}

void keptAdded(KeptDirectory& directory, std::string_view name) {
    if (!directory.listed) return;
    if (!directory.names.add(name) || directory.names.misfit()) readListing(directory, directory.names.size());
}

void keptRemoved(KeptDirectory& directory, std::string_view name) {
    if (!directory.listed) return;
    directory.names.remove(name);
    if (directory.names.misfit()) readListing(directory, directory.names.size());
}

void keptStale(KeptDirectory& directory) {
    directory.listed = false;
    directory.names.clear();
}

void closeKept(KeptRegistry& entries) {
    for (auto& entry : entries) closeEntry(*entry);
    entries.clear();
}

}  // namespace dos::internal

namespace dos {

bool KeptDirectories::keep(const char* dosDirectory, Writers writers) {
    const DosPath parsed = parseDosPath(dosDirectory ? dosDirectory : "");
    const std::string key = internal::keyOf(parsed.drive, parsed.rooted, parsed.components, parsed.components.size());
    const std::string host = internal::resolve(dosDirectory ? dosDirectory : "").path;
    const int handle = ::open(host.empty() ? "." : host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return false;
    internal::Entry* entry = internal::entryFor(key);
    if (entry == nullptr) {
        internal::registry().push_back(std::make_unique<internal::Entry>());
        entry = internal::registry().back().get();
        entry->directory.key = key;
    } else {
        internal::closeEntry(*entry);
    }
    entry->directory.host = host;
    entry->directory.handle = handle;
    entry->directory.drive = parsed.drive;
    // Kept again by another owner: whoever else writes it for either.
    entry->directory.shared = writers == Writers::Others || (entry->users > 0 && entry->directory.shared);
    // The same host directory kept under another path: changes through
    // either are not in the other's listing, so neither trusts its own.
    struct stat st {};
    entry->directory.device = 0;
    entry->directory.inode = 0;
    if (::fstat(handle, &st) == 0) {
        entry->directory.device = st.st_dev;
        entry->directory.inode = st.st_ino;
        for (auto& other : internal::registry()) {
            if (other.get() == entry || other->directory.device != st.st_dev || other->directory.inode != st.st_ino)
                continue;
            other->directory.shared = true;
            entry->directory.shared = true;
        }
    } else {
        entry->directory.shared = true;
    }
    entry->directory.listed = false;
    entry->directory.names.clear();
    ++entry->users;
    if (keys_.empty()) host_ = internal::host().serial;
    keys_.push_back(key);
    return true;
}

KeptDirectories::~KeptDirectories() {
    // Kept on a host that has ended: closed with it.
    internal::HostState* kept = internal::hostOf(host_);
    if (kept == nullptr) return;
    for (const std::string& key : keys_) internal::drop(kept->kept, key);
}

}  // namespace dos

namespace dos::internal {

int Resolved::at() const { return kept != nullptr ? kept->handle : AT_FDCWD; }

EntryChange::EntryChange(const Resolved& where) : kept_(where.kept) {
    if (kept_ == nullptr) plain_.emplace(where.directory);
}

void EntryChange::succeeded(std::string_view name, bool added) {
    if (kept_ == nullptr) plain_->succeeded(name, added);
    else if (added) keptAdded(*kept_, name);
    else keptRemoved(*kept_, name);
}

}  // namespace dos::internal
