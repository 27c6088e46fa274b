/*
 * Decides whether a TIC file's sender may place files in an area, and parses the addresses,
 * patterns and passwords that decision rests on. Control runs through checkLink: it extracts the
 * sender's address, picks the best matching link, compares the password, then tries the link's
 * area entries, and the first test that fails gives the verdict. The address and pattern parsers
 * share small helpers that consume a string_view from the front, so whatever is left over must
 * pass as a domain or the text is refused. Nothing is kept between calls except what a pattern or
 * a Secret holds.
 */
#include "processor/links.h"

#include <cstring>

#include "dos/ascii.h"
#include "dos/escape.h"
#include "dos/host_files.h"
#include "dos/wildcard.h"

namespace processor {
namespace {

constexpr std::uint32_t kLargestPart = 65535;

// Strips control bytes as well as blanks. The unsigned cast matters: where char is signed, bytes
// above 127 would compare as negative and be trimmed too.
std::string_view trimmedView(std::string_view text) noexcept {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// A decimal number of at most 5 digits, at most 65535, taken off the front.
bool takeNumber(std::string_view& text, std::uint32_t& value) noexcept {
    std::size_t digits = 0;
    value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        // Stopping at a sixth digit keeps value at 99999 at most, so the multiplication cannot
        // overflow before the range test. Leading zeros count as digits: "000001" is refused.
        if (digits == 5) return false;
        value = value * 10 + static_cast<std::uint32_t>(text[digits] - '0');
        ++digits;
    }
    if (digits == 0 || value > kLargestPart) return false;
    text.remove_prefix(digits);
    return true;
}

bool takeChar(std::string_view& text, char c) noexcept {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// "@domain": letters, digits and a few marks, or nothing.
bool domainOk(std::string_view text) noexcept {
    if (text.empty()) return true;
    // The limit of 64 includes the "@", which leaves 63 characters for the name; a lone "@" is
    // refused.
    if (text.front() != '@' || text.size() == 1 || text.size() > 64) return false;
    for (const char c : text.substr(1))
        if (!dos::isLetter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '_' && c != '.') return false;
    return true;
}

}  // namespace

// Parses into a local, so the caller's address is unchanged when the text is refused.
bool parseFtnAddress(std::string_view text, FtnAddress& address) noexcept {
    text = trimmedView(text);
    FtnAddress read;
    if (!takeNumber(text, read.zone) || !takeChar(text, ':') || !takeNumber(text, read.net) || !takeChar(text, '/') ||
        !takeNumber(text, read.node))
        return false;
    if (takeChar(text, '.') && !takeNumber(text, read.point)) return false;
    if (!domainOk(text)) return false;
    address = read;
    return true;
}

bool FtnPattern::parse(std::string_view text) noexcept {
    text = trimmedView(text);
    std::int64_t parts[4] = {kAny, kAny, kAny, kAny};
    static constexpr char kSeparators[4] = {':', '/', '.', '\0'};
    for (int i = 0; i < 4; ++i) {
        if (takeChar(text, '*')) {
            // A "*" that ends the address stands for all that follows.
            if (text.empty() || text.front() == '@') break;
        } else {
            std::uint32_t value = 0;
            if (!takeNumber(text, value)) return false;
            parts[i] = value;
        }
        if (i == 3 || text.empty() || text.front() == '@') {
            // A whole address without its point is point 0.
            if (i == 2) parts[3] = 0;
            if (i < 2) return false;  // "2:5020" is no address
            break;
        }
        if (!takeChar(text, kSeparators[i])) return false;
    }
    // Catches what follows a complete pattern, such as a fifth part or stray characters after the
    // point.
    if (!domainOk(text)) return false;
    std::memcpy(parts_, parts, sizeof parts_);
    return true;
}

bool FtnPattern::matches(const FtnAddress& address) const noexcept {
    const std::uint32_t values[4] = {address.zone, address.net, address.node, address.point};
    for (int i = 0; i < 4; ++i)
        if (parts_[i] != kAny && parts_[i] != values[i]) return false;
    return true;
}

int FtnPattern::specificity() const noexcept {
    int given = 0;
    for (const std::int64_t part : parts_) given += part != kAny;
    return given;
}

Secret::~Secret() {
    // What the run held of a password goes with it.
    if (!text_.empty()) dos::wipeSecret(text_.data(), text_.size());
}

bool Secret::matches(std::string_view offered) const noexcept {
    // Every byte of the longer text is looked at, whatever the others hold.
    const std::size_t longest = text_.size() > offered.size() ? text_.size() : offered.size();
    // The lengths need their own test: the loop pads the shorter text with NULs, so a text ending
    // in real NULs would otherwise equal one without them.
    unsigned difference = text_.size() == offered.size() ? 0u : 1u;
    // An empty stored password matches nothing, not even an empty offer, so a link without a
    // password refuses its sender.
    difference |= text_.empty() ? 1u : 0u;
    for (std::size_t i = 0; i < longest; ++i) {
        const unsigned char a = static_cast<unsigned char>(dos::toLower(i < text_.size() ? text_[i] : '\0'));
        const unsigned char b = static_cast<unsigned char>(dos::toLower(i < offered.size() ? offered[i] : '\0'));
        difference |= static_cast<unsigned>(a ^ b);
    }
    return difference == 0;
}

std::string secretFileTrouble(const std::string& hostPath) { return dos::secretFileTrouble(hostPath.c_str()); }

bool readPasswordFile(const std::string& hostPath, Secret& password, std::string& why) {
    std::string text;
    bool whole = true;
    // The two extra bytes leave room for a CR LF after a password of the greatest length.
    if (dos::readSecretFile(hostPath.c_str(), kLongestPassword + 2, text, whole, why) != 0) return false;
    // Wipes the text on each return below, refusals included. The view `line` points into that
    // text, so the password has to be copied out before this guard runs.
    struct Wiping {
        std::string& text;
        ~Wiping() { dos::wipeSecret(text.data(), text.size()); }
    } wiping{text};
    std::string_view line(text);
    const std::size_t end = line.find_first_of("\r\n");
    const bool oneLine = end != std::string_view::npos;
    if (oneLine) line = line.substr(0, end);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    bool control = false;
    // Only blanks and tabs were trimmed above, so another control byte at either end is reported
    // here rather than silently dropped; a tab inside the password is refused too.
    for (const char c : line) control = control || static_cast<unsigned char>(c) < 32 || c == 127;
    // Without a line end in a text that was not read whole, the password's end is unknown, so it
    // counts as too long even if trimming made it short enough.
    const bool tooLong = line.size() > kLongestPassword || (!oneLine && !whole);
    if (line.empty() || control || tooLong) {
        why = line.empty() ? "holds no password"
              : control    ? "holds a control byte"
                           : "holds a password longer than " + std::to_string(kLongestPassword) + " bytes";
        return false;
    }
    password = Secret(std::string(line));
    return true;
}

bool areaPatternMatch(std::string_view pattern, std::string_view area) noexcept {
    return dos::wholeNameMatch(pattern, area);
}

// The From value and the area come out of the TIC file, so both are escaped before they enter a
// message.
std::string linkVerdictText(LinkVerdict verdict, std::string_view from, std::string_view area) {
    const std::string sender = "\"" + dos::escapeControls(trimmedView(from)) + "\"";
    switch (verdict) {
        case LinkVerdict::Allowed: return "from the link " + sender;
        case LinkVerdict::NoSender: return "it names no sending link (no From address)";
        case LinkVerdict::UnknownLink: return "it comes from " + sender + ", which is no configured link";
        case LinkVerdict::WrongPassword: return "its password is not the one of the link " + sender;
        case LinkVerdict::AreaRefused:
            return "the link " + sender + " may not send the area \"" + dos::escapeControls(area) + "\"";
    }
    return std::string();
}

bool senderAddress(std::string_view from, FtnAddress& address) noexcept {
    if (parseFtnAddress(from, address)) return true;
    // Trimming comes first because a trailing blank would otherwise be the last separator and
    // leave an empty word to parse.
    from = trimmedView(from);
    const std::size_t last = from.find_last_of(" \t,");
    return last != std::string_view::npos && parseFtnAddress(from.substr(last + 1), address);
}

// The caller's pointer leads into `links` and holds only while that vector is unchanged. It stays
// null until the password matches, so a wrong password reports no link, whereas a refused area
// does.
LinkVerdict checkLink(const std::vector<Link>& links, std::string_view from, std::string_view password,
                      std::string_view area, const Link** sender) noexcept {
    if (sender) *sender = nullptr;
    FtnAddress address;
    if (!senderAddress(from, address)) return LinkVerdict::NoSender;
    const Link* found = nullptr;
    for (const Link& link : links)
        if (link.pattern.matches(address) && (!found || link.pattern.specificity() > found->pattern.specificity()))
            found = &link;
    if (!found) return LinkVerdict::UnknownLink;
    if (!found->password.matches(trimmedView(password))) return LinkVerdict::WrongPassword;
    if (sender) *sender = found;
    // A link with an empty area list may send nothing.
    for (const std::string& allowed : found->areas)
        if (areaPatternMatch(allowed, area)) return LinkVerdict::Allowed;
    return LinkVerdict::AreaRefused;
}

}  // namespace processor
