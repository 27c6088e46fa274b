#pragma once
// The one rule by which an existing file named from outside is opened.
//
// A name in the TIC, inbound or temporary directory (or in the
// configuration) may lead to anything at the moment of the open, whatever a
// search or a test found there a moment before: a pipe that blocks the open
// (and the run, with its locks) for ever, a device, a link to any file we
// can read. So the open itself never blocks (O_NONBLOCK, O_NOCTTY), never
// leaks into a child (O_CLOEXEC), follows no link in the last component
// when the caller says so (O_NOFOLLOW), and the descriptor it gives is
// checked (fstat) to be an ordinary file before anything is read from it.
// What is checked is what was opened, so nothing can be swapped in between.
// Linux ignores O_NONBLOCK for ordinary files, so a file opened for reading
// keeps it (dos::read clears it should a file system heed it after all);
// one opened for writing has it cleared after the check.
//
// Every open of an existing file in the DOS layer goes through here; a
// directory-relative open passes its directory descriptor.

#include <fcntl.h>
#include <sys/stat.h>

#include "dos/dos.h"

namespace dos::internal {

// Opens `name` relative to `directory` (AT_FDCWD for the current directory
// or an absolute name) with `accessFlags` (O_RDONLY, O_WRONLY or O_RDWR).
// The descriptor, or -1 with errno: EISDIR for a directory,
// kErrorNotOrdinaryFile for any other kind of file that is not an ordinary
// one (or a link, with Links::Refuse), else the host's own reason.
// `opened`, when given, receives what the check found (the open file's
// status), so a caller needs no second look at it. With `locked` the file is
// held under an exclusive lock (flock, never waited for) taken before the
// check: kErrorLocked when another holds it (`opened` still tells what it
// is), ENOENT when it had lost its last name by then.
int openOrdinaryAt(int directory, const char* name, int accessFlags, Links links,
                   struct stat* opened = nullptr, bool locked = false) noexcept;

// What the host's status of an entry tells, as dos.h gives it.
EntryStatus statusOf(const struct stat& st);

}  // namespace dos::internal
