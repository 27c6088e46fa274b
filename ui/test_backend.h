#pragma once
// A backend for tests: keys from a script, the screen kept as cells.
//
// Give it to kitStart; keep a pointer to it for the test. It shows exactly
// what the kit hands it (the cells a terminal would show), counts the bells,
// and records suspend and resume. When the script runs out, readKey returns
// Esc, and from then on the backend is not interactive (nobody is left to
// answer), so that no test can hang.

#include <deque>
#include <initializer_list>
#include <vector>

#include "ui/backend.h"

namespace ui {

class TestBackend : public Backend {
public:
    explicit TestBackend(int rows = 25, int columns = 80);

    // The screen the "user" had before the kit started (default: blanks in
    // 0x07). Set before kitStart.
    void setStartScreen(const Screen& screen);
    void queueKeys(std::initializer_list<KeyCode> keys);
    void queueKey(KeyCode key);
    // Queues the key codes of typed text (keyForChar).
    void queueText(std::string_view text);
    // A mouse event at a screen position.
    void queueMouse(KeyCode event, int row, int column);
    // Makes the next resized() report true, with a new size.
    void resize(int rows, int columns);
    // The same, in turn with the keys: the size changes when the kit reads
    // this far (readKey then reports no key, as a terminal does).
    void queueResize(int rows, int columns);
    // Whether effects run (a test of the slide's steps); off by default.
    void setEffects(bool on) { effects_ = on; }
    void setInteractive(bool on) { interactive_ = on; }

    // What the backend shows.
    const Screen& shown() const { return shown_; }
    int caretRow() const { return caretRow_; }
    int caretColumn() const { return caretColumn_; }
    bool caretVisible() const { return caretVisible_; }
    bool caretBlock() const { return caretBlock_; }
    int bells() const { return bells_; }
    // The selected item the kit last reported (screen positions).
    const Rect& selection() const { return selection_; }
    // What the kit asked of the input (mouse, Ctrl-C as a key).
    const InputRequests& requests() const { return requests_; }
    int flushes() const { return flushes_; }
    int keysLeft() const { return static_cast<int>(keys_.size()); }
    bool started() const { return started_; }
    bool suspended() const { return suspended_; }
    int suspendCount() const { return suspendCount_; }
    // Each screen the backend showed at a flush during effects, when
    // effects are on (to see a slide step by step).
    const std::vector<Screen>& frames() const { return frames_; }

    bool interactive() const override { return interactive_ && !scriptEnded_; }
    bool effects() const override { return effects_; }
    ScreenSize size() const override { return size_; }
    bool startScreen(Screen& screen) const override;
    int start(std::string& error) override;
    void end() override;
    void writeCells(int row, int column, const Cell* cells, int count) override;
    void setSelection(const Rect& area) override { selection_ = area; }
    void request(const InputRequests& requests) override { requests_ = requests; }
    void setCaret(int row, int column, bool visible) override;
    void setCaretShape(bool block) override { caretBlock_ = block; }
    void flush() override;
    KeyCode readKey(int timeoutMs) override;
    void mousePosition(int& row, int& column) const override;
    bool resized() override;
    void suspend() override;
    void resume() override;
    void bell() override { ++bells_; }
    void pause(int milliseconds) override;

private:
    struct Event {
        KeyCode key;
        int row;
        int column;
        bool resize = false;  // row and column are then the new size
    };
    ScreenSize size_;
    Screen start_;
    bool haveStart_ = false;
    Screen shown_;
    std::deque<Event> keys_;
    bool scriptEnded_ = false;  // a wait found the script empty
    int mouseRow_ = 0;
    int mouseColumn_ = 0;
    int caretRow_ = 0;
    int caretColumn_ = 0;
    bool caretVisible_ = false;
    bool caretBlock_ = false;
    int bells_ = 0;
    int flushes_ = 0;
    bool started_ = false;
    bool suspended_ = false;
    int suspendCount_ = 0;
    bool pendingResize_ = false;
    bool effects_ = false;
    bool interactive_ = true;
    std::vector<Screen> frames_;
    Rect selection_;
    InputRequests requests_;
};

}  // namespace ui
