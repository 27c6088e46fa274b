/*
 * Turns a coloured terminal capture into rows of glyphs and attribute digits, and stores, reloads
 * and compares such screens. parseCapture walks the bytes once: colour sequences change a pen, and
 * each glyph stored takes its attribute from the pen as it stands. screenFile and readScreen share
 * one line format, so a change to one needs the same change in the other.
 */
#include "support/terminal_screen.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace korveld::test {
namespace {

// ANSI colour numbers (red 1, green 2, yellow 3, blue 4, ...) to PC ones
// (blue 1, green 2, cyan 3, red 4, ...); 8 to 15 are the bright ones.
int pcColour(int ansi) {
    static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // The low three bits pick the hue and bit 8 carries brightness across: bright red 9 gives 4 |
    // 8 = 12.
    return kPc[ansi & 7] | (ansi & 8);
}

// The defaults make the attribute 07, the same as the blanks that parseCapture pads with.
struct Pen {
    int foreground = 7;
    int background = 0;
};

// Applies one SGR sequence's parameters.
void applySgr(const std::string& parameters, Pen& pen) {
    std::vector<int> p;
    std::stringstream in(parameters);
    for (std::string item; std::getline(in, item, ';');) p.push_back(item.empty() ? 0 : std::stoi(item));
    // A sequence with no parameters means a reset, so it is treated as a single 0.
    if (p.empty()) p.push_back(0);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int v = p[i];
        if (v == 0) pen = Pen{};
        else if (v >= 30 && v <= 37) pen.foreground = pcColour(v - 30);
        else if (v >= 90 && v <= 97) pen.foreground = pcColour(v - 90 + 8);
        else if (v >= 40 && v <= 47) pen.background = pcColour(v - 40);
        else if (v >= 100 && v <= 107) pen.background = pcColour(v - 100 + 8);
        else if (v == 39) pen.foreground = 7;
        else if (v == 49) pen.background = 0;
        else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            // 38;5;9 gives pcColour(9) = 12. Indexes from 16 up have no counterpart in the table
            // and become 7.
            const int colour = p[i + 2] < 16 ? pcColour(p[i + 2]) : 7;
            (v == 38 ? pen.foreground : pen.background) = colour;
            // Steps over the 5 and the index, or an index such as 31 would be read as a colour
            // code of its own.
            i += 2;
        }
    }
}

std::string hex(int background, int foreground) {
    char text[3];
    std::snprintf(text, sizeof text, "%X%X", background & 15, foreground & 15);
    return text;
}

}  // namespace

TerminalScreen parseCapture(const std::string& captured, int columns, int rows) {
    TerminalScreen screen;
    screen.columns = columns;
    // Kept outside the row loop, so a colour set in one row holds in the next until a sequence
    // changes it.
    Pen pen;
    std::size_t at = 0;
    for (int r = 0; r < rows; ++r) {
        std::string text, attrs;
        int column = 0;
        while (at < captured.size() && captured[at] != '\n') {
            const auto lead = static_cast<unsigned char>(captured[at]);
            if (lead == 0x1B && at + 1 < captured.size() && captured[at + 1] == '[') {
                // Finds the letter that ends the sequence. Only m is acted on; the others are
                // skipped, and none takes up a column.
                const std::size_t end = captured.find_first_of("ABCDEFGHJKSTfmhlr", at + 2);
                if (end == std::string::npos) break;
                if (captured[end] == 'm') applySgr(captured.substr(at + 2, end - at - 2), pen);
                at = end + 1;
                continue;
            }
            // The first byte of a UTF-8 glyph gives its length: 0xE2 starts one of three bytes,
            // which still fills one column.
            const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // Glyphs past the width are read but not stored, so the next row starts at the right
            // byte.
            if (column < columns) {
                text += captured.substr(at, n);
                attrs += hex(pen.background, pen.foreground);
                ++column;
            }
            at += n;
        }
        if (at < captured.size()) ++at;  // the line end
        // A capture that ends early still gives full rows, since this pads each missing one from
        // column 0.
        for (; column < columns; ++column) {
            text += ' ';
            attrs += "07";
        }
        screen.text.push_back(text);
        screen.attrs.push_back(attrs);
    }
    return screen;
}

std::string screenFile(const std::string& name, const TerminalScreen& screen) {
    std::string out = "korveld golden screen " + name + " " + std::to_string(screen.columns) + "x" +
                      std::to_string(screen.text.size()) + "\n";
    for (const std::string& row : screen.text) out += row + "\n";
    out += "\n";
    for (const std::string& row : screen.attrs) out += row + "\n";
    return out;
}

bool readScreen(const std::string& path, TerminalScreen& screen) {
    std::ifstream in(path);
    std::string header;
    if (!std::getline(in, header)) return false;
    // Searched from the right, as the name may hold blanks or an x: in "box menu 80x25" the last
    // blank and last x enclose the 80.
    const std::size_t x = header.rfind('x'), blank = header.rfind(' ');
    if (x == std::string::npos || blank == std::string::npos || x < blank) return false;
    screen = TerminalScreen{};
    screen.columns = std::stoi(header.substr(blank + 1, x - blank - 1));
    const int rows = std::stoi(header.substr(x + 1));
    std::string line;
    for (int r = 0; r < rows && std::getline(in, line); ++r) screen.text.push_back(line);
    // The empty line must come right after the stated number of text rows, so a file with one text
    // row too many is refused here.
    if (!std::getline(in, line) || !line.empty()) return false;
    for (int r = 0; r < rows && std::getline(in, line); ++r) screen.attrs.push_back(line);
    return static_cast<int>(screen.text.size()) == rows && static_cast<int>(screen.attrs.size()) == rows;
}

std::string screenDifference(const TerminalScreen& want, const TerminalScreen& got) {
    std::string out;
    const std::size_t rows = std::max(want.text.size(), got.text.size());
    for (std::size_t r = 0; r < rows; ++r) {
        // Lets screens of unequal height be compared: a row that one of them lacks shows as
        // "(none)".
        const auto row = [r](const std::vector<std::string>& v) { return r < v.size() ? v[r] : std::string("(none)"); };
        if (row(want.text) != row(got.text))
            out += "row " + std::to_string(r) + " text\n  want " + row(want.text) + "\n  got  " + row(got.text) + "\n";
        if (row(want.attrs) != row(got.attrs))
            out += "row " + std::to_string(r) + " attributes\n  want " + row(want.attrs) + "\n  got  " +
                   row(got.attrs) + "\n";
    }
    return out;
}

}  // namespace korveld::test
