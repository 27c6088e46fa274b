// The push-button box: laid out from its text and buttons, centred, and run
// until a button is chosen or Esc is pressed.
#include "ui/pushbutton.h"

#include <algorithm>
#include <new>

#include "ui/internal/caret_scope.h"

namespace ui {
namespace {

// The question-mark icon, drawn with the half-block glyphs 220 (lower half)
// and 223 (upper half): a hook, its stem, and the dot below a gap.
constexpr int kIconRows = 3;
// Must equal the length of each kIcon row, trailing blank included. With the gap it puts the text
// at column 1 + 4 + 2 = 7.
constexpr int kIconColumns = 4;
constexpr const char* kIcon[kIconRows] = {
    "\xDC\xDF\xDF\xDC",
    "  \xDC\xDF",
    "  \xDC ",
};
// Columns between the icon and the text.
constexpr int kIconGap = 2;

// Only a to z are folded; CP437 letters above 127 compare as they stand.
std::uint8_t upper(std::uint8_t ch) { return ch >= 'a' && ch <= 'z' ? ch - 32 : ch; }

// The letter that picks a button: its label's first character that is not
// a blank.
std::uint8_t pickLetter(const std::string& label) {
    // The cast matters where char is signed: CP437 bytes above 127 would otherwise be negative and
    // pass for blanks.
    for (char c : label)
        if (static_cast<std::uint8_t>(c) > ' ') return upper(static_cast<std::uint8_t>(c));
    // A blank label gives 0, which no typed character equals, as those are above ' '.
    return 0;
}

// Positions are relative to the inside of the window, without the border. buttonColumns runs
// parallel to the caller's buttons; drawing and mouse hits both rely on it.
struct BoxLayout {
    std::vector<std::string> lines;
    bool icon = false;
    int innerRows = 0;
    int innerColumns = 0;
    int textColumn = 0;
    int buttonRow = 0;
    std::vector<int> buttonColumns;
};

// Each label has a blank on either side and two columns separate neighbours: "OK" and "Cancel"
// take 4 + 8 + 2 = 14. The list must not be empty.
int buttonsWidth(const std::vector<std::string>& buttons) {
    int width = 0;
    for (const std::string& b : buttons) width += static_cast<int>(b.size()) + 2;
    return width + 2 * (static_cast<int>(buttons.size()) - 1);
}

BoxLayout layOut(std::string_view text, const std::vector<std::string>& buttons,
                 const PushButtonSettings& s, int screenRows, int screenColumns) {
    const int frame = s.border == Border::None ? 0 : 2;
    // On an 80-column screen the default is 80 / 2 - 8 = 32.
    int width = s.textWidth > 0 ? s.textWidth : screenColumns / 2 - 8;
    // Leaves room for the frame and a blank column on either side. The inner max keeps the upper
    // bound at 1 or more, as clamp requires ordered bounds.
    width = std::clamp(width, 1, std::max(1, screenColumns - frame - 2));
    BoxLayout box;
    box.lines = wrapText(text, width);
    int textColumns = 0;
    for (const std::string& line : box.lines) textColumns = std::max(textColumns, static_cast<int>(line.size()));
    const int buttonColumns = buttonsWidth(buttons);

    // Fills in the box for one choice of icon and can be run again for the other. With the icon,
    // two text lines of up to 20 columns and buttons 14 wide, the inside is 7 + 20 + 1 = 28
    // columns and 1 + 3 + 1 + 1 = 6 rows.
    const auto measure = [&](bool icon) {
        box.icon = icon;
        box.textColumn = 1 + (icon ? kIconColumns + kIconGap : 0);
        box.innerColumns = std::max(box.textColumn + textColumns + 1, buttonColumns + 2);
        const int textRows = std::max(static_cast<int>(box.lines.size()), icon ? kIconRows : 0);
        box.innerRows = 1 + textRows + 1 + 1;  // blank, text, blank, buttons
    };
    measure(s.icon);
    if (box.icon && (box.innerColumns + frame > screenColumns || box.innerRows + frame > screenRows))
        measure(false);
    // A text too long for the screen shows the lines that fit.
    const int spareRows = box.innerRows + frame - screenRows;
    // For example, 30 lines without an icon need 33 rows plus 2 for the frame; on 25 rows that is
    // 10 too many, so 20 lines and 23 inner rows remain.
    if (spareRows > 0) {
        const int keep = std::max(0, static_cast<int>(box.lines.size()) - spareRows);
        box.lines.resize(static_cast<std::size_t>(keep));
        box.innerRows -= spareRows;
    }
    // Taken after the rows are cut, so that the buttons stay on the last inner row.
    box.buttonRow = box.innerRows - 1;
    int column = std::max(0, (box.innerColumns - buttonColumns) / 2);
    for (const std::string& b : buttons) {
        box.buttonColumns.push_back(column);
        // The 4 is the label's two blanks plus the gap of two, the same spacing buttonsWidth
        // counts.
        column += static_cast<int>(b.size()) + 4;
    }
    return box;
}

// Draws all the buttons each time, so the one that lost the highlight gets its plain attribute
// back.
void drawButtons(const BoxLayout& box, const std::vector<std::string>& buttons,
                 const PushButtonSettings& s, int highlighted) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const bool on = static_cast<int>(i) == highlighted;
        const std::string label = " " + buttons[i] + " ";
        printAt(box.buttonRow, box.buttonColumns[i], on ? s.highlightAttr : s.buttonAttr, label);
        if (on) markSelection(box.buttonRow, box.buttonColumns[i], static_cast<int>(label.size()));
        // Redraws the first non-blank character in the letter attribute, the same one pickLetter
        // answers to. The added 1 skips the label's leading blank.
        for (std::size_t c = 0; c < buttons[i].size(); ++c) {
            if (static_cast<std::uint8_t>(buttons[i][c]) > ' ') {
                printAt(box.buttonRow, box.buttonColumns[i] + 1 + static_cast<int>(c),
                        on ? s.highlightLetterAttr : s.buttonLetterAttr,
                        std::string_view(buttons[i]).substr(c, 1));
                break;
            }
        }
    }
}

}  // namespace

// Collects words greedily, one LF-ended paragraph at a time. With width 7, "one two three" gives
// "one two" (3 + 1 + 3 = 7 fits) and "three". Widths are counted in bytes, one per column.
std::vector<std::string> wrapText(std::string_view text, int width) {
    width = std::max(width, 1);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        std::string_view paragraph = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Drops the CR of a CR LF pair so that it does not become part of the last word.
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        std::string line;
        std::size_t i = 0;
        bool any = false;
        while (i < paragraph.size()) {
            while (i < paragraph.size() && paragraph[i] == ' ') ++i;
            if (i >= paragraph.size()) break;
            std::size_t j = i;
            while (j < paragraph.size() && paragraph[j] != ' ') ++j;
            std::string_view word = paragraph.substr(i, j - i);
            i = j;
            if (!line.empty() && line.size() + 1 + word.size() <= static_cast<std::size_t>(width)) {
                line += ' ';
                line += word;
                continue;
            }
            if (!line.empty()) {
                lines.push_back(std::move(line));
                // A moved-from string has unspecified contents, so it is emptied explicitly.
                line.clear();
            }
            // Breaks off full lines while the word is longer than the width: "abcdefgh" at 3 gives
            // "abc" and "def". The rest, "gh", is never empty and starts the next line.
            while (word.size() > static_cast<std::size_t>(width)) {
                lines.emplace_back(word.substr(0, width));
                word.remove_prefix(width);
            }
            line = std::string(word);
            any = true;
        }
        // A paragraph without words still gives one empty line, so "a\n\nb" makes three lines and
        // an empty text makes one.
        if (!line.empty() || !any) lines.push_back(std::move(line));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

namespace {

int askBox(std::string_view text, const std::vector<std::string>& buttons, const PushButtonSettings& s) {
    const BoxLayout box = layOut(text, buttons, s, screenRows(), screenColumns());
    // Thickness of one side here, whereas layOut counts both sides together.
    const int frame = s.border == Border::None ? 0 : 1;
    const int outerRows = box.innerRows + 2 * frame;
    const int outerColumns = box.innerColumns + 2 * frame;
    // A box of 8 outer rows on a 25-row screen starts at row 8; the -1 in the openWindow call
    // makes the bottom row 15, as the corners are inclusive.
    const int top = std::max(0, (screenRows() - outerRows) / 2);
    const int left = std::max(0, (screenColumns() - outerColumns) / 2);
    const WindowHandle window =
        openWindow(top, left, top + outerRows - 1, left + outerColumns - 1, s.border, s.borderAttr, s.insideAttr);
    if (window == kNoWindow) return -1;
    if (!s.title.empty()) {
        const std::string title = " " + s.title + " ";
        borderText(BorderSide::Top, std::max(1, (outerColumns - static_cast<int>(title.size())) / 2),
                   s.borderAttr, title);
    }
    if (box.icon)
        for (int r = 0; r < kIconRows; ++r) printAt(1 + r, 1, s.insideAttr, kIcon[r]);
    for (std::size_t i = 0; i < box.lines.size(); ++i)
        printAt(1 + static_cast<int>(i), box.textColumn, s.insideAttr, box.lines[i]);

    internal::CaretScope caret(false);
    const int count = static_cast<int>(buttons.size());
    // Needs at least one button, which pushButtonBox has checked; otherwise clamp's bounds would
    // be reversed.
    int highlighted = std::clamp(s.startButton, 0, count - 1);
    // Stays -1 when Esc is pressed or the window is closed from elsewhere.
    int result = -1;
    for (;;) {
        if (!windowOpen(window)) break;
        drawButtons(box, buttons, s, highlighted);
        const KeyCode key = readKey();
        if (key == key::kEsc) break;
        if (key == key::kEnter) {
            result = highlighted;
            break;
        }
        if (key == key::kRight || key == key::kDown || key == key::kTab) {
            highlighted = (highlighted + 1) % count;
        } else if (key == key::kLeft || key == key::kUp || key == key::kShiftTab) {
            // Adding count - 1 steps back without going negative: from 0 of 3 buttons it gives 2.
            highlighted = (highlighted + count - 1) % count;
        } else if (key == key::kMouseLeftDown || key == key::kMouseLeftDouble) {
            // Where the box is now: a resize may have moved it.
            const Rect at = windowRect(window);
            const int row = mouseRow() - at.top - frame;
            const int column = mouseColumn() - at.left - frame;
            bool chosen = false;
            for (int i = 0; i < count && row == box.buttonRow; ++i) {
                const int from = box.buttonColumns[i];
                // The blanks around a label belong to the button, while the gap between two
                // buttons chooses nothing.
                if (column >= from && column < from + static_cast<int>(buttons[i].size()) + 2) {
                    result = highlighted = i;
                    chosen = true;
                }
            }
            if (chosen) break;
        } else if (!isMouseEvent(key) && keyChar(key) > ' ') {
            const std::uint8_t typed = upper(keyChar(key));
            int match = -1;
            for (int i = 0; i < count && match < 0; ++i)
                if (pickLetter(buttons[i]) == typed) match = i;
            if (match >= 0) {
                result = highlighted = match;
                break;
            }
        }
    }
    // Draws the final highlight, which the loop has not shown after a click or a letter. All of
    // this is skipped if the window is already gone.
    if (windowOpen(window)) {
        drawButtons(box, buttons, s, highlighted);
        clearSelection();
        closeWindow(window);
    }
    return result;
}

}  // namespace

int pushButtonBox(std::string_view text, const std::vector<std::string>& buttons,
                  const PushButtonSettings& s) noexcept {
    // An empty list is refused here because askBox clamps to count - 1 and takes remainders by
    // count.
    if (!kitStarted() || buttons.empty()) return -1;
    try {
        return askBox(text, buttons, s);
    } catch (const std::bad_alloc&) {  // the call is noexcept: -1, as for a box that cannot be shown
        return -1;
    }
}

}  // namespace ui
