// Kept directories: the registry, the open directories and their listings.

#include "dos/internal/kept.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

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

// Reads the names of a kept directory through its open handle.
bool sameStamp(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

void readListing(KeptDirectory& directory) {
    directory.listing.clear();
    directory.listed = true;
    struct stat st {};
    if (::fstat(directory.handle, &st) == 0) directory.stamp = st.st_mtim;
    forEachEntry(directory.handle, ".",
                 [&](std::string_view name, unsigned char) { directory.listing.add(std::string(name)); });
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

const std::string* keptSpelling(KeptDirectory& directory, std::string_view name) {
    if (!directory.listed) {
        readListing(directory);
    } else if (directory.shared) {
        // Another program may have added the name in another spelling since
        // the listing was read: a changed time stamp says so (our own
        // changes move it too, so after them the listing is read again).
        struct stat st {};
        if (::fstat(directory.handle, &st) != 0 || !sameStamp(st.st_mtim, directory.stamp)) readListing(directory);
    }
    return directory.listing.find(name);
}

void keptAdded(KeptDirectory& directory, std::string_view name) {
    if (directory.listed) directory.listing.add(std::string(name));
}

void keptRemoved(KeptDirectory& directory, std::string_view name) {
    if (directory.listed) directory.listing.remove(std::string(name));
}

void keptStale(KeptDirectory& directory) {
    directory.listed = false;
    directory.listing.clear();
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
    entry->directory.listing.clear();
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
