#pragma once
// Help windows: numbered help pages shown in a window of their own, with
// cross-references that lead to other pages and back.
//
// The kit does not read the pages itself: the program hands defineHelp a
// source (usually the message base's help-page request) that fills a
// HelpText for a page number. Once help is defined, the help key (F1) runs
// the help wherever the kit reads a key (kit.h setHelpKey): it shows the page
// of the present help context. Menus and forms set the context as the bar or
// the current field moves, and put the one they found back when they end.
//
// The window: at its place (rows 2 to 20, columns 8 to 71 by default) with
// its border, background and title in the frame attribute, the body in the
// text attribute, the buttons and the selected cross-reference in the select
// attribute, the other cross-references in the reference attribute. The title
// stands centred on the top border (a page without one: the kit's help title);
// the body fills the inside from its first row, one column in, a line wider
// than that going on in the next row (broken at a blank); the last inner row
// holds the Close and Back buttons, the one Tab has reached between pointers
// (►Close◄). The bottom border holds the key hint; a mark (▲ on the top
// border, ▼ on the bottom one) says that the page goes on above or below the
// window. The program's on-open routine runs right after the window opens
// (it is then the active window; ticconf gives it a shadow). Closing brings
// back the screen under it.
//
// The window's words (the buttons, the hint, the title of a page without one
// and the body of a page the source lacks) are the kit's texts from the
// message source (ui/message_numbers.h: kHelpClose, kHelpBack, kHelpHint,
// kHelpTitle, kKitNoHelp), read as the window opens, unless the settings give
// words of their own.
//
// Keys in the help window:
//   Esc                 closes it (from any page)
//   Tab / Right         the next choice: each cross-reference, then the
//                       Close and Back buttons (wrapping); Shift-Tab / Left
//                       the previous one
//   Up / Down           scroll one line when the body is longer than the
//                       window; else the previous / next choice
//   PgUp / PgDn         scroll one window; Home / End the start / the end
//   Enter               follows the selected cross-reference, or presses
//                       the selected button (a page without references
//                       starts on Close)
//   Backspace           back to the page shown before (nothing before:
//                       the bell)
//   mouse               a left click on a reference follows it, on Close
//                       closes, on Back goes back; the wheel scrolls
// A cross-reference to a page the source lacks sounds the bell and stays.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/kit.h"

namespace ui {

struct HelpReference {
    std::uint16_t position = 0;  // byte offset in HelpText::body
    std::uint16_t length = 0;    // bytes of the referring words
    std::uint16_t page = 0;      // the page they lead to
};

struct HelpText {
    std::string title;
    std::string body;  // lines broken by LF, CP437 bytes
    std::vector<HelpReference> references;
};

// Fills `page` for a page number; false when there is no such page.
using HelpSource = std::function<bool(std::uint16_t number, HelpText& page)>;

struct HelpSettings {
    std::string file = "KORVELD.HLP";  // the help file's name, kept for the program
    KeyCode key = key::kF1;            // key::kNone: no help key
    Attribute frame = 0x4E;            // border, background and title
    Attribute text = 0x4F;             // the body
    Attribute reference = 0x4F;        // a cross-reference not selected
    Attribute select = 0x74;           // the buttons and the selected reference
    std::function<void()> onOpen;      // runs as the window opens (it is active)
    int top = 2;                       // the window's corners (screen positions)
    int left = 8;
    int bottom = 20;
    int right = 71;
    Border border = Border::Single;
    // The window's words; unset: the kit's text from the message source.
    std::optional<std::string> closeWord;     // button labels
    std::optional<std::string> backWord;
    std::optional<std::string> hintText;      // the keys, on the bottom border (empty: none)
    std::optional<std::string> missingText;   // the body of a page the source lacks
    std::optional<std::string> missingTitle;  // the title of a page without one
};

// Defines help: the settings, the page source, and the help key registered
// with the kit. Call it after kitStart (kitEnd forgets the kit's help key).
// Defining again replaces the earlier definition. 0 on
// success, -1 when `source` is empty or the window's corners cannot make a
// window of at least 3 rows by 20 columns.
int defineHelp(const HelpSettings& settings, HelpSource source);
// Removes the help key and forgets the definition.
void endHelp();
bool helpDefined() noexcept;

// The page the help key shows (0: none, F1 then only sounds the bell).
void setHelpContext(std::uint16_t page) noexcept;
std::uint16_t helpContext() noexcept;

// Keeps the help context for a scope and puts the old one back at its end.
class HelpContextScope {
public:
    explicit HelpContextScope(std::uint16_t page) noexcept : saved_(helpContext()) {
        setHelpContext(page);
    }
    ~HelpContextScope() { setHelpContext(saved_); }
    HelpContextScope(const HelpContextScope&) = delete;
    HelpContextScope& operator=(const HelpContextScope&) = delete;

private:
    std::uint16_t saved_;
};

// Shows help page `page` and runs the help window until the user closes it.
// 0 when the window was shown (a page the source lacks shows the missing
// text), -1 when help is not defined, the kit is not started, the page is 0
// (the bell sounds) or the window cannot open. Not re-entered: a call while
// the help window runs returns -1.
int showHelp(std::uint16_t page) noexcept;

}  // namespace ui
