#include "processor/file_copy.h"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "dos/copy.h"

namespace processor {
namespace {

// Reads and writes from the current positions until `length` bytes are
// copied in all or the source ends; the CRC, when wanted, takes each block
// between its read and its write.
CopyResult copyThroughBuffer(dos::Handle source, dos::Handle target, long long length, CopyCrc& crc, long long& copied,
                             CopyBuffer& buffer, const CopyProgress* progress) noexcept {
    char* block = buffer.block();
    if (block == nullptr) return {CopyOutcome::CannotCopy};
    while (copied < length) {
        const long long left = length - copied;
        const std::size_t want = left < kCopyBlock ? static_cast<std::size_t>(left) : kCopyBlock;
        const long got = dos::read(source, block, want);
        // A read error is not the end of the file: a copy cut short by it
        // must never be listed, nor its source deleted.
        if (got < 0) return {CopyOutcome::CannotCopy, CopySide::Source, errno};
        if (got == 0) break;  // the source shrank: the length test tells
        if (crc.wanted) crc.value = crc32Of(crc.value, block, static_cast<std::size_t>(got));
        errno = 0;
        if (dos::write(target, block, static_cast<std::size_t>(got)) != got)
            return {CopyOutcome::ShortWrite, CopySide::Copy, errno};
        copied += got;
        if (progress) (*progress)(copied, length);
    }
    return {};
}

// The copy in the kernel, in pieces with the progress told after each.
dos::KernelCopy copyInPieces(dos::Handle source, dos::Handle target, long long length, long long& copied,
                             const CopyProgress& progress) {
    while (copied < length) {
        const long long before = copied;
        const long long piece = std::min(kProgressPiece, length - copied);
        const dos::KernelCopy result = dos::copyInKernel(source, target, piece, copied);
        if (copied > before) progress(copied, length);
        if (result != dos::KernelCopy::Done) return result;
        if (copied - before < piece) break;  // the source ended
    }
    return dos::KernelCopy::Done;
}

}  // namespace

char* CopyBuffer::block() noexcept {
    if (!block_) block_.reset(new (std::nothrow) char[kCopyBlock]);
    return block_.get();
}

std::uint32_t crc32Of(std::uint32_t crc, const void* bytes, std::size_t count) noexcept {
    return static_cast<std::uint32_t>(::libdeflate_crc32(crc, bytes, count));
}

CopyResult copyContents(dos::Handle source, dos::Handle target, long long length, CopyCrc& crc, long long& copied,
                        CopyBuffer& buffer, const CopyProgress* progress) noexcept {
    copied = 0;
    crc.value = 0;
    // Only a long copy is told: a short one is over before anyone could read it.
    if (progress && (!*progress || length < kProgressFrom)) progress = nullptr;
    if (progress) (*progress)(0, length);
    if (!crc.wanted && length > 0) {
        errno = 0;
        switch (progress ? copyInPieces(source, target, length, copied, *progress)
                         : dos::copyInKernel(source, target, length, copied)) {
            case dos::KernelCopy::DiskFull: return {CopyOutcome::ShortWrite, CopySide::Copy, errno};
            case dos::KernelCopy::Done:
            case dos::KernelCopy::Unsupported: break;  // the rest (if any) through the buffer
        }
    }
    if (copied < length) {
        const CopyResult result = copyThroughBuffer(source, target, length, crc, copied, buffer, progress);
        if (!result.copied()) return result;
    }
    // A source cut short under us is left for the next run (whether it
    // grew or changed otherwise, the caller's look at it after the copy
    // tells).
    return copied == length ? CopyResult{} : CopyResult{CopyOutcome::CannotCopy};
}

}  // namespace processor
