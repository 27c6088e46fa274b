#pragma once
// The new-files list writer.
//
// The new-files list is a plain text file of CR LF lines that is only ever
// appended to: a sysop's announcer may be reading it while we run. One entry
// per placed file:
//
//   columns 0-12   file name, left-aligned        (the entry header,
//   columns 13-20  size in bytes, right-aligned    33 characters)
//   columns 23-30  date of processing, MM-DD-YY
//   column 33 on   first description line
//   then for each further description line: 31 blanks, "| ", the line;
//   then, when the TIC file named an area and /NORECEIVEDBY is not given:
//   31 blanks, "| ", "Received by: Korveld MM/DD/YY Area: AREA" cut to 45.
//
// A field wider than its columns (a 9-digit size, a long host file name)
// pushes the later ones right and is never cut or overwritten; when that
// makes the header longer than 33 characters, one blank stands between the
// date and the description.

#include <cstdint>
#include <string>

#include "config/config.h"
#include "dos/dos.h"
#include "processor/copy_result.h"

namespace processor {

class Run;

inline constexpr std::size_t kEntryHeaderWidth = 33;
inline constexpr std::size_t kClosingTextMax = 45;

// The date as eight characters: MM/DD/YY.
std::string listDate(const dos::Date& date);

// The entry header for a file name, size and date, as written to the list.
std::string entryHeader(const char* fileName, long long size, const dos::Date& date);

// The whole entry for the run's current TIC file: its file name, the description
// buffer, the area and the run's options. Turns `area seen` off.
std::string buildListEntry(Run& run, long long size);

// Opens the new-files list at the record's newFilesList into `list`: an
// existing one for reading and writing at its end, else a new one with its
// name committed. Done, or (`list` kNoHandle) CannotOpen, CannotCreate or
// CannotCommitDirectory with the host's reason; CannotCreate with none when
// the record names no list.
HostResult openNewFilesList(const config::Record& configuration, dos::Handle& list) noexcept;

}  // namespace processor
