#pragma once
// The links a node takes file echoes from (korveld.toml's [[link]] tables),
// and the test a TIC file passes before anything is placed on its strength.
//
// A TIC file's From line names the FidoNet address of the system that sent
// it and its Pw line the TIC password agreed with that link. With links
// configured, a TIC file is taken only when its From is a configured link,
// its Pw is that link's password (compared without regard to ASCII case,
// as FTN passwords are) and its area is one the link may send. Anyone who
// can drop files in the inbound directory could otherwise place files in
// every area.
//
// An address is FidoNet's 4D form "zone:net/node.point" (the point may be
// left out: 0), with an optional "@domain" that plays no part in the match.
// A link's address may use "*" for a part: "2:5020/*" is every node and
// point of net 5020, "2:*" all of zone 2, "*" every address; a part left
// out after a "*" counts as "*". Where several links match one address,
// the most specific one (the most parts given) is the sending link; of
// equally specific ones, the first.
//
// A password is a Secret: it has no way to be printed or logged, and it is
// compared in a time that does not depend on where the texts differ.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace processor {

struct FtnAddress {
    std::uint32_t zone = 0;
    std::uint32_t net = 0;
    std::uint32_t node = 0;
    std::uint32_t point = 0;
};

// Reads "zone:net/node[.point][@domain]", each number 0 to 65535: false
// when the text (blanks at its ends aside) is no such address.
bool parseFtnAddress(std::string_view text, FtnAddress& address) noexcept;

// The sender's address of a From value: the whole value, or its last word
// ("Harbour Hub, 77:1/1", as some tools write it).
bool senderAddress(std::string_view from, FtnAddress& address) noexcept;

// A link's address, with "*" parts.
class FtnPattern {
public:
    // False when the text is no address pattern.
    bool parse(std::string_view text) noexcept;
    bool matches(const FtnAddress& address) const noexcept;
    // How many parts it gives (0 for "*", 4 for a whole address).
    int specificity() const noexcept;

private:
    static constexpr std::int64_t kAny = -1;
    std::int64_t parts_[4] = {kAny, kAny, kAny, kAny};
};

// A password, held but never shown.
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string text) : text_(std::move(text)) {}
    ~Secret();
    Secret(const Secret&) = default;
    Secret& operator=(const Secret&) = default;
    Secret(Secret&&) noexcept = default;
    Secret& operator=(Secret&&) noexcept = default;

    bool empty() const noexcept { return text_.empty(); }
    // The same password without regard to ASCII case, in a time that
    // depends only on the lengths.
    bool matches(std::string_view offered) const noexcept;

private:
    std::string text_;
};

// The longest password taken (from the file or the settings).
inline constexpr std::size_t kLongestPassword = 128;

// Reads a password file: its first line, blanks and line end off its ends.
// Refused (false, `why` in words that never hold the password) when it is
// not an ordinary file, may be read or written by others than its owner,
// belongs to another user than this process's or root, is empty, or holds
// a control byte or more than kLongestPassword bytes.
bool readPasswordFile(const std::string& hostPath, Secret& password, std::string& why);

// What stands in the way of a file that holds passwords (the settings file
// with a password in it): empty when only its owner may read or write it.
std::string secretFileTrouble(const std::string& hostPath);

struct Link {
    std::string address;  // as written, for messages
    FtnPattern pattern;
    Secret password;
    std::vector<std::string> areas;  // names or wildcards ("*", "?"), any case
    int line = 0;                    // in the settings file
};

// The match of an area name against a link's area entry: the whole name,
// "*" any run of characters, "?" one, without regard to ASCII case.
bool areaPatternMatch(std::string_view pattern, std::string_view area) noexcept;

enum class LinkVerdict : std::uint8_t {
    Allowed,
    NoSender,       // no From line, or no address in it
    UnknownLink,    // From is no configured link
    WrongPassword,  // Pw is missing or not the link's
    AreaRefused,    // the link may not send this area
};

// Why a TIC file was refused, for the log ("the password of 2:5020/1 is
// wrong"): the sender's address escaped, never a password.
std::string linkVerdictText(LinkVerdict verdict, std::string_view from, std::string_view area);

// The test of one TIC file: its From and Pw values and its whole area.
// `sender` gets the link that sent it when it is a configured one.
LinkVerdict checkLink(const std::vector<Link>& links, std::string_view from, std::string_view password,
                      std::string_view area, const Link** sender = nullptr) noexcept;

}  // namespace processor
