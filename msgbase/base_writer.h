#pragma once
// Writing a message base (the layout is in msgbase/format.h): one model for
// all texts, each text coded on its own, texts packed into blocks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace msgbase {

struct BaseText {
    std::uint16_t number = 0;
    std::string coded;  // the characters the coder codes, escapes as written
};

// Texts are packed into blocks of up to this many bytes; a text that is
// larger on its own gets a block of its own.
inline constexpr std::size_t kDefaultBlockSize = 4096;

// Builds the bytes of a base file from the texts, in any order. 0, or -1
// with a reason in `error` (a number twice, a text over 65535 characters).
int buildBase(std::vector<BaseText> texts, std::string& image, std::string& error,
              std::size_t blockSize = kDefaultBlockSize);

}  // namespace msgbase
