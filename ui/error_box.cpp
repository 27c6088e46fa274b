// The error box: one text until a key; on standard error when nobody can
// see the screen.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "dos/escape.h"
#include "ui/internal/kit_state.h"
#include "ui/kit.h"
#include "ui/message_numbers.h"
#include "ui/pushbutton.h"

namespace ui {
namespace {

constexpr Attribute kErrorAttr = 0x4F;  // bright white on red
constexpr int kWidestText = 70;

// The text broken into lines at LF and, where a line is wider than the box
// may be, at a blank (within a word only where it has none), as the
// push-button box breaks its question; at most 15 lines.
std::vector<std::string> boxLines(std::string_view text, int width) {
    std::vector<std::string> lines = wrapText(text, width);
    if (lines.empty()) lines.emplace_back();
    if (lines.size() > 15) lines.resize(15);
    return lines;
}

}  // namespace

void errorBox(std::string_view text) noexcept {
    internal::KitState& k = internal::kit();
    try {
        if (!k.started || k.suspended || !k.backend->interactive()) {
            // Escaped as every message is, so a control byte in a file name
            // stays harmless; the line ends stay line ends.
            std::fprintf(stderr, "%s\n", dos::escapeLines(text).c_str());
            return;
        }
        const std::string title = std::string(" ") + messageText(msg::kKitErrorTitle) + " ";
        const std::string hint = std::string(" ") + messageText(msg::kKitPressAnyKey) + " ";
        const int widest = std::min(kWidestText, screenColumns() - 6);
        const auto lines = boxLines(text, widest);
        int width = static_cast<int>(hint.size()) + 4;
        for (const auto& line : lines) width = std::max(width, static_cast<int>(line.size()) + 4);
        width = std::min(width, screenColumns());
        const int height = static_cast<int>(lines.size()) + 4;
        const int left = (screenColumns() - width) / 2, top = (screenRows() - height) / 2;
        const WindowHandle previous = activeWindow();
        const bool caret = k.caretShown;
        const WindowHandle box =
            openWindow(top, left, top + height - 1, left + width - 1, Border::Single, kErrorAttr, kErrorAttr);
        if (box == kNoWindow) return;
        setShadow(0x08);
        borderText(BorderSide::Top, 2, kErrorAttr, title);
        borderText(BorderSide::Bottom, width - 2 - static_cast<int>(hint.size()), kErrorAttr, hint);
        for (std::size_t i = 0; i < lines.size(); ++i)
            printCentered(static_cast<int>(i) + 1, kErrorAttr, lines[i]);
        k.caretShown = false;
        KeyCode code;
        do {
            code = internal::readRawKey();
        } while (code == key::kMouseMoved || code == key::kMouseLeftUp || code == key::kMouseRightUp ||
                 code == key::kMouseMiddleUp);
        closeWindow(box);
        if (windowOpen(previous)) activateWindow(previous);
        k.caretShown = caret;
        internal::present(true);
    } catch (const std::bad_alloc&) {  // the box is noexcept: without memory it is left out, the caller goes on
    }
}

}  // namespace ui
