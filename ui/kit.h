#pragma once
// The text-mode kit: what both programs draw with.
//
// The kit keeps a screen model (screen.h) and a stack of windows over it.
// Each window holds its own cells, border included; the screen is always the
// windows composed bottom to top over the screen the program found, so
// closing any window brings back exactly what lay under it, and closing the
// last one gives the user's screen back.
//
// Positions: rows and columns count from 0. Window corners are screen
// positions; every other position given to a window operation counts from
// the window's first inner row and column (inside the border when it has
// one). Output is clipped to the window's inside (border text and lines to
// the window), never to anything else.
//
// Handles: a window handle is 16 bits, kNoWindow (-1) when an open failed;
// every operation on -1, or on a handle that is not open, does nothing (and
// returns -1 where it returns a status).
//
// Texts are bytes (CP437) and every byte is drawn as its glyph: control
// characters, ESC and bytes 128 to 255 included. Only the cursor output
// (writeText, printFormatted) gives CR and LF their meaning.
//
// Refreshing: drawing changes the model at once; the backend is refreshed at
// most every few tens of milliseconds, and always when the kit waits (for a
// key, an effect step) or suspends. A change that comes sooner after the
// last refresh is kept pending, never dropped: the next drawing, or the
// next followResize (where a program that reads no keys yields between two
// pieces of work), draws it once the bound allows, and drawNow() draws it at
// once. A program that starts a piece of work that can take long (a large
// copy, an archiver, a wait for a lock, a commit of the disk) calls
// drawNow() first, so the user sees what is at work for all its time.
//
// Other parts of ui/ (menus, forms, the push-button box, help, the spawn)
// build on these operations only; their files join the library by being
// placed in ui/ (the build takes every ui/*.cpp).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dos/critical.h"
#include "dos/dos.h"
#include "ui/backend.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace ui {

using WindowHandle = std::int16_t;
inline constexpr WindowHandle kNoWindow = -1;

enum class Border : std::uint8_t { None = 0, Single = 1, Double = 2 };
enum class LineType : std::uint8_t { Single = 1, Double = 2 };
enum class BorderSide : std::uint8_t { Top, Bottom };

// ---- The kit's owner -----------------------------------------------------

namespace internal {
struct KitState;
}

// Everything the kit holds: the backend, the window stack, the message
// source, the critical-error handlers, the help definition, the spawn's
// last program. A program makes one Kit for its life (in its main); a test
// makes one for its scope, and all of it ends with the object. Every
// operation below works on the newest Kit alive; where none was made, on
// one the process makes at its first use of the kit.
class Kit {
public:
    Kit();
    // Ends the kit when it is started (kitEnd) and puts the critical-error
    // handler from before its first push back; the Kit made before it
    // (still alive) is in use again.
    ~Kit();
    Kit(const Kit&) = delete;
    Kit& operator=(const Kit&) = delete;

    static Kit& current() noexcept;
    // The newest Kit alive, or nullptr (none is made for the asking).
    static Kit* newest() noexcept;

    internal::KitState& state() noexcept { return *state_; }

private:
    void link() noexcept;
    void unlink() noexcept;

    std::unique_ptr<internal::KitState> state_;
    Kit* older_ = nullptr;
    Kit* newer_ = nullptr;
};

// ---- Starting and ending -------------------------------------------------

// Starts the kit. `messageBase` is the name of the program's message file
// (kept for messageBaseName(); the program plugs the reader in with
// setMessageSource). `backend` nullptr chooses by itself (backend.h:
// terminal, or headless without a terminal). 0 on success; else the kit is
// not started, and `error` (when given) says why. Starting twice returns 0
// and keeps the first start.
int kitStart(const char* messageBase, std::unique_ptr<Backend> backend = nullptr,
             std::string* error = nullptr) noexcept;

// What a program asks of the kit beyond the defaults.
struct KitOptions {
    // The program takes mouse input: the terminal reports the mouse. Off,
    // the terminal is not asked to (the user can select text in it).
    bool mouse = false;
    // Ctrl-C is a key (key::kCtrlC) rather than the interrupt signal.
    bool interruptKey = false;
    // While the display is smaller than kLeastRows x kLeastColumns, it says
    // so (its size and the size needed) in place of the screen and waits
    // for a resize; Esc at kitStart makes the start fail with that text,
    // later it shows what fits until the next resize. Off (a program that
    // must never wait), the screen is drawn cut off.
    bool waitForRoom = false;
    // The program's name in that notice.
    std::string program;
};
int kitStart(const char* messageBase, const KitOptions& options, std::unique_ptr<Backend> backend = nullptr,
             std::string* error = nullptr) noexcept;
// Ends the kit: closes every window (the user's screen comes back), pops
// every critical-error handler it installed and gives the display back.
void kitEnd() noexcept;
bool kitStarted() noexcept;
// False when nobody can see the screen or answer (headless).
bool kitInteractive() noexcept;
// The model's size: the terminal's, but at least kLeastRows by
// kLeastColumns (a smaller terminal shows the model cut off). 25 x 80 when
// not started. It follows the terminal when that is resized.
int screenRows() noexcept;
int screenColumns() noexcept;
inline constexpr int kLeastRows = 24;
inline constexpr int kLeastColumns = 80;

// Resizing. When the display changes size, the kit gives the model the new
// size at its next safe point (before it waits for a key, at refreshScreen,
// pollKey or followResize), then calls the layout hook, in which the program
// places its windows that follow the size (placeWindow) and draws again
// what depends on it. Windows still reaching past the screen afterwards are
// moved up and left onto it. The whole screen is then drawn again.
void setLayoutHook(std::function<void()> hook);
// A safe point for a program that reads no keys (the processor's run); a
// change kept pending by the bound is drawn here once the bound allows.
void followResize() noexcept;
// Gives a window new corners and keeps what it holds: the inside from its
// top-left corner, the texts on its top and bottom borders, the joins of
// lines on its sides; new cells are blanks in its text attribute. -1 when
// the corners do not fit the screen.
int placeWindow(WindowHandle window, int top, int left, int bottom, int right) noexcept;

// The selected item of the active window (a menu's bar, the current field,
// the default button), a window-relative span of one row; each window keeps
// its own. The display shows it as it is in colour; a display without
// colours shows it in reverse. It shows while its window is the active one;
// clearSelection (on the active window) or the window's close ends it.
void markSelection(int row, int column, int columns) noexcept;
void clearSelection() noexcept;
// The model, as composed now (tests and diagnostics).
const Screen& kitScreen() noexcept;
// Hands the changed rows to the backend now.
void refreshScreen() noexcept;
// Draws a change that the bound kept pending, now; nothing when every
// change is on the display already (so it costs nothing to call before
// each piece of long work). Inside a RefreshHold it waits for the hold's
// end, which draws it when the bound allows.
void drawNow() noexcept;
// Whether the bound allows a refresh now: a program that shows progress
// while it works (a long copy's bytes and percent) formats its text only
// when it would be drawn, and draws it with an ordinary output call.
bool refreshDue() noexcept;

// Holds the bounded refresh for a scope: what is drawn inside reaches the
// backend as one change when the outermost hold ends, so no refresh shows a
// step in between (a window brought to the front for a moment, as the
// processor's main panel is for the progress line, would otherwise be what
// the user sees until the next refresh). A wait for a key, an effect step or
// a suspension still refreshes at once.
class RefreshHold {
public:
    RefreshHold() noexcept;
    ~RefreshHold();
    RefreshHold(const RefreshHold&) = delete;
    RefreshHold& operator=(const RefreshHold&) = delete;
};

// ---- Message texts -------------------------------------------------------

// Where numbered texts come from: the program plugs in its message base
// (the kit's own numbers are in ui/message_numbers.h). The source answers
// every number: where its base lacks one, or no base could be opened, it
// gives the base's substitute text. Before a source is plugged in, every
// text is empty.
using MessageSource = std::function<std::string(std::uint16_t number)>;
void setMessageSource(MessageSource source);
const std::string& messageBaseName() noexcept;
// The text of a message for display: at most 254 characters.
std::string messageText(std::uint16_t number);
// The same, whole and owned by the caller.
std::string wholeMessage(std::uint16_t number);

// ---- Windows -------------------------------------------------------------

// Opens a window at its corners, drawn at once on top of every other, and
// makes it active. Its inside is cleared to blanks in `textAttr`, the border
// drawn in `borderAttr`. `grow` shows the growing effect on a terminal (the
// close then shrinks it away). kNoWindow when the corners do not make a
// window that fits the screen (a bordered one needs 3 x 3 at least).
WindowHandle openWindow(int top, int left, int bottom, int right, Border border,
                        Attribute borderAttr, Attribute textAttr, bool grow = false) noexcept;
// The extended open: as openWindow, but the window's cells start as a copy of
// what the screen shows there now (the border, if any, is drawn over the
// copy). `bufferRows` x `bufferColumns` is the size of the buffer the
// program asks for; a buffer smaller than the window is taken as the window's
// size (0 x 0: the window's size).
WindowHandle openWindowCopy(int top, int left, int bottom, int right, Border border,
                            Attribute borderAttr, Attribute textAttr, int bufferRows = 0,
                            int bufferColumns = 0) noexcept;
// Brings a window to the front, draws it again and makes it active.
int activateWindow(WindowHandle window) noexcept;
// Closes a window: what lay under it comes back. The window that was active
// before (the topmost one left) becomes active.
int closeWindow(WindowHandle window) noexcept;
int closeWindow() noexcept;  // the active one
// Closes every window, the topmost first; the screen is then as it was
// before the first open.
void closeAllWindows() noexcept;
// Clears the inside to blanks in the text attribute; the cursor goes to 0, 0.
int clearWindow() noexcept;
int clearWindow(WindowHandle window) noexcept;
WindowHandle activeWindow() noexcept;
bool windowOpen(WindowHandle window) noexcept;
// The window's corners (screen positions) and the size of its inside.
Rect windowRect(WindowHandle window) noexcept;
int windowRows(WindowHandle window) noexcept;
int windowColumns(WindowHandle window) noexcept;

// A shadow on the active window: one row below and two columns to the right,
// offset by one row and two columns; the cells there keep their characters
// and take `attr`.
int setShadow(Attribute attr) noexcept;
int shadowOff() noexcept;
int setShadow(WindowHandle window, Attribute attr) noexcept;
int shadowOff(WindowHandle window) noexcept;
// Moves the active window so that its top-left corner is at `top`, `left`,
// one row (and one column) a step, drawing each step; instant where effects
// are off. -1 when the window would leave the screen.
int slideWindow(int top, int left) noexcept;

// ---- Output --------------------------------------------------------------

// Text at a window-relative position in `attr`; cut at the window's inside.
int printAt(int row, int column, Attribute attr, std::string_view text) noexcept;
int printAt(WindowHandle window, int row, int column, Attribute attr,
            std::string_view text) noexcept;
// Text centred on a row of the inside: starting column (inner width - length)
// / 2, clipped at both sides.
int printCentered(int row, Attribute attr, std::string_view text) noexcept;
int printCentered(WindowHandle window, int row, Attribute attr, std::string_view text) noexcept;
// Text at the active window's cursor in its text attribute. LF moves to the
// start of the next row, CR to the start of this one; text that reaches the
// right edge goes on in the next row; going below the last row scrolls the
// inside up one row. Every other byte is a glyph.
int writeText(std::string_view text) noexcept;
// The same with printf formatting. The format is always the program's own
// text: outside texts go through "%s" or writeText.
int printFormatted(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
// The active window's cursor (window-relative).
int setCursor(int row, int column) noexcept;
int cursorRow() noexcept;
int cursorColumn() noexcept;
// Text on the top or bottom border of the active window, starting `offset`
// columns right of the left corner; cut before the right corner. A window
// without a border takes it on its first or last row.
int borderText(BorderSide side, int offset, Attribute attr, std::string_view text) noexcept;
int borderText(WindowHandle window, BorderSide side, int offset, Attribute attr,
               std::string_view text) noexcept;
// A horizontal line in the active window from a window-relative position,
// `length` long, cut to the inside. When it spans the inside from column 0 to
// the last inner column of a bordered window, its ends join the border (a
// single line in a double border: ╟──╢; double in double: ╠══╣; single in
// single: ├──┤; double in single: ╞══╡).
int horizontalLine(int row, int column, int length, LineType type, Attribute attr) noexcept;
// Fills a window-relative box (corners included) of the active window with
// one character in one attribute; cut to the inside.
int fillBox(int top, int left, int bottom, int right, std::uint8_t ch, Attribute attr) noexcept;
// The same two on a window given by handle (a layout hook draws without
// changing the active window).
int horizontalLine(WindowHandle window, int row, int column, int length, LineType type,
                   Attribute attr) noexcept;
int fillBox(WindowHandle window, int top, int left, int bottom, int right, std::uint8_t ch,
            Attribute attr) noexcept;

// ---- The hardware cursor -------------------------------------------------

// The caret is hidden unless shown; shown, it stands at the active window's
// cursor.
void saveCursor() noexcept;     // remembers shown/hidden
void restoreCursor() noexcept;  // back to what saveCursor remembered
void hideCursor() noexcept;
void showCursor() noexcept;
// The caret's shape, where the terminal can change it: an underline (the
// terminal's usual caret; a form's insert mode) or a block (overtype).
enum class CaretShape : std::uint8_t { Underline, Block };
void setCaretShape(CaretShape shape) noexcept;

// ---- Keys ----------------------------------------------------------------

// The next key: a pushed key first, else waits for one (the screen is
// refreshed first). Headless, suspended or not started, with nothing pushed,
// returns key::kEsc at once.
// The help key (setHelpKey) never comes back from here: it runs the help.
KeyCode readKey() noexcept;
// A key without waiting: key::kNone when none is there.
KeyCode pollKey() noexcept;
// Makes `code` the next key readKey returns (pushed keys come back last
// pushed, first read).
void pushKey(KeyCode code) noexcept;
// Throws away every waiting key and every pushed one.
void flushKeys() noexcept;
// Where the last mouse event happened (screen positions).
int mouseRow() noexcept;
int mouseColumn() noexcept;
// A key that readKey hands to `onHelp` instead of returning it (F1 for the
// editor); kNone removes it. The routine is not re-entered while it runs,
// so help can read keys itself.
void setHelpKey(KeyCode code, std::function<void()> onHelp);

void bell() noexcept;

// ---- Boxes ---------------------------------------------------------------

// The error box: one text, centred on the screen, until a key is pressed.
// Headless it prints the text on standard error and returns at once.
void errorBox(std::string_view text) noexcept;

// The detailed critical-error box: shows the error and waits for A, R, I or F
// (either case); a choice the error does not allow, or any other key, sounds
// the bell. Headless (or with the kit not started) it answers Fail without a
// box. The screen under it comes back. It does not end the program.
dos::CriticalAction criticalErrorBox(const dos::CriticalError& error) noexcept;
// Installs a handler on top of the kit's stack of critical-error handlers
// (nullptr: the detailed box). When the box's user picks Abort, the kit shuts
// itself down and the DOS layer ends the program with dos::kAbortExitCode.
void pushCriticalHandler(dos::CriticalHandler handler = nullptr) noexcept;
// Removes the top handler; the one below (or what was installed before the
// kit's first push) is in force again.
void popCriticalHandler() noexcept;

// ---- Child programs ------------------------------------------------------

// Before a child program runs: what the model shows is drawn (the program's
// own screen stays up for the child's time; the child never gets the
// terminal), the kit's critical-error handler is taken out (the one from
// before the kit is put back), key reading stops.
void suspendKit() noexcept;
// After it: the display, the handler and key reading come back, and the
// whole model is drawn again.
void resumeKit() noexcept;
bool kitSuspended() noexcept;

// ---- Dates ---------------------------------------------------------------

enum class DateStyle : std::uint8_t {
    Numeric,  // "12-22-26": month, day, two-digit year with `separator`
    Long,     // "December 22, 2026", the month from msg::kMonthNames
};
std::string dateText(DateStyle style = DateStyle::Numeric, char separator = '-');
std::string dateText(const dos::Date& date, DateStyle style = DateStyle::Numeric,
                     char separator = '-');

}  // namespace ui
