#pragma once
// The bytes of the tests' received files where the content matters (copies,
// CRC checks): byte i is (i * 131 + 7) & 0xFF, so that no two nearby blocks
// are alike and a byte out of place shows. Their CRC-32s, where a test
// states one, were worked out by zlib.crc32 over the same bytes.

#include <cstddef>
#include <string>

namespace korveld::test {

inline std::string patternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return bytes;
}

}  // namespace korveld::test
