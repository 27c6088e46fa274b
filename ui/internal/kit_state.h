#pragma once
// The kit's one state record and the helpers its files share. Only ui/
// includes this.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dos/critical.h"
#include "ui/backend.h"
#include "ui/help.h"
#include "ui/internal/window_stack.h"

namespace ui::internal {

// The help window's definition (help.cpp).
struct HelpDefinition {
    bool defined = false;
    HelpSettings settings;
    HelpSource source;
    std::uint16_t context = 0;
    bool running = false;
};

// The critical-error handlers the program pushed (critical_box.cpp).
struct CriticalHandlers {
    std::vector<dos::CriticalHandler> stack;
    dos::CriticalHandler beforeKit = nullptr;  // in force before the first push
    bool boxShowing = false;
};

// The spawn's last resolution of the interpreter's path (spawn.cpp).
struct LastProgram {
    std::string program;
    std::string path;
    std::string directory;  // the current directory it was resolved in
};

struct KitState {
    bool started = false;
    bool suspended = false;
    std::unique_ptr<Backend> backend;
    WindowStack stack;
    std::vector<KeyCode> pushed;  // the last pushed is read first
    bool caretShown = false;
    bool savedCaret = false;
    CaretShape caretShape = CaretShape::Underline;
    std::chrono::steady_clock::time_point lastFlush{};
    std::string baseName;
    KeyCode helpKey = key::kNone;
    std::function<void()> onHelp;
    bool inHelp = false;
    int refreshHolds = 0;  // open RefreshHold scopes
    // A change the bound (or a hold) kept from the display: drawn by the
    // next refresh that the bound allows, at the latest at drawNow.
    bool refreshPending = false;
    int mouseRow = 0;
    int mouseColumn = 0;
    KitOptions options;
    std::function<void()> layoutHook;
    bool inLayout = false;
    // Each window's selected item (window-relative); the active window's
    // is shown.
    std::vector<std::pair<WindowHandle, Rect>> selections;
    Rect shownSelection;    // what the display was last told
    bool smallAccepted = false;  // Esc at the too-small notice: show what fits
    bool noticeShown = false;    // the too-small notice is on the display
    MessageSource messages;      // the program's numbered texts
    CriticalHandlers critical;
    HelpDefinition help;
    LastProgram lastProgram;
};

// The state of the kit in use (ui::Kit::current()).
inline KitState& kit() noexcept { return Kit::current().state(); }

// Hands the changed rows and the caret to the backend: always when `force`,
// else only when the last refresh is some milliseconds old (a change kept
// back is then pending: see drawPending).
void present(bool force);
// Draws a pending change when the bound allows it now (a trailing refresh).
void drawPending();
// Shows a whole screen that is not the model (an effect's frame), then
// marks the model for a full redraw.
void showFrame(const Screen& frame);
// The next key, pushed keys first, without the help key's handling: for the
// kit's own boxes.
KeyCode readRawKey();
// Lays the screen out again when the display changed size (the program's
// layout hook places its windows); does nothing otherwise.
bool followResize();  // true when it laid the screen out

// The critical-error handler stack, kept by critical_box.cpp.
void suspendCriticalHandlers();
void resumeCriticalHandlers();
void dropCriticalHandlers();

// The longest a drawing change waits before it reaches the backend.
inline constexpr std::chrono::milliseconds kRefreshInterval{30};

}  // namespace ui::internal
