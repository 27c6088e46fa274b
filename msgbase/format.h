#pragma once
// The message base file, as it lies on disk (KORVELD.HLP, or the "message"
// resource bound to a program file). All numbers are little-endian.
//
//   offset        size          content
//   0             96            header
//   96            516           model table: 258 unsigned 16-bit words
//   612           16 x count    index, one entry per message
//   612+16*count  varies        text blocks: the compressed texts
//   blockTable    2 x blocks    block size table: bytes in each text block
//
// Header: "IDCMK" and a NUL (6 bytes), 16-bit version 146, 16-bit count of
// messages, 16-bit count of text blocks, 32-bit offset of the block size
// table from the start of the header, 80 zero bytes.
//
// Model table: word s + 1 and word s + 2 are the lower and upper cumulative
// frequency of byte value s; word 257 is the total. Word 0 is not used. The
// words never fall from one to the next, and the total stays below 2^14:
// with 16-bit code values the range never shrinks below 2^14 + 1 between
// renormalisations, so every byte that occurs keeps a non-empty interval.
//
// Index entry (16 bytes): 16-bit message number, 16-bit text length (the
// characters the coder codes, escapes counted as written, so "\n" is two),
// 16-bit stored length (bytes of compressed data), 16 zero bits, 32-bit
// offset of the compressed text from the start of the header, 16-bit number
// of the text block that holds it (from 0), 16-bit offset within that block.
// Entries ascend by number; numbers are unique. A text never spans blocks.
//
// Limits that follow from the widths: at most 65535 messages and blocks, a
// text of at most 65535 coded characters and 65535 compressed bytes, a text
// block of at most 65535 bytes, a base of at most 4 GiB. A reader trusts
// none of it: every offset and length is checked against the data it has.

#include <cstddef>
#include <cstdint>

namespace msgbase::format {

inline constexpr char kSignature[6] = {'I', 'D', 'C', 'M', 'K', '\0'};
inline constexpr std::uint16_t kVersion = 146;

inline constexpr std::size_t kHeaderSize = 96;
inline constexpr std::size_t kModelOffset = 96;
inline constexpr std::size_t kModelWords = 258;
inline constexpr std::size_t kModelSize = kModelWords * 2;
inline constexpr std::size_t kIndexOffset = kModelOffset + kModelSize;  // 612
inline constexpr std::size_t kEntrySize = 16;

// Header fields.
inline constexpr std::size_t kVersionAt = 6;
inline constexpr std::size_t kCountAt = 8;
inline constexpr std::size_t kBlockCountAt = 10;
inline constexpr std::size_t kBlockTableAt = 12;

// The largest model total that 16-bit arithmetic coding allows.
inline constexpr std::uint32_t kMaxTotal = (1u << 14) - 1;

struct Entry {
    std::uint16_t number;
    std::uint16_t textLength;
    std::uint16_t storedLength;
    std::uint32_t offset;
    std::uint16_t block;
    std::uint16_t blockOffset;
};

inline std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put32(unsigned char* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

inline Entry readEntry(const unsigned char* p) {
    return Entry{get16(p), get16(p + 2), get16(p + 4), get32(p + 8), get16(p + 12), get16(p + 14)};
}

}  // namespace msgbase::format
