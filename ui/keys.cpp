#include "ui/keys.h"

#include <array>

#include "dos/ascii.h"

namespace ui {
namespace {

// Scan codes of the printable ASCII characters on a US PC keyboard (shifted
// characters share their key's code). 0x20 to 0x7E.
constexpr std::array<std::uint8_t, 95> kPrintableScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

constexpr KeyCode code(std::uint8_t scan, std::uint8_t ch) {
    return static_cast<KeyCode>((scan << 8) | ch);
}

}  // namespace

KeyCode keyForChar(std::uint8_t ch) {
    switch (ch) {
        case 0x00: return key::kCtrlAt;
        case 0x08: return key::kBackspace;
        case 0x09: return key::kTab;
        case 0x0A: return key::kCtrlEnter;   // LF: Ctrl-Enter
        case 0x0D: return key::kEnter;
        case 0x1B: return key::kEsc;
        case 0x1C: return key::kCtrlBackslash;
        case 0x1D: return key::kCtrlRightBracket;
        case 0x1E: return key::kCtrlCaret;
        case 0x1F: return key::kCtrlUnderscore;
        case 0x7F: return key::kCtrlBackspace;
        default: break;
    }
    if (ch < 0x20) return code(kPrintableScan['a' - 0x20 + ch - 1], ch);  // Ctrl-letter
    if (ch < 0x7F) return code(kPrintableScan[ch - 0x20], ch);
    return code(0, ch);
}

KeyCode altKeyFor(std::uint8_t ch) {
    ch = dos::toUpper(ch);
    if (ch >= 'A' && ch <= 'Z') return code(kPrintableScan[ch - 0x20], 0);
    if (ch >= '1' && ch <= '9') return static_cast<KeyCode>(key::kAlt1 + ((ch - '1') << 8));
    if (ch == '0') return key::kAlt0;
    if (ch == '-') return key::kAltMinus;
    if (ch == '=') return key::kAltEquals;
    return key::kNone;
}

}  // namespace ui
