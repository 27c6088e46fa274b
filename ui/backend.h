#pragma once
// What shows the screen model (the display) and delivers keys (the input):
// the terminal, nothing at all (headless), or a test double. The kit owns
// exactly one backend while it is started; every window operation works on
// the model, and the kit hands the changed rows to the display when it
// refreshes (at a bounded rate, and always before it waits for a key).

#include <memory>
#include <string>

#include "ui/keys.h"
#include "ui/screen.h"

namespace ui {

struct ScreenSize {
    int rows = 25;
    int columns = 80;
};

// What a program asks of the input side; the terminal is asked for nothing
// else (no mouse reporting in a program that takes no mouse input).
struct InputRequests {
    bool mouse = false;         // mouse events are reported as key codes
    bool interruptKey = false;  // Ctrl-C is a key (0x2E03), not the interrupt signal
};

// The display: shows the screen model.
class Display {
public:
    virtual ~Display() = default;

    // False for a display that nobody can see or answer (headless): the
    // error box then prints to standard error and the critical-error box
    // answers Fail without waiting.
    virtual bool interactive() const = 0;
    // Whether the growing effect and the slide are shown step by step.
    virtual bool effects() const { return false; }
    // The size the display shows. The kit's model is this size, but never
    // smaller than 24 rows by 80 columns (a smaller display shows the model
    // cut off).
    virtual ScreenSize size() const = 0;
    // The screen that the user had before the kit started, when the display
    // can know it (the test backend's start screen); false otherwise, and
    // the kit starts from a blank screen in attribute 0x07.
    virtual bool startScreen(Screen& /*screen*/) const { return false; }

    // Shows `count` cells of the model at a row; cells past the display's
    // own size are clipped.
    virtual void writeCells(int row, int column, const Cell* cells, int count) = 0;
    // The selected item (a menu's bar, the current field, the default
    // button), screen positions; empty for none. A display without colours
    // shows it in reverse; the kit writes the rows it touches again after
    // a change.
    virtual void setSelection(const Rect& /*area*/) {}
    // The caret (hardware cursor): where and whether it shows.
    virtual void setCaret(int row, int column, bool visible) = 0;
    // Its shape: a block, or the terminal's usual one (an underline).
    virtual void setCaretShape(bool /*block*/) {}
    // Makes what was written visible.
    virtual void flush() = 0;

    virtual void bell() = 0;
    // Waits a little for an effect step; no-op where effects are off.
    virtual void pause(int /*milliseconds*/) {}
};

// The input: keys, the mouse, the display's size changes, and lending the
// terminal to a child program.
class Input {
public:
    virtual ~Input() = default;

    // What the program takes (before start()).
    virtual void request(const InputRequests& /*requests*/) {}
    // One key or mouse event: returns the code, or key::kNone when none came
    // within `timeoutMs` (-1 waits without limit; 0 only looks). An input
    // that can never deliver keys answers a wait without limit with
    // key::kEsc, so that no caller waits for ever.
    virtual KeyCode readKey(int timeoutMs) = 0;
    // Where the last mouse event happened, in screen positions.
    virtual void mousePosition(int& row, int& column) const { row = column = 0; }
    // True once after the display changed size: the kit then lays the
    // screen out again at size().
    virtual bool resized() { return false; }

    // Around a child program, which never gets the terminal: what the
    // backend needs to do before and after it (a terminal stays as it is).
    virtual void suspend() = 0;
    virtual void resume() = 0;
};

// A display and its input, taken over and given back together.
class Backend : public Display, public Input {
public:
    // Takes over the display (the terminal: curses mode on the alternate
    // screen). 0 on success, else the backend cannot be used and `error`
    // says why.
    virtual int start(std::string& error) = 0;
    // Gives the display back to what it was before start().
    virtual void end() = 0;
};

// The backend the kit chooses by itself: headless when standard input or
// standard output is not a terminal, or TERM is unset or "dumb"; else the
// terminal one.
std::unique_ptr<Backend> makeDefaultBackend();
std::unique_ptr<Backend> makeTerminalBackend();
std::unique_ptr<Backend> makeHeadlessBackend();
// True when there is a terminal to draw on (the rule above).
bool terminalAvailable();

}  // namespace ui
