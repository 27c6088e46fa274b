#pragma once
// Files that take their name only when complete, and the commit of a disk.
//
// A program that must never show a partial file under its real name writes
// it as an unnamed file in the target directory and links it under its name
// once it is whole and committed; if the program dies first, the unnamed
// file vanishes with it and leaves nothing to clean up. Not every file
// system has unnamed files: createUnnamed then fails and the caller falls
// back to a temporary name and rename().

#include "dos/dos.h"

namespace dos {

// An unnamed file in `directory` (a DOS path), open for reading and
// writing; kNoHandle where the file system has none.
Handle createUnnamed(const char* directory);
// Gives an unnamed file its name. Never replaces: 1 when a file of that name
// (in any letter case) exists, 0 on success, -1 on failure.
int linkUnnamed(Handle handle, const char* path);

// Puts everything written to the disk that holds the open file on stable
// storage at once (DOS's disk reset, for one disk): one commit for a group
// of files. 0 on success.
int commitDisk(Handle handle);

// True when the name is an ordinary file itself: not a directory, device,
// pipe, or a symbolic link (which could lead anywhere).
bool isFile(const char* path);

}  // namespace dos
