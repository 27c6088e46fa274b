#pragma once
// Outside text made safe for a message.
//
// Paths, names and configuration fields come from outside: a TIC file, a
// remote system, a hostile configuration. Printed as they are, their bytes
// could drive the user's terminal (ESC sequences retitle it, clear it, or
// worse). Every message that carries such text, on the terminal and on
// standard error alike, passes it through here.

#include <string>
#include <string_view>

namespace dos {

// The text with every byte outside printable ASCII (0x20-0x7E) written as
// \xHH: control bytes, DEL and the upper half (which some terminals take as
// 8-bit control codes). Backslashes stay as they are: DOS paths hold them.
std::string escapeControls(std::string_view text);

// The same for a message of several lines that this program composed: each
// line escaped, the LFs between them kept.
std::string escapeLines(std::string_view text);

}  // namespace dos
