#include <algorithm>
#include <cstdint>
#include <cstring>

#include "config/archive_members.h"
#include "dos/dos.h"

namespace config {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEnd64LocatorSize = 20;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kEntrySize = 46;
constexpr std::size_t kLongestComment = 0xFFFF;
// A directory bigger than this is not one of a received archive worth a
// description; it is not read into memory.
constexpr std::uint64_t kLargestDirectory = 64u << 20;
constexpr std::uint32_t kSizeInZip64 = 0xFFFFFFFF;
constexpr std::uint16_t kZip64Extra = 0x0001;

std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t get64(const unsigned char* p) {
    return static_cast<std::uint64_t>(get32(p)) | (static_cast<std::uint64_t>(get32(p + 4)) << 32);
}

// All `size` bytes at `offset`, or false.
bool readWhole(int fd, std::uint64_t offset, unsigned char* buffer, std::size_t size) {
    return offset <= static_cast<std::uint64_t>(INT64_MAX) &&
           dos::readAt(fd, static_cast<long long>(offset), buffer, size) == static_cast<long>(size);
}

// The size of an ordinary file open as `fd`; false for any other kind.
bool ordinaryFileSize(int fd, std::uint64_t& size) {
    dos::EntryStatus st;
    if (dos::fileStatus(fd, st) != 0 || !st.ordinary) return false;
    size = static_cast<std::uint64_t>(st.size);
    return true;
}

// The uncompressed size from a ZIP64 extra field, when the directory entry
// says it is there.
bool zip64Size(const unsigned char* extra, std::size_t length, std::uint64_t& size) {
    std::size_t at = 0;
    while (at + 4 <= length) {
        const std::uint16_t id = get16(extra + at);
        const std::uint16_t dataSize = get16(extra + at + 2);
        if (at + 4 + dataSize > length) return false;
        if (id == kZip64Extra) {
            if (dataSize < 8) return false;
            size = get64(extra + at + 4);  // the uncompressed size comes first
            return true;
        }
        at += 4 + std::size_t{dataSize};
    }
    return false;
}

}  // namespace

bool readZipHeaders(int fd, ArchiveContents& contents) {
    std::vector<ArchiveEntry>& entries = contents.entries;
    contents.strayBytes = false;
    std::uint64_t fileSize = 0;
    if (!ordinaryFileSize(fd, fileSize)) return false;
    if (fileSize < kEndSize) return false;

    // The end record lies within the last 22 bytes plus the longest comment.
    const std::size_t tailSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndSize + kLongestComment));
    std::vector<unsigned char> tail(tailSize);
    const std::uint64_t tailStart = fileSize - tailSize;
    if (!readWhole(fd, tailStart, tail.data(), tailSize)) return false;
    std::size_t end = std::string::npos;
    for (std::size_t at = tailSize - kEndSize + 1; at-- > 0;) {
        if (get32(&tail[at]) == kEndSignature && at + kEndSize + get16(&tail[at + 20]) == tailSize) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) return false;
    const unsigned char* record = &tail[end];
    std::uint64_t count = get16(record + 10);
    std::uint64_t directorySize = get32(record + 12);
    std::uint64_t directoryOffset = get32(record + 16);
    std::uint64_t endOffset = tailStart + end;  // where the directory ends

    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        // ZIP64: its own end record, found through the locator before ours.
        if (endOffset < kEnd64LocatorSize + kEnd64Size) return false;
        unsigned char locator[kEnd64LocatorSize];
        if (!readWhole(fd, endOffset - kEnd64LocatorSize, locator, sizeof locator) ||
            get32(locator) != kEnd64LocatorSignature)
            return false;
        const std::uint64_t end64Offset = endOffset - kEnd64LocatorSize - kEnd64Size;
        unsigned char end64[kEnd64Size];
        if (!readWhole(fd, end64Offset, end64, sizeof end64) || get32(end64) != kEnd64Signature) return false;
        count = get64(end64 + 32);
        directorySize = get64(end64 + 40);
        directoryOffset = get64(end64 + 48);
        endOffset = end64Offset;
    }
    if (directorySize > kLargestDirectory || directorySize > endOffset) return false;
    // The directory ends where the end record begins; data before the
    // archive shifts it from where the record says it starts.
    const std::uint64_t start = endOffset - directorySize;
    contents.strayBytes = start != directoryOffset;

    std::vector<unsigned char> directory(static_cast<std::size_t>(directorySize));
    if (!directory.empty() && !readWhole(fd, start, directory.data(), directory.size())) return false;
    entries.clear();
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (at + kEntrySize > directory.size() || get32(&directory[at]) != kEntrySignature) return false;
        const unsigned char* entry = &directory[at];
        const std::size_t nameLength = get16(entry + 28);
        const std::size_t extraLength = get16(entry + 30);
        const std::size_t commentLength = get16(entry + 32);
        const std::size_t next = at + kEntrySize + nameLength + extraLength + commentLength;
        if (next > directory.size()) return false;
        ArchiveEntry member;
        member.name.assign(reinterpret_cast<const char*>(entry + kEntrySize), nameLength);
        member.size = get32(entry + 24);
        if (member.size == kSizeInZip64 && !zip64Size(entry + kEntrySize + nameLength, extraLength, member.size))
            return false;
        entries.push_back(std::move(member));
        at = next;
    }
    return true;
}

bool readArcHeaders(int fd, ArchiveContents& contents) {
    std::vector<ArchiveEntry>& entries = contents.entries;
    contents.strayBytes = false;
    std::uint64_t fileSize = 0;
    if (!ordinaryFileSize(fd, fileSize)) return false;
    entries.clear();
    std::uint64_t at = 0;
    for (;;) {
        unsigned char header[29];
        if (at + 2 > fileSize || !readWhole(fd, at, header, 2) || header[0] != 0x1A) return false;
        const unsigned method = header[1];
        if (method == 0) return true;  // the end mark
        // Method 1 (stored, the oldest form) has no original size; 2 to 19
        // are the packing methods of ARC and its kin; others (directories,
        // comments of later programs) are not known here.
        if (method > 19) return false;
        const std::size_t headerSize = method == 1 ? 25 : 29;
        if (at + headerSize > fileSize || !readWhole(fd, at, header, headerSize)) return false;
        ArchiveEntry entry;
        const char* name = reinterpret_cast<const char*>(header + 2);
        entry.name.assign(name, ::strnlen(name, 13));
        const std::uint64_t packed = get32(header + 15);
        entry.size = method == 1 ? packed : get32(header + 25);
        if (entry.name.empty() || at + headerSize + packed > fileSize) return false;
        entries.push_back(std::move(entry));
        at += headerSize + packed;
    }
}

bool readArjHeaders(int fd, ArchiveContents& contents) {
    std::vector<ArchiveEntry>& entries = contents.entries;
    contents.strayBytes = false;
    constexpr std::size_t kLargestHeader = 2600;
    constexpr unsigned kFirstHeaderSize = 30;
    constexpr unsigned char kBinary = 0, kText = 1;
    std::uint64_t fileSize = 0;
    if (!ordinaryFileSize(fd, fileSize)) return false;
    entries.clear();
    std::uint64_t at = 0;
    bool mainHeader = true;
    for (;;) {
        unsigned char start[4];
        if (at + 4 > fileSize || !readWhole(fd, at, start, 4) || start[0] != 0x60 || start[1] != 0xEA) return false;
        const std::size_t size = get16(start + 2);
        if (size == 0) return !mainHeader;  // the end of the archive
        if (size > kLargestHeader || at + 4 + size + 4 > fileSize) return false;
        unsigned char basic[kLargestHeader];
        if (!readWhole(fd, at + 4, basic, size)) return false;
        // The basic header's CRC, then extended headers (each with a CRC),
        // up to one of size 0.
        std::uint64_t next = at + 4 + size + 4;
        for (;;) {
            unsigned char extended[2];
            if (next + 2 > fileSize || !readWhole(fd, next, extended, 2)) return false;
            next += 2;
            const std::size_t extendedSize = get16(extended);
            if (extendedSize == 0) break;
            next += extendedSize + 4;
        }
        const std::size_t firstSize = basic[0];
        if (firstSize < kFirstHeaderSize || firstSize >= size) return false;
        if (mainHeader) {
            mainHeader = false;
            at = next;
            continue;
        }
        const std::uint64_t packed = get32(basic + 12);
        const unsigned char type = basic[6];
        if (type == kBinary || type == kText) {
            ArchiveEntry entry;
            const char* name = reinterpret_cast<const char*>(basic + firstSize);
            entry.name.assign(name, ::strnlen(name, size - firstSize));
            std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
            entry.size = get32(basic + 16);
            if (entry.name.empty()) return false;
            entries.push_back(std::move(entry));
        }
        if (next + packed > fileSize) return false;
        at = next + packed;
    }
}

namespace {

// The systems whose names lhasa shows in lower case when they hold no
// lower-case letter (names from DOS are all upper case): MS-DOS, OS/2 and
// none named (a level-0 header without an extension, or 0).
bool lowerCasedByLhasa(unsigned char system) { return system == 0 || system == 'M' || system == '2'; }

// The largest header read (a level-2 header holds a name of up to 64 KiB).
constexpr std::uint64_t kLargestLhaHeader = 1u << 20;

// Walks the extended headers of a level 1, 2 or 3 header from `at`, the
// first of `size` bytes, each ending in the next one's size (`sizeBytes`
// wide), up to one of size 0 or `limit`. Takes the file name (type 1) and
// the directory (type 2, its parts ending in 0xFF). Adds the bytes walked to
// `walked`.
bool readLhaExtensions(int fd, std::uint64_t at, std::uint64_t size, std::size_t sizeBytes, std::uint64_t limit,
                       std::string& name, std::string& directory, std::uint64_t& walked) {
    std::vector<unsigned char> extension;
    while (size != 0) {
        if (size < 1 + sizeBytes || size > kLargestLhaHeader || at + size > limit) return false;
        extension.resize(static_cast<std::size_t>(size));
        if (!readWhole(fd, at, extension.data(), extension.size())) return false;
        const std::size_t dataSize = extension.size() - 1 - sizeBytes;
        const char* data = reinterpret_cast<const char*>(extension.data() + 1);
        if (extension[0] == 0x01) {
            name.assign(data, ::strnlen(data, dataSize));
        } else if (extension[0] == 0x02) {
            directory.assign(data, ::strnlen(data, dataSize));
            std::replace(directory.begin(), directory.end(), '\xFF', '/');
        }
        const unsigned char* next = extension.data() + extension.size() - sizeBytes;
        walked += size;
        at += size;
        size = sizeBytes == 2 ? get16(next) : get32(next);
    }
    return true;
}

}  // namespace

bool readLhaHeaders(int fd, ArchiveContents& contents) {
    std::vector<ArchiveEntry>& entries = contents.entries;
    contents.strayBytes = false;
    std::uint64_t fileSize = 0;
    if (!ordinaryFileSize(fd, fileSize) || fileSize == 0) return false;
    entries.clear();
    std::uint64_t at = 0;
    for (;;) {
        if (at == fileSize) return true;  // the end of the file at a header's start
        unsigned char base[257];
        if (!readWhole(fd, at, base, 1)) return false;
        if (base[0] == 0) return true;  // the end mark
        if (at + 22 > fileSize || !readWhole(fd, at, base, 22)) return false;
        if (base[2] != '-' || base[6] != '-') return false;  // no method: no header
        const bool directoryEntry = std::memcmp(base + 2, "-lhd-", 5) == 0;
        const std::uint64_t packed = get32(base + 7);
        const std::uint64_t original = get32(base + 11);
        std::string name;
        std::string directory;
        unsigned char system = 0;
        std::uint64_t next = 0;  // where the next header begins
        switch (base[20]) {
            case 0:
            case 1: {
                // The header's size after its first two bytes, then the
                // name (its length before it), the data's CRC and, at level
                // 0 optionally, at level 1 always, the system and the size
                // of the first extended header.
                const std::size_t size = std::size_t{base[0]} + 2;
                const std::size_t nameLength = base[21];
                const std::size_t least = 22 + nameLength + 2 + (base[20] == 1 ? 3 : 0);
                if (size < least || at + size > fileSize || !readWhole(fd, at, base, size)) return false;
                name.assign(reinterpret_cast<const char*>(base + 22), nameLength);
                std::replace(name.begin(), name.end(), '\\', '/');
                std::replace(name.begin(), name.end(), '\xFF', '/');
                if (size > 24 + nameLength) system = base[24 + nameLength];
                next = at + size + packed;  // at level 1, the packed size holds the extended headers too
                if (base[20] == 1) {
                    std::uint64_t walked = 0;
                    if (!readLhaExtensions(fd, at + size, get16(base + size - 2), 2, fileSize, name, directory,
                                           walked) ||
                        walked > packed)
                        return false;
                }
                break;
            }
            case 2:
            case 3: {
                // The whole header's size first (level 3: a word size of 4
                // there, the header's size further on), the system, the
                // extended headers.
                const bool wide = base[20] == 3;
                const std::size_t fixed = wide ? 32 : 26;
                if (at + fixed > fileSize || !readWhole(fd, at, base, fixed)) return false;
                if (wide && get16(base) != 4) return false;
                const std::uint64_t size = wide ? get32(base + 24) : get16(base);
                if (size < fixed || size > kLargestLhaHeader || at + size > fileSize) return false;
                system = base[23];
                std::uint64_t walked = 0;
                if (!readLhaExtensions(fd, at + fixed, wide ? get32(base + 28) : get16(base + 24), wide ? 4 : 2,
                                       at + size, name, directory, walked))
                    return false;
                next = at + size + packed;
                break;
            }
            default: return false;
        }
        if (next > fileSize) return false;  // cut short
        if (!directory.empty() && directory.back() != '/') directory += '/';
        if (!name.empty() && !directoryEntry) {
            ArchiveEntry entry{directory + name, original};
            if (lowerCasedByLhasa(system) &&
                std::none_of(entry.name.begin(), entry.name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
                for (char& c : entry.name)
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
            entries.push_back(std::move(entry));
        } else if (name.empty() && !directoryEntry) {
            return false;
        }
        at = next;
    }
}

}  // namespace config
