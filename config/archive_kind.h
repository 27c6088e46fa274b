#pragma once
// The archive kinds whose FILE_ID.DIZ becomes a description, one row each:
// everything ticproc and ticcmd know of a kind is in its row, and nothing
// in either program asks which kind it is.
//
//   kind  bit  byte  record field  DOS archiver  default command          host   members from
//   ZIP     1  0x50  zipCommand    PKUNZIP.EXE   PKUNZIP.EXE %1 %2 %3      unzip  central directory
//   ARJ     2  0x60  arjCommand    ARJ.EXE       ARJ.EXE e %1 %3\ %2       arj    headers, else `arj v`
//   LHA     4  0x22  lhaCommand    LHA.EXE       LHA.EXE e %1 %3\ %2       lhasa  headers
//   ARC     8  0x1A  arcCommand    PKXARC.COM    PKXARC.COM %1 %2 %3       arc    headers, else `arc l`
//
// The signature byte alone decides the kind of a received file (an LHA
// archive starts with its first header's length: 0x22 for a level-0 header
// with a full 8.3 name, the form the kind is recognised by).
//
// How a host archiver is told to extract is a row of words: "%A" stands
// for the archive as the archiver opens it, "%D" for the directory to
// extract into, wherever they stand in a word; "%M" alone for the members,
// one word each. The members always go by the name the archiver itself
// shows and matches (lhasa's, for instance, in lower case where the archive
// was made on DOS), which the row's reader gives.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"

namespace config {

// One member of an archive as its headers (or its archiver's listing) give
// it.
struct ArchiveEntry {
    std::string name;        // as the archiver names it, with its directories ('/')
    std::uint64_t size = 0;  // its size when extracted; UINT64_MAX when unknown
};

// What an archive's headers tell.
struct ArchiveContents {
    std::vector<ArchiveEntry> entries;
    // Bytes before or within the archive that are none of it (a
    // self-extracting stub): its archiver warns of them.
    bool strayBytes = false;
};

// Reads the members from the archive open on `fd` (a seekable ordinary
// file). False when the archive cannot be read that way.
using HeaderReader = bool (*)(int fd, ArchiveContents& contents);
// Reads the members from the archiver's own listing (its standard output).
using ListingReader = std::vector<ArchiveEntry> (*)(std::string_view listing);

// How the archiver reaches the archive.
enum class ArchiveAccess {
    OpenFile,   // through the open file (/proc/self/fd/N): no byte of its name is read as a pattern
    PlainName,  // by a name without pattern characters and with an ending (arj adds ".arj" to a
                // name without one and reads wildcards in archive names)
};

struct ArchiveKind {
    std::string_view label;                 // "ZIP"
    unsigned bit;                           // in the archive-kind mask
    unsigned char signature;                // the first byte of its files
    char (Record::*command)[kCommandSize];  // the record's command field
    std::string_view defaultCommand;        // that field's default
    std::string_view dosProgram;            // the DOS archiver, without .EXE/.COM
    std::string_view hostProgram;           // the Debian program that does its work
    bool takesCommandLetter;                // "e" or "x" comes first in the DOS arguments
    // The list step: the headers; where they cannot be read, the
    // archiver's listing ("" and nullptr for none: then the archive is
    // `unreadable`, a text for the sysop).
    HeaderReader readHeaders;
    std::string_view unreadable;
    std::string_view listArguments;
    ListingReader readListing;
    // The extract step: how the archive is reached, the words after the
    // host program, and whether the directory to extract into is its
    // working directory.
    ArchiveAccess access;
    std::string_view extractArguments;
    bool extractsWhereItRuns;
    // Its exit code for a warning after a good extraction (0: it has none;
    // arc's 1, for one, is an error).
    int warningCode;
    // It writes one member under the spelling asked for, checks what it
    // writes, fails when the member does not come out whole and warns only
    // of what the headers show: where one member is asked for, its exit
    // code says all, and ticcmd can become it (exec) instead of waiting.
    bool execInPlace;
};

// The four kinds, in the order of the record's fields.
extern const ArchiveKind kArchiveKinds[4];

// The kind a signature byte marks, nullptr for none.
const ArchiveKind* archiveKindOfSignature(unsigned char signature) noexcept;

// The kind whose DOS archiver a program name stands for: a bare name (no
// directory, no drive), with or without its .EXE/.COM ending, any case.
// nullptr for none.
const ArchiveKind* archiveKindOfProgram(std::string_view program) noexcept;

// The name without a final ".EXE" or ".COM" (either case), else as given.
std::string_view withoutDosEnding(std::string_view name) noexcept;

}  // namespace config
