#pragma once
// The message base: numbered texts, field pictures and help pages of both
// programs, read from a compressed base file (KORVELD.HLP) or from the copy
// bound to the running program's own file. The layout of a base is described
// in msgbase/format.h, the binding in msgbase/resource.h.
//
// Where a base is looked for, in this order (open):
//  1. the resource "message" bound to the running program (dos::programPath)
//     with msgbind (a translated base, say);
//  2. the program's resource file: its base name with ".TRF", beside it;
//  3. the base compiled into the program as constant data (useBuiltInBase;
//     ticproc has one, so that strip, which cuts off a bound resource area,
//     leaves its texts);
//  4. the named base file (no name: the program's base name with ".MSG", then
//     "DEFAULT.MSG") in the program's directory, the current directory, each
//     directory of PATH, and last the installed data directory. Names are
//     matched without regard to case. A name with a drive or a directory part
//     is taken as a DOS path and tried only there.
//
// Error codes (lastError): 0 none, 64 the base cannot be opened (missing,
// unreadable or damaged), 65 not a message base (signature), 66 a version
// other than 146, 67 the number is not in the index, 254 out of memory.
// Without a base every text request yields kNoBaseText. A missing number
// yields kNoBaseText as well, but the base stays open for the next request.
//
// Help pages. A help page is a message whose decoded text is
//     title LF body [NUL table]
// The first line is the page's title; the rest is its body, lines of at most
// 60 columns broken by LF. The optional table after the NUL holds 6-byte
// cross-reference entries, little-endian: 16-bit position and 16-bit length of
// the referring words, counted in bytes from the start of the decoded text
// (title included), and the 16-bit number of the help page they lead to.
// The display request shows such a page up to the NUL, so the table never
// reaches the screen. helpPage() splits this up and checks every entry.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace msgbase {

inline constexpr int kErrorCannotOpen = 64;
inline constexpr int kErrorSignature = 65;
inline constexpr int kErrorVersion = 66;
inline constexpr int kErrorNoMessage = 67;
inline constexpr int kErrorNoMemory = 254;

inline constexpr const char* kNoBaseText = "Error: No Default Message File Found";

// The display request decodes at most this many characters into a buffer of
// one more byte.
inline constexpr std::size_t kDisplayLimit = 254;

// How texts are read: each from the file when asked for, or every text block
// loaded at open (the file is then closed).
enum class ReadMode { OnDemand, InMemory };

struct CrossReference {
    std::uint16_t position;  // byte offset in HelpPage::body
    std::uint16_t length;    // bytes of the referring words
    std::uint16_t page;      // number of the help page it leads to
};

struct HelpPage {
    std::string title;
    std::string body;
    std::vector<CrossReference> references;  // in the order stored
};

class MessageBase {
public:
    MessageBase();
    ~MessageBase();
    MessageBase(const MessageBase&) = delete;
    MessageBase& operator=(const MessageBase&) = delete;

    // Looks for a base as described above; `name` may be null or empty.
    // 0 on success, else the error code (also kept in lastError()).
    int open(const char* name, ReadMode mode = ReadMode::OnDemand) noexcept;
    // Opens one base file (a host path), nothing else is searched.
    int openFile(const std::string& hostPath, ReadMode mode = ReadMode::OnDemand) noexcept;
    // Opens the "message" resource bound to a program file or held in a
    // resource file (a host path).
    int openBound(const std::string& hostPath, ReadMode mode = ReadMode::OnDemand) noexcept;
    // Opens a base from the bytes of a base file; the bytes are copied.
    int openImage(std::string_view bytes) noexcept;
    void close() noexcept;

    // Switches the way texts are read on an open base.
    int setReadMode(ReadMode mode) noexcept;

    bool isOpen() const noexcept;
    int lastError() const noexcept;
    // Where the open base was found, for messages to the sysop ("" if none).
    const std::string& origin() const noexcept;

    // The display request: the text, at most kDisplayLimit characters, in a
    // buffer of this object that stays valid until the next request. Never
    // null: kNoBaseText when there is no base or no such number.
    const char* text(std::uint16_t number) noexcept;
    // The whole text after the escapes (NUL bytes from \p included). Empty
    // when there is no base (lastError() keeps the reason) or no such number
    // (lastError() 67).
    std::string wholeText(std::uint16_t number);
    // True when the base holds the number.
    bool contains(std::uint16_t number) const noexcept;
    // A help page, split and checked. False when it is not there.
    bool helpPage(std::uint16_t number, HelpPage& page);

    struct State;

private:
    int finish(int code, ReadMode mode, std::string origin) noexcept;

    std::unique_ptr<State> state_;
};

// Splits a decoded help page text into title, body and cross references.
// References that point outside the body are dropped.
HelpPage parseHelpPage(std::string_view decoded);

// Gives the program a base compiled into it: open() tries it after a bound
// base and the resource file, before any base file. The bytes must stay valid for the life of the program (constant
// data does); empty bytes take it away again. A source that the build writes from KORVELD.HLP calls this from a static
// initializer.
void useBuiltInBase(std::string_view bytes) noexcept;
// The bytes given to useBuiltInBase (empty: none).
std::string_view builtInBase() noexcept;
// Where open() looks for a base file of that name, in its order, each place
// as a person reads it ("/opt/korveld/bin (the program's directory)"), for
// the message that says a base was not found.
std::vector<std::string> searchPlaces(const char* name);

// A program's numbered texts for the kit (ui::setMessageSource takes it as
// it is): the whole text of a number, kNoBaseText where the base is not
// open, lacks the number or cannot decode it. The source shares the base,
// so the base lives as long as whoever holds the source (the kit).
std::function<std::string(std::uint16_t number)> textSource(std::shared_ptr<MessageBase> base);

}  // namespace msgbase
