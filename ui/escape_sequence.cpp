#include "ui/internal/escape_sequence.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "ui/cp437.h"

namespace ui::internal {
namespace {

constexpr int kEsc = 0x1B;
// However long a sequence goes on, no more than this many characters are
// taken for it.
constexpr int kMostRead = 256;

// A key's DOS codes plain, with Shift, with Ctrl and with Alt; kNone where
// the PC keyboard gave none (the plain code is used then).
struct Variants {
    KeyCode plain, shift, ctrl, alt;
};

constexpr Variants kUp{key::kUp, key::kUp, key::kCtrlUp, key::kAltUp};
constexpr Variants kDown{key::kDown, key::kDown, key::kCtrlDown, key::kAltDown};
constexpr Variants kLeft{key::kLeft, key::kLeft, key::kCtrlLeft, key::kAltLeft};
constexpr Variants kRight{key::kRight, key::kRight, key::kCtrlRight, key::kAltRight};
constexpr Variants kHome{key::kHome, key::kHome, key::kCtrlHome, key::kAltHome};
constexpr Variants kEnd{key::kEnd, key::kEnd, key::kCtrlEnd, key::kAltEnd};
constexpr Variants kPgUp{key::kPgUp, key::kPgUp, key::kCtrlPgUp, key::kAltPgUp};
constexpr Variants kPgDn{key::kPgDn, key::kPgDn, key::kCtrlPgDn, key::kAltPgDn};
constexpr Variants kIns{key::kIns, key::kIns, key::kCtrlIns, key::kAltIns};
constexpr Variants kDel{key::kDel, key::kDel, key::kCtrlDel, key::kAltDel};
constexpr Variants kCenter{key::kCenter, key::kCenter, key::kCtrlCenter, key::kNone};
constexpr Variants kTab{key::kTab, key::kShiftTab, key::kCtrlTab, key::kAltTab};
constexpr Variants kEnter{key::kEnter, key::kEnter, key::kCtrlEnter, key::kAltEnter};
constexpr Variants kBackspace{key::kBackspace, key::kBackspace, key::kCtrlBackspace, key::kAltBackspace};
constexpr Variants kEscape{key::kEsc, key::kEsc, key::kEsc, key::kAltEsc};

constexpr KeyCode step(KeyCode first, int n) { return static_cast<KeyCode>(first + (n << 8)); }

// F1 to F12 (n 1 to 12).
constexpr Variants functionKey(int n) {
    if (n <= 10)
        return {step(key::kF1, n - 1), step(key::kShiftF1, n - 1), step(key::kCtrlF1, n - 1),
                step(key::kAltF1, n - 1)};
    return {step(key::kF11, n - 11), step(key::kShiftF11, n - 11), step(key::kCtrlF11, n - 11),
            step(key::kAltF11, n - 11)};
}

// The xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
KeyCode withModifier(const Variants& v, int modifier) {
    const int bits = modifier > 1 ? modifier - 1 : 0;
    KeyCode code = v.plain;
    if (bits & 4) code = v.ctrl;
    else if (bits & (2 | 8)) code = v.alt;
    else if (bits & 1) code = v.shift;
    return code != key::kNone ? code : v.plain;
}

// The "~" keys by their number.
bool tildeKey(int number, Variants& v) {
    switch (number) {
        case 1: case 7: v = kHome; return true;
        case 2: v = kIns; return true;
        case 3: v = kDel; return true;
        case 4: case 8: v = kEnd; return true;
        case 5: v = kPgUp; return true;
        case 6: v = kPgDn; return true;
        default: break;
    }
    if (number >= 11 && number <= 15) v = functionKey(number - 10);
    else if (number >= 17 && number <= 21) v = functionKey(number - 11);
    else if (number == 23 || number == 24) v = functionKey(number - 12);
    else return false;
    return true;
}

// The keys named by a final letter (CSI and SS3 alike).
bool letterKey(char final, Variants& v) {
    switch (final) {
        case 'A': v = kUp; return true;
        case 'B': v = kDown; return true;
        case 'C': v = kRight; return true;
        case 'D': v = kLeft; return true;
        case 'H': v = kHome; return true;
        case 'F': v = kEnd; return true;
        case 'E': v = kCenter; return true;
        case 'P': v = functionKey(1); return true;
        case 'Q': v = functionKey(2); return true;
        case 'R': v = functionKey(3); return true;
        case 'S': v = functionKey(4); return true;
        default: return false;
    }
}

// A key given by its character code and a modifier (kitty's "u" form and
// xterm's modifyOtherKeys).
KeyCode keyFromCode(long code, int modifier) {
    switch (code) {
        case 13: return withModifier(kEnter, modifier);
        case 9: return withModifier(kTab, modifier);
        case 27: return withModifier(kEscape, modifier);
        case 8: case 127: return withModifier(kBackspace, modifier);
        default: break;
    }
    const int bits = modifier > 1 ? modifier - 1 : 0;
    if (code >= 0x20 && code < 0x7F) {
        auto ch = static_cast<std::uint8_t>(code);
        if (bits & 4) {
            if (ch >= 'a' && ch <= 'z') return keyForChar(static_cast<std::uint8_t>(ch - 'a' + 1));
            if (ch >= 'A' && ch <= 'Z') return keyForChar(static_cast<std::uint8_t>(ch - 'A' + 1));
            return key::kNone;
        }
        if (bits & (2 | 8)) return altKeyFor(ch);
        if ((bits & 1) && ch >= 'a' && ch <= 'z') ch = static_cast<std::uint8_t>(ch - 'a' + 'A');
        return keyForChar(ch);
    }
    if (code >= 0x80 && code <= 0x10FFFF && bits == 0) {
        const std::uint8_t byte = unicodeToCp437(static_cast<char32_t>(code));
        return byte != 0 ? keyForChar(byte) : key::kNone;
    }
    return key::kNone;
}

// Numbers separated by ';' (a ':' sub-parameter is skipped); an empty one
// is 0. False for anything else.
bool parameters(std::string_view text, std::vector<long>& out) {
    out.assign(1, 0);
    bool sub = false;
    for (const char c : text) {
        if (c == ';') {
            out.push_back(0);
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else if (c >= '0' && c <= '9') {
            if (!sub) out.back() = std::min(out.back() * 10 + (c - '0'), 10000000L);
        } else {
            return false;
        }
    }
    return true;
}

int modifierOf(const std::vector<long>& p) { return p.size() >= 2 ? static_cast<int>(p[1]) : 1; }

// A whole CSI sequence, the text after "ESC [".
KeyCode csiKey(std::string_view text) {
    if (text.empty()) return key::kNone;
    if (text[0] == '[') {  // the Linux console's F1 to F5
        if (text.size() == 2 && text[1] >= 'A' && text[1] <= 'E') return functionKey(text[1] - 'A' + 1).plain;
        return key::kNone;
    }
    const char final = text.back();
    std::vector<long> p;
    if (!parameters(text.substr(0, text.size() - 1), p)) return key::kNone;  // private or intermediate bytes
    Variants v{};
    switch (final) {
        case '~':
            if (p[0] == 27 && p.size() >= 3) return keyFromCode(p[2], static_cast<int>(p[1]));
            return tildeKey(static_cast<int>(p[0]), v) ? withModifier(v, modifierOf(p)) : key::kNone;
        case 'u': return keyFromCode(p[0], modifierOf(p));
        case 'Z': return key::kShiftTab;
        default: return letterKey(final, v) ? withModifier(v, modifierOf(p)) : key::kNone;
    }
}

// A whole SS3 sequence, the text after "ESC O": an optional modifier and a
// final letter.
KeyCode ss3Key(std::string_view text) {
    if (text.empty()) return key::kNone;
    const char final = text.back();
    std::vector<long> p;
    if (!parameters(text.substr(0, text.size() - 1), p) || p.size() > 1) return key::kNone;
    const int modifier = text.size() > 1 ? static_cast<int>(p[0]) : 1;  // "ESC O 5 A": Ctrl-Up
    Variants v{};
    if (letterKey(final, v)) return withModifier(v, modifier);
    if (final == 'M') return key::kEnter;
    // The number pad in application mode.
    if (final >= 'p' && final <= 'y') return keyForChar(static_cast<std::uint8_t>('0' + final - 'p'));
    switch (final) {
        case 'j': return keyForChar('*');
        case 'k': return keyForChar('+');
        case 'm': return keyForChar('-');
        case 'n': return keyForChar('.');
        case 'o': return keyForChar('/');
        case 'X': return keyForChar('=');
        default: return key::kNone;
    }
}

// ESC and one more character.
EscapeResult altKey(int ch) {
    switch (ch) {
        case '\r': return {key::kAltEnter};
        case '\t': return {key::kAltTab};
        case 0x08: case 0x7F: return {key::kAltBackspace};
        default: break;
    }
    if (ch >= 0x20 && ch < 0x7F) return {altKeyFor(static_cast<std::uint8_t>(ch))};
    return {key::kEsc, ch};  // Esc, then that character on its own
}

}  // namespace

EscapeResult readEscape(const EscapeReader& read, const EscapeClock& clock, std::chrono::milliseconds wait) {
    const auto deadline = clock() + wait;
    int taken = 0;
    const auto next = [&]() -> int {
        if (++taken > kMostRead) return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock()).count();
        return read(static_cast<int>(std::clamp<long long>(left, 0, wait.count())));
    };

    const int first = next();
    if (first < 0) return {key::kEsc};
    if (first == kEsc) return {key::kEsc, kEsc};
    if (first != '[' && first != 'O') return altKey(first);

    std::string text;
    for (;;) {
        const int ch = next();
        if (ch < 0) {
            // Nothing more: "ESC O" alone was Alt and O; a sequence cut
            // short is dropped.
            if (text.empty()) return {first == 'O' ? altKeyFor('O') : key::kNone};
            return {key::kNone};
        }
        if (ch < 0x20 || ch > 0x7E) return {key::kNone, ch};
        if (static_cast<int>(text.size()) < kEscapeLongest) text.push_back(static_cast<char>(ch));
        const bool final = ch >= 0x40 && ch <= 0x7E;
        if (first == 'O') {
            if (final) break;
            if (ch < '0' || ch > '9') return {key::kNone};
            continue;
        }
        if (final && !(text == "[")) break;  // "ESC [ [" goes on to its letter
    }
    if (static_cast<int>(text.size()) >= kEscapeLongest) return {key::kNone};
    return {first == 'O' ? ss3Key(text) : csiKey(text)};
}

KeyCode keyFromEscapeText(std::string_view rest) {
    std::size_t at = 0;
    const EscapeResult r = readEscape(
        [&](int) { return at < rest.size() ? static_cast<unsigned char>(rest[at++]) : -1; },
        [] { return std::chrono::steady_clock::time_point{}; });
    if (r.unread >= 0 || at != rest.size()) return key::kNone;
    return r.key;
}

}  // namespace ui::internal
