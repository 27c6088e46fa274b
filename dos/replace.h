#pragma once
// Replacing a file whole, for a program that saves a document: the new
// contents are written to a file of their own beside the old one, put on
// stable storage, and then take the old file's name in one step. A save
// that fails or is killed part way leaves the old file as it was.
//
// dos::rename never replaces (as on DOS); these are the few host services
// that a save needs on top of it.

#include <string>

#include "dos/dos.h"

namespace dos {

// Renames `from` over `to` in one step, replacing a file of that name; the
// name keeps the spelling of the file it replaces (found without regard to
// case). A directory is never replaced. 0 on success; -1 (with errno) on
// failure, both files then as they were.
int replace(const char* from, const char* to);

// The host path that a name leads to in the end, each symbolic link
// followed: a save goes there, so a link keeps leading to the saved file.
// The name's own host path when it leads to nothing.
std::string finalPath(const char* path);

// Gives an open file the owner, group and permission bits of the named file,
// as far as the host lets this process: a saved file keeps what the sysop
// set on the one it replaces. 0 when all of them were taken, else -1.
int takeAttributes(Handle handle, const char* path);

}  // namespace dos
