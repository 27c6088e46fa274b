#pragma once
// The few operations the DOS layer needs that POSIX does not name: each is
// written for the host in its own file (dos/linux/), so the portable logic
// of the layer reads on its own. All return 0 (or a descriptor) on success
// and -1 with errno on failure.

#include <string>

namespace dos::internal {

// Renames `from` (relative to directory descriptor `fromDir`) to `to`
// (relative to `toDir`), never replacing: EEXIST when the new name is
// taken, and then both files stay as they were.
int renameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to) noexcept;

// A new file without a name in the directory `path` (relative to `dir`),
// open for reading and writing; -1 where the file system has none.
int openUnnamedAt(int dir, const char* path) noexcept;
// Gives an unnamed file the name `name` in directory `dir`; EEXIST when the
// name is taken.
int linkUnnamedAt(int fd, int dir, const char* name) noexcept;

// Puts everything written to the file system that holds `fd` on stable
// storage at once.
int commitFileSystem(int fd) noexcept;

// Copies up to `count` bytes from the position of `from` to the position of
// `to` inside the kernel, moving both on: the bytes copied (0 at the
// source's end), or -1 with errno (ENOSYS, EXDEV, EINVAL ... where the
// kernel cannot copy between these files).
long long copyInKernelOnce(int from, int to, long long count) noexcept;

// The path by which an open file is opened again: by this process and the
// children it shares the descriptor with (`self`), or by any process of the
// same user while this one lives. Empty where the host has none.
std::string openFilePath(int fd, bool self);

// The host path of the running program's own file; empty when unknown.
std::string runningProgram();

}  // namespace dos::internal
