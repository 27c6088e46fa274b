#pragma once
// A terminal pane's screen as the kit's model would hold it: one text row
// of glyphs and one row of attributes (two hex digits a cell, background
// then foreground, as PC text attributes are) for each screen row. Made from
// tmux's capture with colours, so a golden screen says what the user saw.

#include <string>
#include <vector>

namespace korveld::test {

struct TerminalScreen {
    int columns = 0;
    std::vector<std::string> text;   // UTF-8, one glyph a column
    std::vector<std::string> attrs;  // "3013131F..." one cell after another

    friend bool operator==(const TerminalScreen&, const TerminalScreen&) = default;
};

// Reads `tmux capture-pane -e -p` output of a pane `columns` x `rows`: SGR
// colours (30-37, 90-97, 40-47, 100-107, 38;5;n, 48;5;n, 39, 49, 0) map back
// to the PC colours the kit shows them with; cells past a row's end are
// blanks in the terminal's default colours (0x07).
TerminalScreen parseCapture(const std::string& captured, int columns, int rows);

// The file form: a header line, the text rows, an empty line, the attribute
// rows. readScreen gives false when the file is missing or malformed.
std::string screenFile(const std::string& name, const TerminalScreen& screen);
bool readScreen(const std::string& path, TerminalScreen& screen);

// The rows that differ, side by side, for a failure message.
std::string screenDifference(const TerminalScreen& want, const TerminalScreen& got);

}  // namespace korveld::test
