/*
 * Holds one constant row per archive kind and finds a row by a file's first byte or by a DOS
 * program name. Both lookups scan the table in order and return a pointer into it, so the result
 * stays valid for the whole run and is not the caller's to free.
 */
#include "config/archive_kind.h"

#include "config/archive_members.h"
#include "dos/ascii.h"

namespace config {

// Initialised at compile time: records made by the static constructors of
// other files read it.
// clang-format off
constinit const ArchiveKind kArchiveKinds[4] = {
    {"ZIP", 1, 0x50, &Record::zipCommand, "PKUNZIP.EXE %1 %2 %3", "PKUNZIP", "unzip", false,
     readZipHeaders, "not a ZIP archive (no central directory)", "", nullptr,
     ArchiveAccess::OpenFile, "-o -j -q %A %M -d %D", false, 1, true},
    {"ARJ", 2, 0x60, &Record::arjCommand, "ARJ.EXE e %1 %3\\ %2", "ARJ", "arj", true,
     readArjHeaders, "", "v %A -y", listedEntriesArj,
     ArchiveAccess::PlainName, "e -y %A %D/ %M", false, 1, false},
    {"LHA", 4, 0x22, &Record::lhaCommand, "LHA.EXE e %1 %3\\ %2", "LHA", "lhasa", true,
     readLhaHeaders, "not an LHA archive (no header that can be read)", "", nullptr,
     ArchiveAccess::OpenFile, "efiw=%D %A %M", false, 0, false},
    {"ARC", 8, 0x1A, &Record::arcCommand, "PKXARC.COM %1 %2 %3", "PKXARC", "arc", false,
     readArcHeaders, "", "l %A", listedEntriesArc,
     ArchiveAccess::OpenFile, "xo %A %M", true, 0, false},
};
// clang-format on

const ArchiveKind* archiveKindOfSignature(unsigned char signature) noexcept {
    for (const ArchiveKind& kind : kArchiveKinds)
        if (kind.signature == signature) return &kind;
    return nullptr;
}

std::string_view withoutDosEnding(std::string_view name) noexcept {
    // More than four characters, so that size() - 4 cannot wrap below zero and a name that is just
    // ".EXE" stays whole instead of becoming empty.
    if (name.size() > 4) {
        const std::string_view ending = name.substr(name.size() - 4);
        if (dos::equalFolded(ending, ".exe") || dos::equalFolded(ending, ".com"))
            return name.substr(0, name.size() - 4);
    }
    return name;
}

const ArchiveKind* archiveKindOfProgram(std::string_view program) noexcept {
    // The colon catches a drive without a backslash, as in "C:ARJ".
    if (program.find_first_of("/\\:") != std::string_view::npos) return nullptr;
    // The rows hold names without an ending. Only one ending comes off: "arj.exe" becomes "arj"
    // and matches, "ARJ.EXE.COM" becomes "ARJ.EXE" and does not.
    const std::string_view bare = withoutDosEnding(program);
    for (const ArchiveKind& kind : kArchiveKinds)
        if (dos::equalFolded(bare, kind.dosProgram)) return &kind;
    return nullptr;
}

}  // namespace config
