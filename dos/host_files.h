#pragma once
// Files named by host paths.
//
// Most of the programs' files are named by DOS paths (dos.h). Some code
// finds its files on the host itself: the places a message base is looked
// for, and the archivers' work (ticcmd, and the extraction steps ticproc
// shares with it), whose paths a DOS command line has already been turned
// into. These are its calls: a host path is used as it is, with no drive
// map and no case matching, and a backslash is part of a name. Results
// follow dos.h: 0 on success, -1 with errno on failure.

#include <cstddef>
#include <string>
#include <string_view>

#include "dos/dos.h"

namespace dos {

// What a host path names; a link in the last component is followed unless
// `links` refuses it (then the link itself is told: neither ordinary nor a
// directory). 0, or -1 when there is nothing.
int hostStatus(const char* hostPath, EntryStatus& status, Links links = Links::Follow);

// True when the path names an ordinary file (links followed) that this
// process may run.
bool isExecutable(const char* hostPath);

// What this process (by its real user) may do with what a host path names.
inline constexpr unsigned kMayRead = 4;
inline constexpr unsigned kMayWrite = 2;
inline constexpr unsigned kMaySearch = 1;  // a directory's; a file's: run it
// 0 when it may do all of `what`, else the host's reason (an errno).
int hostAccess(const char* hostPath, unsigned what);

// Deletes the entry a host path names, a link itself and never what it
// leads to; never a directory.
int removeHost(const char* hostPath);

// Renames a host path, never replacing: EEXIST when the new name is taken,
// and then both files stay as they were (dos::rename is the same for DOS
// paths).
int renameNoReplace(const char* from, const char* to);

// Opens a log file for appending, created (with the permission bits
// `mode`, for its owner alone unless said) when it is missing: never
// through a link (ELOOP), never anything but an ordinary file
// (kErrorNotOrdinaryFile), and never waiting, so that a log named from
// outside can never be the terminal or a pipe that blocks.
Handle openLog(const char* hostPath, unsigned mode = 0600);
// Appends a line to such a log in one write, so that the lines of programs
// that share the log never run into each other: the bytes written (fewer
// when the write was cut short), or -1 with errno. No critical error: a
// log is not the program's work, and its caller decides what a lost line
// is worth.
long writeLog(Handle log, std::string_view line);

// The system's log (syslog) for a program named `name`: lines go to it
// from open to close, each marked with the process's number.
void openSystemLog(const char* name);
void writeSystemLog(std::string_view line, bool warning);
void closeSystemLog();

// The path made absolute against the current directory, `.` and `..`
// components resolved by their names alone (no link is followed). The
// path itself when the current directory cannot be told.
std::string absoluteHostPath(std::string_view hostPath);

// Reads a small file that holds a secret (a password): only an ordinary
// file, never through a link, that no one but its owner may read or write
// and that belongs to this process's user or root. 0 with at most `most`
// bytes of it in `text` (`whole` false when there was more); else -1 with
// why in words for the sysop (never a byte of the file).
int readSecretFile(const char* hostPath, std::size_t most, std::string& text, bool& whole, std::string& why);

// Empty when the named file (links followed) may be read or written by its
// owner only; else why not, in words.
std::string secretFileTrouble(const char* hostPath);

// Wipes memory that held a secret, in a way the compiler keeps.
void wipeSecret(void* data, std::size_t size) noexcept;

}  // namespace dos
