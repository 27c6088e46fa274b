// The kernel's copy between two open files, in as few calls as it allows.
#include "dos/copy.h"

#include <cerrno>

#include "dos/internal/host_ops.h"

namespace dos {

KernelCopy copyInKernel(Handle from, Handle to, long long count, long long& copied) {
    if (from < 0 || to < 0) return KernelCopy::Unsupported;
    // Large steps keep the calls few; the kernel may copy less in one call.
    constexpr long long kStep = 1LL << 30;
    while (count > 0) {
        const long long moved = internal::copyInKernelOnce(from, to, count < kStep ? count : kStep);
        if (moved > 0) {
            copied += moved;
            count -= moved;
            continue;
        }
        if (moved == 0) return KernelCopy::Done;  // the source ended
        if (errno == EINTR) continue;
        if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) return KernelCopy::DiskFull;
        // Another kind of file system, a kernel without the call, or a read
        // or write fault: read and write take over from here, and report a
        // fault as they always do (through the critical-error handler).
        return KernelCopy::Unsupported;
    }
    return KernelCopy::Done;
}

}  // namespace dos
