#pragma once
// The push-button box: a question with a row of buttons, centred on the
// screen, answered with one of the buttons or left with Esc.
//
// The box holds, from the left, the question-mark icon (a block of 4 columns
// by 3 rows drawn with half-block glyphs; left out when the box would not
// fit on the screen with it), the text wrapped at blanks to the text width
// (a word longer than the width is broken; LF breaks a line), and under a
// blank row the buttons, centred, each label with a blank on either side,
// two columns apart. Closing brings back the screen under the box.
//
// Keys:
//   Enter                          the highlighted button
//   a button's first letter        that button (either case; the first
//                                  button with that letter)
//   Right / Down / Tab             the highlight to the next button, wrapping
//   Left / Up / Shift-Tab          to the previous one
//   Esc                            leaves the box: -1
//   mouse                          a left press or double click on a button
// Other keys are ignored. Headless, readKey gives Esc at once: -1.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/kit.h"

namespace ui {

struct PushButtonSettings {
    Border border = Border::Single;
    Attribute borderAttr = 0x4F;     // the border
    Attribute insideAttr = 0x4E;     // the inside, the text and the icon
    Attribute buttonAttr = 0x70;     // a button not highlighted
    Attribute buttonLetterAttr = 0x74;     // its first letter
    Attribute highlightAttr = 0x1F;        // the highlighted button
    Attribute highlightLetterAttr = 0x1E;  // its first letter
    int textWidth = 0;               // columns the text is wrapped to; 0 or less:
                                     // (screen width / 2) - 8
    bool icon = true;                // the question-mark icon where it fits
    int startButton = 0;             // highlighted at the start (cut to the buttons)
    std::string title;               // on the top border, centred; empty: none
};

// Shows the box and waits for an answer: the index of the chosen button (0,
// 1, ..), -1 when the user pressed Esc, and -1 as well when the kit is not
// started, there is no button, or the box cannot open (nothing was chosen).
int pushButtonBox(std::string_view text, const std::vector<std::string>& buttons,
                  const PushButtonSettings& settings = {}) noexcept;

// The text wrapped as the box wraps it: lines of at most `width` columns,
// broken at blanks (the blank dropped), a longer word broken at the width,
// LF ending a line.
std::vector<std::string> wrapText(std::string_view text, int width);

}  // namespace ui
