// Placeholder bodies while the kit is being written; replaced by the real
// window stack.
#include "ui/kit.h"

namespace ui {
namespace {
Screen placeholder(25, 80);
std::string baseName;
}  // namespace

int kitStart(const char* messageBase, std::unique_ptr<Backend>, std::string*) noexcept {
    baseName = messageBase ? messageBase : "";
    return 0;
}
void kitEnd() noexcept {}
bool kitStarted() noexcept { return false; }
bool kitInteractive() noexcept { return false; }
int screenRows() noexcept { return 25; }
int screenColumns() noexcept { return 80; }
const Screen& kitScreen() noexcept { return placeholder; }
void refreshScreen() noexcept {}
void setMessageSource(MessageSource) {}
const std::string& messageBaseName() noexcept { return baseName; }
const char* messageText(std::uint16_t) { return "Error: No Default Message File Found"; }
std::string wholeMessage(std::uint16_t) { return "Error: No Default Message File Found"; }
WindowHandle openWindow(int, int, int, int, Border, Attribute, Attribute, bool) noexcept { return kNoWindow; }
WindowHandle openWindowCopy(int, int, int, int, Border, Attribute, Attribute, int, int) noexcept { return kNoWindow; }
int activateWindow(WindowHandle) noexcept { return -1; }
int closeWindow(WindowHandle) noexcept { return -1; }
int closeWindow() noexcept { return -1; }
void closeAllWindows() noexcept {}
int clearWindow() noexcept { return -1; }
int clearWindow(WindowHandle) noexcept { return -1; }
WindowHandle activeWindow() noexcept { return kNoWindow; }
bool windowOpen(WindowHandle) noexcept { return false; }
Rect windowRect(WindowHandle) noexcept { return {}; }
int windowRows(WindowHandle) noexcept { return 0; }
int windowColumns(WindowHandle) noexcept { return 0; }
Attribute textAttribute() noexcept { return 0x07; }
int setTextAttribute(Attribute) noexcept { return -1; }
int setShadow(Attribute) noexcept { return -1; }
int shadowOff() noexcept { return -1; }
int setShadow(WindowHandle, Attribute) noexcept { return -1; }
int shadowOff(WindowHandle) noexcept { return -1; }
int slideWindow(int, int) noexcept { return -1; }
int printAt(int, int, Attribute, std::string_view) noexcept { return -1; }
int printAt(WindowHandle, int, int, Attribute, std::string_view) noexcept { return -1; }
int printCentered(int, Attribute, std::string_view) noexcept { return -1; }
int printCentered(WindowHandle, int, Attribute, std::string_view) noexcept { return -1; }
int writeText(std::string_view) noexcept { return -1; }
int printFormatted(const char*, ...) noexcept { return -1; }
int setCursor(int, int) noexcept { return -1; }
int cursorRow() noexcept { return 0; }
int cursorColumn() noexcept { return 0; }
int borderText(BorderSide, int, Attribute, std::string_view) noexcept { return -1; }
int borderText(WindowHandle, BorderSide, int, Attribute, std::string_view) noexcept { return -1; }
int horizontalLine(int, int, int, LineType, Attribute) noexcept { return -1; }
int fillBox(int, int, int, int, std::uint8_t, Attribute) noexcept { return -1; }
void saveCursor() noexcept {}
void restoreCursor() noexcept {}
void hideCursor() noexcept {}
void showCursor() noexcept {}
KeyCode readKey() noexcept { return key::kEsc; }
KeyCode pollKey() noexcept { return key::kNone; }
void pushKey(KeyCode) noexcept {}
void flushKeys() noexcept {}
int mouseRow() noexcept { return 0; }
int mouseColumn() noexcept { return 0; }
void setHelpKey(KeyCode, std::function<void()>) {}
void bell() noexcept {}
void effectPause(int) noexcept {}
void errorBox(std::string_view) noexcept {}
dos::CriticalAction criticalErrorBox(const dos::CriticalError&) noexcept { return dos::CriticalAction::Fail; }
void pushCriticalHandler(dos::CriticalHandler) noexcept {}
void popCriticalHandler() noexcept {}
void suspendKit() noexcept {}
void resumeKit() noexcept {}
bool kitSuspended() noexcept { return false; }
std::string dateText(DateStyle, char) { return {}; }
std::string dateText(const dos::Date&, DateStyle, char) { return {}; }
}  // namespace ui
