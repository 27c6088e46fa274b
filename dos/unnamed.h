#pragma once
// Files that take their name only when complete, and the commit of a disk.
//
// A program that must never show a partial file under its real name writes
// it as an unnamed file in the target directory and links it under its name
// once it is whole and committed; if the program dies first, the unnamed
// file vanishes with it and leaves nothing to clean up. Not every file
// system has unnamed files: createUnnamed then fails and the caller falls
// back to a temporary name and rename().

#include <string>
#include <string_view>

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

// A file of the program's own that bears a name only for a while: a record
// that some work is under way (the swap record while a child program runs).
// It is made only where no file of that name is there, never through a
// link and without waiting, so nothing found under the name is truncated,
// replaced or followed; when the name is taken, the record is made without
// a name in the same directory, so the work can still go on. A name without
// a directory is the current directory's file of that very spelling (no
// other spelling is looked up: the record comes and goes, and a search for
// it would read the directory again each time); the directory is that of
// the moment of the call. The record is written whole before it takes the
// name, so a record found empty or cut short under the name was left by a
// run that lost its power.
class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile() { remove(); }
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Makes the record and writes `text` into it. False when no record can
    // be made there (no such directory, no room on the disk). Where the name
    // is taken by an ordinary file whose text `leftBehind` says is a record
    // of a run that is gone (killed before it could remove it), that file is
    // removed and the record takes the name; anything else found there stays.
    bool create(const char* path, const char* text, std::size_t size,
                bool (*leftBehind)(std::string_view record) = nullptr);
    // True while the record bears the name it was made under.
    bool named() const { return named_; }
    // Takes the name away, but only while it still leads to this record (a
    // file put in its place meanwhile stays), and closes the record.
    void remove() noexcept;

private:
    std::string host_;
    Handle handle_ = kNoHandle;
    bool named_ = false;
};

}  // namespace dos
