#pragma once
// What shows the screen model and delivers keys: the terminal, nothing at all
// (headless), or a test double. The kit owns exactly one backend while it is
// started; every window operation works on the model, and the kit hands the
// changed rows to the backend when it refreshes (at a bounded rate, and
// always before it waits for a key).

#include <memory>
#include <string>

#include "ui/keys.h"
#include "ui/screen.h"

namespace ui {

struct ScreenSize {
    int rows = 25;
    int columns = 80;
};

class Backend {
public:
    virtual ~Backend() = default;

    // False for a backend that nobody can see or answer (headless): the
    // error box then prints to standard error and the critical-error box
    // answers Fail without waiting.
    virtual bool interactive() const = 0;
    // Whether the growing effect and the slide are shown step by step.
    virtual bool effects() const { return false; }

    // The size the backend shows; the kit's model is at least 80 x 25.
    virtual ScreenSize size() const = 0;
    // The screen that the user had before the kit started, when the backend
    // can know it (the test backend's start screen); false otherwise, and
    // the kit starts from a blank screen in attribute 0x07.
    virtual bool startScreen(Screen& /*screen*/) const { return false; }

    // Takes over the display (the terminal: curses mode on the alternate
    // screen). 0 on success, else the backend cannot be used and `error`
    // says why.
    virtual int start(std::string& error) = 0;
    // Gives the display back to what it was before start().
    virtual void end() = 0;

    // Shows `count` cells of the model at a row; cells past the backend's
    // own size are clipped.
    virtual void writeCells(int row, int column, const Cell* cells, int count) = 0;
    // The caret (hardware cursor): where and whether it shows.
    virtual void setCaret(int row, int column, bool visible) = 0;
    // Makes what was written visible.
    virtual void flush() = 0;

    // One key or mouse event: returns the code, or key::kNone when none came
    // within `timeoutMs` (-1 waits without limit; 0 only looks). A backend
    // that can never deliver keys answers a wait without limit with
    // key::kEsc, so that no caller waits for ever.
    virtual KeyCode readKey(int timeoutMs) = 0;
    // Where the last mouse event happened, in screen positions.
    virtual void mousePosition(int& row, int& column) const { row = column = 0; }
    // True once after the display changed size: the kit then draws the
    // whole model again.
    virtual bool resized() { return false; }

    // Around a child program, which never gets the display: what the
    // backend needs to do before and after it (a terminal stays as it is).
    virtual void suspend() = 0;
    virtual void resume() = 0;

    virtual void bell() = 0;
    // Waits a little for an effect step; no-op where effects are off.
    virtual void pause(int /*milliseconds*/) {}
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
