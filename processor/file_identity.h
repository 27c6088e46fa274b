#pragma once
// Which file a name leads to: its device and inode.

#include <cstdint>

namespace processor {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

}  // namespace processor
