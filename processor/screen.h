#pragma once
// The processor screen: a shaded desktop, a title box that rises into place,
// a framed main panel in which the TIC files scroll by, a progress line on
// the panel's divider, and a status line with the product's notice.
//
//   window            rows          columns     border  attributes
//   spawn screen      0 .. last     0 .. width-1 none   0x0F
//   desktop           0 .. last     0 .. width-1 none   0x33, shade 176 in 0x30
//   status line       last-1..last  0 .. 79     none    0x11, notice in 0x1B
//   title box         20..22 -> 1..3  29 .. 49  single  0x7F border, 0x79 text
//   main panel        6 .. 21       8 .. 71     double  0x13, divider at row 9
//   activity window   7 .. 15       9 .. 70     none    0x13
//   lower panel       17 .. 20      9 .. 70     none    0x13, a long copy's progress
//
// Every call here is a thin forward to the text-mode kit; headless, the kit
// keeps the model and shows nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "ui/backend.h"
#include "ui/kit.h"

namespace processor {

inline constexpr std::string_view kTitle = "Korveld Processor";
inline constexpr ui::Attribute kProgressAttr = 0x1F;
inline constexpr int kProgressRow = 9;     // inner row of the main panel: its divider
inline constexpr int kProgressColumn = 5;

// The seven window handles, kept for the whole run.
struct ProcessorWindows {
    ui::WindowHandle spawnScreen = ui::kNoWindow;
    ui::WindowHandle desktop = ui::kNoWindow;
    ui::WindowHandle statusLine = ui::kNoWindow;
    ui::WindowHandle titleBox = ui::kNoWindow;
    ui::WindowHandle mainPanel = ui::kNoWindow;
    ui::WindowHandle activity = ui::kNoWindow;
    ui::WindowHandle lowerPanel = ui::kNoWindow;
};

// The title box's columns for a title of n characters.
constexpr int titleLeft(int n) { return (80 - n) / 2 - 2; }
constexpr int titleRight(int n) { return (80 - n) / 2 + n + 1; }

// The processor screen of one run: its windows, from the kit's start to
// its end.
class ProcessorScreen {
public:
    // Starts the kit with the program's message base (a terminal when there
    // is one, else headless; `backend` overrides the choice) and installs
    // the detailed critical-error box. 0 on success.
    int start(std::unique_ptr<ui::Backend> backend) noexcept;
    // Removes the critical-error box, closes every window (the user's screen
    // comes back) and ends the kit. `windowsClosed`, when given, is called in
    // between (tests look at the restored screen there).
    void stop(const std::function<void()>& windowsClosed = {}) noexcept;

    // Opens the spawn screen window: the whole screen, blank, 0x0F.
    void openSpawnScreen() noexcept;
    // Opens and draws every other window, leaving the activity window active.
    void build() noexcept;
    // Draws the screen again over a child's output, window by window from
    // the desktop up; the activity window ends up active.
    void redraw() noexcept;

    // The TIC file's name, upper-cased, in a 15-column field and a blank.
    void showTicName(std::string_view name) noexcept;
    // "-> FILE.NAME        Area: AREA".
    void showFileLine(const char* fileName, const char* areaName) noexcept;
    // A line of its own under the file line, indented: what happened to the
    // file when it was not the usual. Control bytes show as '.'.
    void showActivityNote(std::string_view text) noexcept;
    // "[ Processed n of total ]" on the main panel's divider.
    void showProgress(long processed, long total) noexcept;
    // CR LF in the activity window: the next TIC file starts a new line.
    void endActivityLine() noexcept;
    // The kit's error box (standard error when headless, "ticproc: "
    // before it).
    void showError(std::string_view text) noexcept;
    // A long copy's progress in the lower panel: the file's name, the bytes
    // copied of all and the percentage, and a bar. At its start (copied 0)
    // the screen is drawn at once: what follows takes long.
    void showCopyProgress(std::string_view fileName, long long copied, long long length) noexcept;
    // The copy is over: the lower panel is empty again.
    void endCopyProgress() noexcept;

    const ProcessorWindows& windows() const noexcept { return windows_; }

private:
    // After a resize: the windows placed by the screen's size follow it.
    void layOut();

    ProcessorWindows windows_;
};

// The notice line shown on the status line.
std::string noticeLine();

}  // namespace processor
