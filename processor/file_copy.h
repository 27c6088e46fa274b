#pragma once
// The copy of a received file's bytes, from an open source to an open copy.
//
// Where nothing needs to see the bytes, the kernel copies them (and shares
// blocks on file systems that can). Where the file's CRC-32 is wanted, the
// bytes pass through the program once, in large blocks: each block is read,
// added to the CRC and written, so the source is read once and never again.
// The DOS program's 16384-byte blocks were a limit of its memory, not of any
// format; the copy is the same byte for byte.

#include <cstdint>
#include <functional>
#include <memory>

#include "dos/dos.h"
#include "processor/copy_result.h"

namespace processor {

// The block of a copy that passes through the program: large enough that
// the calls cost nothing beside the data, small enough to stay in the
// processor's cache between the read, the CRC and the write.
inline constexpr long kCopyBlock = 256 * 1024;

// The one block buffer of a run's copies, made at the first copy that
// needs it (nullptr when it could not be made).
class CopyBuffer {
public:
    char* block() noexcept;

private:
    std::unique_ptr<char[]> block_;
};

// What the copy computes on the way, when asked.
struct CopyCrc {
    bool wanted = false;
    std::uint32_t value = 0;  // the standard CRC-32 of the bytes copied
};

// A copy this long shows its progress (the sysop watching a run sees the
// file at work, not a screen that stands still): it goes in pieces, and
// after each the bytes copied so far are told. The pieces are small enough
// for several updates a second on a slow disk, large enough to cost nothing
// beside the data.
inline constexpr long long kProgressFrom = 4LL << 20;
inline constexpr long long kProgressPiece = 1LL << 20;

// Told the bytes copied so far of `length`: 0 before the first byte, then
// after each piece. It is called inside the copy, which throws nothing: it
// must not throw either (the screen's progress does not).
using CopyProgress = std::function<void(long long copied, long long length)>;

// Copies `length` bytes (the source's length when the copy began) from the
// start of `source` to `target`: Copied when all of them were copied,
// ShortWrite when the disk filled, and CannotCopy on a read fault (the
// source's, with the host's reason) or a source that ended early (cut while
// being copied; no reason); a copy of kProgressFrom bytes or more tells
// `progress` (when given) how far it is. Whether the source grew or changed
// otherwise meanwhile (still being received) is the caller's look at it
// after the copy. `copied` holds the bytes copied.
CopyResult copyContents(dos::Handle source, dos::Handle target, long long length, CopyCrc& crc, long long& copied,
                        CopyBuffer& buffer, const CopyProgress* progress = nullptr) noexcept;

// The standard CRC-32 (as zip, gzip and the TIC format have it) of `count`
// bytes, continuing from `crc` (0 to start). libdeflate computes it: the
// same CRC as zlib's crc32, at several times its speed.
std::uint32_t crc32Of(std::uint32_t crc, const void* bytes, std::size_t count) noexcept;

}  // namespace processor
