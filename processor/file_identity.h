#pragma once
// Which file a name leads to (its device and inode), and one version of a
// file: its identity with its size and modification time.
//
// A name in the inbound or TIC directory can lead to another file at any
// time: a re-sent file or a new TIC file arrives under a name used before.
// Nothing is ever deleted on the strength of a name alone; the version
// recorded when the file was taken up must still be the one there.

#include <cstdint>

namespace processor {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileVersion {
    FileIdentity identity;
    long long size = -1;  // -1: not known (nothing may be deleted on it)
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    bool known() const { return size >= 0; }
    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

}  // namespace processor
