#pragma once
// The inside of a MessageBase: where its bytes come from and what was read
// of them. Shared by message_base.cpp and locate.cpp only.

#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/coder.h"
#include "msgbase/format.h"
#include "msgbase/message_base.h"

namespace msgbase {

struct MessageBase::State {
    int error = 0;
    bool isOpen = false;
    ReadMode mode = ReadMode::OnDemand;
    std::string origin;

    // The base is [baseOffset, baseOffset + baseLength) of the file at
    // `path` (open as `fd` while texts are read from it), or all of `image`.
    bool fromImage = false;
    std::string image;
    std::string path;
    int fd = -1;
    std::uint64_t baseOffset = 0;
    std::uint64_t baseLength = 0;

    Model model;
    std::vector<format::Entry> index;
    std::size_t blockCount = 0;
    std::uint64_t blockTable = 0;
    std::vector<std::string> blocks;  // in memory mode

    char buffer[kDisplayLimit + 1] = {};    // the display request's text
    std::vector<unsigned char> scratch;     // compressed bytes read on demand

    bool readAt(std::uint64_t offset, std::size_t size, void* out) const noexcept;
    void reset() noexcept;
    int openRegion(const std::string& hostPath, std::uint64_t offset, std::uint64_t length) noexcept;
    int load(ReadMode wanted) noexcept;
    int loadBlocks() noexcept;
    const format::Entry* find(std::uint16_t number) const noexcept;
    int decode(const format::Entry& e, char* out, std::size_t limit, std::size_t& count) noexcept;
};

}  // namespace msgbase
