#pragma once
// The configuration record: the byte image of KORVELD.CFG.
//
// 833 bytes, no header, no version, no checksum, no multi-byte numbers. Text
// fields are 8-bit characters followed by a NUL (a field that fills its whole
// size without one ends at the end of the field); bytes after the NUL carry
// no meaning and are written back as they stand. Flags are one byte: 0 no,
// anything else yes. Directory fields end in a backslash, and a path is formed
// by appending a name to the field's text.
//
//   offset size field
//        0  129 ticDirectory             directory searched for *.TIC
//      129  129 inboundDirectory         where received files are found
//      258  129 newFilesList             path of the new-files list
//      387  129 destinationDirectory     where received files are copied to
//      516    1 deleteTicAfterPlacing
//      517    1 deleteInboundAfterPlacing
//      518    1 renameTicWhenMissing     TIC file to .FIL when its file is absent
//      519    1 renameTicWhenDuplicate   TIC file to .EXT when the file is a duplicate
//      520   46 zipCommand               archiver command templates (%1 %2 %3)
//      566   46 arjCommand
//      612   46 lhaCommand
//      658   46 arcCommand
//      704  129 tempDirectory            where FILE_ID.DIZ is extracted to

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace config {

inline constexpr std::size_t kPathSize = 129;     // 128 characters and a NUL
inline constexpr std::size_t kCommandSize = 46;   // 45 characters and a NUL
inline constexpr std::size_t kRecordSize = 833;
inline constexpr const char* kFileName = "KORVELD.CFG";
// The name a save writes the new record under before it takes the
// configuration's name; a killed save may leave it, and the next save
// removes it. Nothing ever reads it.
inline constexpr const char* kNewFileName = "KORVELD.NEW";

struct Record {
    char ticDirectory[kPathSize];
    char inboundDirectory[kPathSize];
    char newFilesList[kPathSize];
    char destinationDirectory[kPathSize];
    std::uint8_t deleteTicAfterPlacing;
    std::uint8_t deleteInboundAfterPlacing;
    std::uint8_t renameTicWhenMissing;
    std::uint8_t renameTicWhenDuplicate;
    char zipCommand[kCommandSize];
    char arjCommand[kCommandSize];
    char lhaCommand[kCommandSize];
    char arcCommand[kCommandSize];
    char tempDirectory[kPathSize];
};

static_assert(sizeof(Record) == kRecordSize, "KORVELD.CFG is exactly 833 bytes");
static_assert(offsetof(Record, inboundDirectory) == 129);
static_assert(offsetof(Record, newFilesList) == 258);
static_assert(offsetof(Record, destinationDirectory) == 387);
static_assert(offsetof(Record, deleteTicAfterPlacing) == 516);
static_assert(offsetof(Record, renameTicWhenDuplicate) == 519);
static_assert(offsetof(Record, zipCommand) == 520);
static_assert(offsetof(Record, arjCommand) == 566);
static_assert(offsetof(Record, lhaCommand) == 612);
static_assert(offsetof(Record, arcCommand) == 658);
static_assert(offsetof(Record, tempDirectory) == 704);

// Sets the defaults: all zero, then the four default commands and C:\TEMP\.
void setDefaults(Record& rec);

// ticconf: reads KORVELD.CFG from the current directory, or sets the defaults
// when it does not open. Whatever the file holds is taken as it stands.
void readConfiguration(Record& rec);

// ticproc: the same single read; -1 when the file does not open (the record
// is then left as it was), 0 otherwise.
int readProcessorConfiguration(Record& rec);

// What a save was doing when it failed.
enum class SaveStep : std::uint8_t {
    None,             // nothing failed
    OldFile,          // the file to be replaced may not be written (read-only)
    Create,           // the new file could not be made beside it
    Write,            // writing the record (a full disk, a file size limit)
    Commit,           // putting the new file on stable storage
    Rename,           // giving the new file the configuration's name
    CommitDirectory,  // the new file has the name, but its directory could
                      // not be put on stable storage
};

struct SaveFailure {
    SaveStep step = SaveStep::None;
    int error = 0;     // the host's reason (errno)
    std::string path;  // the host file or directory the step worked on
};

// Saves the whole record as KORVELD.CFG in the current directory, never by
// rewriting the old file in place: the 833 bytes go to a new file beside it
// (unnamed where the file system allows, else KORVELD.NEW), which is
// committed and then renamed over the old one in one step; the directory is
// committed last. The old file keeps its spelling of the name, its owner and
// its permissions; a symbolic link keeps leading to the saved file. A file
// that this process may not write is not replaced. 0 when saved; else -1,
// `failure` (when given) says what failed and why, and unless the step is
// CommitDirectory the old file is exactly as it was.
int writeConfiguration(const Record& rec, SaveFailure* failure = nullptr);

// The save of writeConfiguration, with the way its new file is made chosen:
// unnamed where the file system has such files (the default), or always
// under KORVELD.NEW, as on a file system without them (tests of that way).
enum class NewFile : std::uint8_t { UnnamedWhereAble, AlwaysNamed };

class Saver {
public:
    explicit Saver(NewFile newFile = NewFile::UnnamedWhereAble) noexcept : newFile_(newFile) {}
    int save(const Record& rec, SaveFailure* failure = nullptr) const;

private:
    NewFile newFile_;
};

// A text field's text: up to its NUL, or the whole field when it has none.
std::string_view fieldText(const char* field, std::size_t size);

template <std::size_t N>
std::string_view fieldText(const char (&field)[N]) {
    return fieldText(field, N);
}

// Copies a text into a field, cut to size - 1 characters, NUL-terminated.
void setField(char* field, std::size_t size, std::string_view text);

template <std::size_t N>
void setField(char (&field)[N], std::string_view text) {
    setField(field, N, text);
}

// Trimming, as both programs do it: removes leading bytes 1 to 32 and
// trailing bytes below 33, in place, bytes compared as unsigned. Returns the
// new length.
std::size_t trimInPlace(char* text);
// The same on a field that may fill its size without a NUL.
std::size_t trimField(char* field, std::size_t size);

}  // namespace config
