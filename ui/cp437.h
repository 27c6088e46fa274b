#pragma once
// CP437, the PC's character set, as Unicode: used only where the screen
// model meets the terminal, and for showing screens as text in tests.
//
// Every one of the 256 bytes has a glyph. The control range 0 to 31 shows
// the PC's pictures (☺ ♥ ♪ ...) and 127 the house ⌂, so no byte of a file
// name or a description ever reaches the terminal as a control; 0 shows as a
// blank, as it did on a PC screen.

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

char32_t cp437ToUnicode(std::uint8_t byte) noexcept;
// Appends the UTF-8 form of one CP437 byte.
void appendUtf8(std::string& out, std::uint8_t byte);
std::string cp437ToUtf8(std::string_view bytes);
// The CP437 byte of a Unicode character, for decoding typed text: 0 when
// CP437 has none (and for U+0000).
std::uint8_t unicodeToCp437(char32_t ch) noexcept;

// For a terminal that is not UTF-8. The letter of the VT100 line-drawing
// set (as terminfo's acsc names it) that stands for a CP437 line, corner,
// junction, shade or block: 'q' for both ─ and ═, 'l' for ┌ and ╔, 'a' for
// the shades, '0' for the blocks; 0 for every other byte.
char lineDrawingLetter(std::uint8_t byte) noexcept;
// A plain ASCII character for every other byte: itself for 32 to 126, the
// letter without its accent, a sign that looks alike (arrows as ^ v < >),
// else '?'; 0 and 255 are blanks.
char asciiStandIn(std::uint8_t byte) noexcept;

}  // namespace ui
