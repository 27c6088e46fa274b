#pragma once
// The DOS services that both programs are written against, over the host.
//
// Every path given here is a DOS path text: `\` and `/` both separate
// components, an `X:` prefix names a drive that the drive map
// (`KORVELD_DRIVES`, see path.h) places somewhere on the host, and existing
// components are found without regard to ASCII case. Files are always binary.
//
// Results follow the DOS convention: 0 (or a count, or a handle) on success,
// -1 on failure. Host errors that DOS raised as critical errors (write-protect,
// read or write fault, drive not ready) pass through the installed
// critical-error handler first (critical.h); ordinary failures are plain -1.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace dos {

using Handle = int;  // a host file descriptor; -1 for none
inline constexpr Handle kNoHandle = -1;

// What an entry is (its last component's link not followed, unless a call
// says it follows links).
struct EntryStatus {
    bool ordinary = false;   // an ordinary file (no link, directory, device, pipe)
    bool directory = false;
    bool link = false;  // a symbolic link (only where links are not followed)
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    long long size = 0;
    timespec modified{};
};

enum class Access { Read, Write, ReadWrite };
enum class Seek { Set, Current, End };
// Whether an open follows a symbolic link in the last component. Received
// files, TIC files and FILE_ID.DIZ are never links (Refuse); the list, the
// configuration and the message base may be (Follow).
enum class Links { Follow, Refuse };

// The errno of an open that found something other than an ordinary file
// (a pipe, device or socket, or a link where links are refused). Linux has
// no code of its own for it; errorText names it.
inline constexpr int kErrorNotOrdinaryFile = EMEDIUMTYPE;

// The errno of a locked open (openLocked) of a file that another program
// holds under its lock.
inline constexpr int kErrorLocked = EWOULDBLOCK;

// Opens an existing ordinary file. The open never blocks and never lets a
// pipe, device or socket through (nor a directory, nor a link with
// Links::Refuse): what is checked is the opened file itself, so nothing can
// be swapped in between a test and the open. -1 (with errno) when it is not
// there, is not an ordinary file or cannot be opened.
Handle open(const char* path, Access access, Links links = Links::Follow);
// The same, also telling what the open's check found: the file as it was
// opened (its identity, size and time), with no second look at it.
Handle open(const char* path, Access access, Links links, EntryStatus& opened);
// The same, and the file held under an exclusive lock for the life of the
// handle (a lock that other programs taking it respect; it never waits):
// -1 with kErrorLocked when another program holds it (`opened` then still
// tells what the file is), with ENOENT when the file was deleted between the
// open and the lock (by the one that held it). The one look at the file
// after the lock serves the check, this test and `opened`.
Handle openLocked(const char* path, Access access, Links links, EntryStatus& opened);
// The same open for a host path (no drive map, no case matching), for the
// layers that find their files on the host themselves (the message base,
// the archivers' work; host_files.h has the rest of their calls).
Handle openHost(const char* hostPath, Access access, Links links = Links::Follow);
// The host's reason for a failure, in words for a message (strerror, and
// kErrorNotOrdinaryFile as "not an ordinary file").
const char* errorText(int error);
// Creates a file for reading and writing, or cuts an existing one to nothing
// (the same file: its name and links are kept).
Handle create(const char* path);
// Creates a file for reading and writing that must not exist yet: an existing
// file of that name (in any letter case) is never touched, the call fails.
Handle createNew(const char* path);

// Reads up to `count` bytes: the number read, 0 at the end, -1 on error.
long read(Handle handle, void* buffer, std::size_t count);
// Reads `count` bytes from `offset` on, leaving the file position where it
// is: for a reader that jumps about a file (a message base, an archive's
// directory). The number read, fewer only where the file ends; -1 on error.
// Not a critical error: such a reader reports the file as damaged.
long readAt(Handle handle, long long offset, void* buffer, std::size_t count);
// Writes `count` bytes: the number written (short when the disk is full),
// -1 on error.
long write(Handle handle, const void* buffer, std::size_t count);
// From now on a write past the file size limit (ulimit -f) comes back short
// (EFBIG), as on a full disk, instead of ending the program (SIGXFSZ): for a
// program that tells the failure in a box and must not leave its terminal
// in full-screen mode.
void writesFailAtSizeLimit();
// Moves the file position: the new position, or -1.
long long seek(Handle handle, long long offset, Seek from);
// The file's length in bytes, or -1.
long long length(Handle handle);
// Takes the exclusive lock of an open file or directory, a lock that other
// programs taking it respect (flock); it goes with the handle and with the
// process, so a killed program never leaves it behind. With `wait` false
// it never waits: -1 with kErrorLocked when another holds it. -1 with
// another errno where the file system has no locks.
int lock(Handle handle, bool wait);
int unlock(Handle handle);
// Opens a directory (a DOS path; the current directory when empty) for a
// lock on it: kept open while it is held, closed in a child program.
Handle openDirectory(const char* path);

// 0 when the path (a DOS path; the current directory when empty) names a
// directory this process may search, and list too with `listing`; else the
// host's reason (an errno: ENOENT, ENOTDIR, EACCES, ...).
int directoryAccess(const char* path, bool listing);
// True when the handle is a terminal (0, 1 and 2 are standard input, output
// and error).
bool isTerminal(Handle handle);

// Puts what was written to the file on stable storage (DOS's commit file).
int commit(Handle handle);
int close(Handle handle);

// What an open file is now: its identity, size and time in one look.
int fileStatus(Handle handle, EntryStatus& status);
// The modification time of an open file, to the host's precision.
int getFileTime(Handle handle, timespec& when);
int setFileTime(Handle handle, const timespec& when);

// Deletes a file (never a directory).
int remove(const char* path);
// Renames a file. Never replaces: when the new name exists, both files stay as
// they were and the call fails, as on DOS.
int rename(const char* from, const char* to);
// True when a file or directory of that name exists.
bool exists(const char* path);
// True when the name is a directory.
bool isDirectory(const char* path);
// 0 when the path names an entry (found as DOS finds names), -1 when none.
int entryStatus(const char* path, EntryStatus& status);
// True when both paths name one file (same device and inode).
bool sameFile(const char* first, const char* second);
// Creates one directory (its parent must exist).
int makeDirectory(const char* path);
// Puts the directory entries of a directory on stable storage.
int commitDirectory(const char* path);

// The environment, as DOS programs see it: nullptr when not set.
const char* getEnvironment(const char* name);
// The host path of the current directory; empty when the host does not say
// (it was removed, or its path is too long).
std::string currentDirectory();
// The host path of the running program's own file (DOS kept it at the end
// of the environment); empty when the host does not say.
std::string programPath();

// This process's number, unique among the processes that live now.
long processIdentity();
// True when a process of that number lives (or may: one of another user),
// false only when the host says there is none.
bool processLives(long process);
// Raises the number of files this process may hold open toward `wanted`,
// as far as the host's hard limit allows (never lowers it), and says how
// many it may hold open now.
std::size_t openFileRoom(std::size_t wanted);

struct Date {
    int year;       // four digits
    int month;      // 1..12
    int day;        // 1..31
    int dayOfWeek;  // 0 Sunday .. 6 Saturday
};
// Today's date from the system clock, local time.
Date today();
// A moment in the local time of the host's time zone; false when it has
// none to give.
bool localTime(std::time_t when, std::tm& local);

}  // namespace dos
