#pragma once
// The copy of file data inside the kernel.
//
// A copy whose bytes nobody needs to see is handed to the kernel: the data
// moves from one file to the other without passing through the program, and
// a file system that can share blocks between files does so. Not every pair
// of files allows it (another kind of file system, an old kernel): the call
// then says so, and the caller copies the rest with read and write.

#include "dos/dos.h"

namespace dos {

enum class KernelCopy {
    Done,         // `count` bytes copied, or fewer when the source ended
    Unsupported,  // the kernel cannot copy between these files (or failed): go on with read and write
    DiskFull,     // the destination's disk is full (or a file size limit was met)
};

// Copies up to `count` bytes from the file position of `from` to the file
// position of `to`, moving both positions on by the bytes copied, which are
// added to `copied` also when the copy stops early.
KernelCopy copyInKernel(Handle from, Handle to, long long count, long long& copied);

}  // namespace dos
