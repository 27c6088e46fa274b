#include "processor/screen.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "dos/ascii.h"
#include "dos/escape.h"
#include "msgbase/message_numbers.h"
#include "processor/log_texts.h"
#include "processor/message_source.h"

namespace processor {
namespace {

constexpr ui::Attribute kSpawnAttr = 0x0F;
constexpr ui::Attribute kDesktopBorderAttr = 0x00;
constexpr ui::Attribute kDesktopAttr = 0x33;
constexpr ui::Attribute kShadeAttr = 0x30;
constexpr std::uint8_t kShade = 176;  // the light shade
constexpr ui::Attribute kStatusAttr = 0x11;
constexpr ui::Attribute kNoticeAttr = 0x1B;
constexpr ui::Attribute kTitleBorderAttr = 0x7F;
constexpr ui::Attribute kTitleAttr = 0x79;
constexpr ui::Attribute kShadowAttr = 0x08;
constexpr ui::Attribute kPanelAttr = 0x13;
constexpr ui::Attribute kBarAttr = 0x1B;
constexpr std::uint8_t kFullBlock = 219;

}  // namespace

std::string noticeLine() { return ui::wholeMessage(msgbase::msg::kNoticeLine); }

int ProcessorScreen::start(std::unique_ptr<ui::Backend> backend) noexcept {
    windows_ = ProcessorWindows{};
    connectMessageBase("KORVELD.HLP");
    std::string error;
    if (ui::kitStart("KORVELD.HLP", std::move(backend), &error) != 0) {
        // A terminal that cannot be used must not stop the work: go on
        // without a screen, and say why once.
        if (!error.empty()) std::fprintf(stderr, log::kLine, dos::escapeLines(error).c_str());
        if (ui::kitStart("KORVELD.HLP", ui::makeHeadlessBackend(), nullptr) != 0) return -1;
    }
    ui::pushCriticalHandler();
    return 0;
}

void ProcessorScreen::stop(const std::function<void()>& windowsClosed) noexcept {
    ui::drawNow();  // the run's last state (a note written last) is shown before the screen goes
    ui::popCriticalHandler();
    ui::closeAllWindows();
    if (windowsClosed) windowsClosed();
    ui::kitEnd();
    windows_ = ProcessorWindows{};
}

void ProcessorScreen::openSpawnScreen() noexcept {
    const int last = ui::screenRows() - 1;
    windows_.spawnScreen =
        ui::openWindow(0, 0, last, ui::screenColumns() - 1, ui::Border::None, kSpawnAttr, kSpawnAttr);
}

// After a resize: the windows placed by the screen's size follow it (the
// spawn screen and the desktop cover it, the status line stays on its last
// two rows); the others keep their places.
void ProcessorScreen::layOut() {
    ProcessorWindows& windows = windows_;
    const int last = ui::screenRows() - 1, right = ui::screenColumns() - 1;
    ui::placeWindow(windows.spawnScreen, 0, 0, last, right);
    if (ui::placeWindow(windows.desktop, 0, 0, last, right) == 0) {
        ui::clearWindow(windows.desktop);
        ui::fillBox(windows.desktop, 0, 0, last - 1, 79, kShade, kShadeAttr);
    }
    ui::placeWindow(windows.statusLine, last - 1, 0, last, 79);
}

void ProcessorScreen::build() noexcept {
    ProcessorWindows& windows = windows_;
    const int last = ui::screenRows() - 1;

    windows.desktop = ui::openWindow(0, 0, last, ui::screenColumns() - 1, ui::Border::None, kDesktopBorderAttr,
                                     kDesktopAttr);
    ui::fillBox(0, 0, last - 1, 79, kShade, kShadeAttr);

    windows.statusLine =
        ui::openWindowCopy(last - 1, 0, last, 79, ui::Border::None, kStatusAttr, kStatusAttr, 2, 80);
    ui::clearWindow(windows.statusLine);
    ui::printCentered(windows.statusLine, 1, kNoticeAttr, noticeLine());

    const int n = static_cast<int>(kTitle.size());
    windows.titleBox = ui::openWindow(20, titleLeft(n), 22, titleRight(n), ui::Border::Single, kTitleBorderAttr,
                                      kTitleAttr, true);
    ui::setShadow(kShadowAttr);
    ui::printCentered(0, kTitleAttr, kTitle);
    ui::shadowOff();
    ui::slideWindow(1, titleLeft(n));
    ui::setShadow(kShadowAttr);

    windows.mainPanel = ui::openWindow(6, 8, 21, 71, ui::Border::Double, kPanelAttr, kPanelAttr);
    ui::horizontalLine(kProgressRow, 0, 64, ui::LineType::Double, kPanelAttr);

    windows.activity = ui::openWindow(7, 9, 15, 70, ui::Border::None, kPanelAttr, kPanelAttr);
    windows.lowerPanel = ui::openWindow(17, 9, 20, 70, ui::Border::None, kPanelAttr, kPanelAttr);
    ui::activateWindow(windows.activity);
    ui::setLayoutHook([this] { layOut(); });
    ui::refreshScreen();
}

void ProcessorScreen::showTicName(std::string_view name) noexcept {
    std::string upper(name);
    dos::upperInPlace(upper);
    ui::printFormatted("%-15s ", upper.c_str());
}

void ProcessorScreen::showFileLine(const char* fileName, const char* areaName) noexcept {
    ui::printFormatted("-> %-15s  Area: %s", fileName, areaName);
}

void ProcessorScreen::showActivityNote(std::string_view text) noexcept {
    try {
        std::string line = "\r\n   ";
        for (const char c : text) line += static_cast<unsigned char>(c) < 0x20 ? '.' : c;
        ui::writeText(line);
    } catch (const std::bad_alloc&) {  // the screen's calls are noexcept: the note is left off the screen
    }
}

void ProcessorScreen::showProgress(long processed, long total) noexcept {
    ProcessorWindows& windows = windows_;
    char text[64];
    std::snprintf(text, sizeof text, "[ Processed %ld of %ld ]", processed, total);
    // The main panel comes to the front only for the write: a refresh in
    // between would show it over the activity window's lines.
    {
        const ui::RefreshHold hold;
        ui::activateWindow(windows.mainPanel);
        ui::printAt(kProgressRow, kProgressColumn, kProgressAttr, text);
        ui::activateWindow(windows.activity);
    }
    // Between two TIC files: a resize since the last one is laid out now.
    ui::followResize();
}

void ProcessorScreen::endActivityLine() noexcept { ui::writeText("\r\n"); }

void ProcessorScreen::showError(std::string_view text) noexcept {
    if (ui::kitInteractive()) {
        ui::errorBox(text);
        return;
    }
    try {
        std::fprintf(stderr, log::kLine, dos::escapeLines(text).c_str());
    } catch (const std::bad_alloc&) {  // the screen's calls are noexcept: the error stays the exit code's
    }
}

void ProcessorScreen::showCopyProgress(std::string_view fileName, long long copied, long long length) noexcept {
    try {
        const int percent = length > 0 ? static_cast<int>(copied * 100 / length) : 100;
        char bytes[96];
        std::snprintf(bytes, sizeof bytes, "%lld of %lld bytes (%d%%)", copied, length, percent);
        const int width = std::max(1, ui::windowColumns(windows_.lowerPanel));
        const int filled = length > 0 ? static_cast<int>(copied * width / length) : width;
        std::string bar(static_cast<std::size_t>(filled), static_cast<char>(kFullBlock));
        bar.append(static_cast<std::size_t>(width - filled), static_cast<char>(kShade));
        std::string name(fileName);
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20) c = '.';
        // The lower panel comes before the main panel, which the progress
        // line brings to the front; the activity window stays the active one.
        const ui::RefreshHold hold;
        ui::activateWindow(windows_.lowerPanel);
        std::string line = "Copying " + name;
        line.resize(static_cast<std::size_t>(width), ' ');
        ui::printAt(0, 0, kPanelAttr, line);
        line = bytes;
        line.resize(static_cast<std::size_t>(width), ' ');
        ui::printAt(1, 0, kPanelAttr, line);
        ui::printAt(2, 0, kBarAttr, bar);
        ui::activateWindow(windows_.activity);
    } catch (const std::bad_alloc&) {  // called inside the copy, which throws nothing: the panel waits
    }
    // The copy is long: it starts with the screen drawn, and a resize on
    // the way is laid out between its pieces.
    if (copied == 0)
        ui::refreshScreen();
    else
        ui::followResize();
}

void ProcessorScreen::endCopyProgress() noexcept { ui::clearWindow(windows_.lowerPanel); }

void ProcessorScreen::redraw() noexcept {
    ui::activateWindow(windows_.desktop);
    ui::activateWindow(windows_.titleBox);
    ui::activateWindow(windows_.lowerPanel);
    ui::activateWindow(windows_.statusLine);
    ui::activateWindow(windows_.mainPanel);
    ui::activateWindow(windows_.activity);
    ui::refreshScreen();  // the next step may be a long copy: show it now
}

}  // namespace processor
