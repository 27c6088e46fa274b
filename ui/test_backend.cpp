/*
 * Plays a scripted queue of input events and keeps the written cells in memory. The queue methods
 * append to keys_ and readKey takes events from the front, so size changes and mouse positions
 * take effect when they are read, not when they are queued. Output goes straight into shown_, and
 * flush only counts and, with effects on, stores a copy. Queueing anything clears scriptEnded_,
 * which makes a backend whose script had run out interactive again.
 */
#include "ui/test_backend.h"

namespace ui {

TestBackend::TestBackend(int rows, int columns)
    : size_{rows, columns}, shown_(rows, columns, Cell{' ', 0x07}) {}

void TestBackend::setStartScreen(const Screen& screen) {
    start_ = screen;
    haveStart_ = true;
}

void TestBackend::queueKeys(std::initializer_list<KeyCode> keys) {
    for (const KeyCode k : keys) queueKey(k);
}

void TestBackend::queueKey(KeyCode key) {
    keys_.push_back(Event{key, mouseRow_, mouseColumn_});
    scriptEnded_ = false;
}

void TestBackend::queueText(std::string_view text) {
    for (const char c : text) queueKey(keyForChar(static_cast<std::uint8_t>(c)));
}

void TestBackend::queueResize(int rows, int columns) {
    // With the last field true, readKey takes the two numbers as the new size and ignores the key.
    keys_.push_back(Event{key::kNone, rows, columns, true});
    scriptEnded_ = false;
}

void TestBackend::queueMouse(KeyCode event, int row, int column) {
    keys_.push_back(Event{event, row, column});
    scriptEnded_ = false;
}

void TestBackend::resize(int rows, int columns) {
    size_ = ScreenSize{rows, columns};
    Screen bigger(rows, columns, Cell{' ', 0x07});
    // The old contents are not carried over: the display is blank until the kit writes it again.
    shown_ = bigger;
    pendingResize_ = true;
}

bool TestBackend::startScreen(Screen& screen) const {
    if (!haveStart_) return false;
    screen = start_;
    return true;
}

int TestBackend::start(std::string& /*error*/) {
    started_ = true;
    if (haveStart_) {
        for (int r = 0; r < shown_.rows(); ++r)
            for (int c = 0; c < shown_.columns(); ++c) shown_.set(r, c, start_.at(r, c));
    }
    return 0;
}

void TestBackend::end() {
    started_ = false;
    // The caret is left visible, as a terminal is after a program ends; shown_ and the counters
    // stay for the test to examine.
    caretVisible_ = true;
}

void TestBackend::writeCells(int row, int column, const Cell* cells, int count) {
    for (int i = 0; i < count; ++i) shown_.set(row, column + i, cells[i]);
}

void TestBackend::setCaret(int row, int column, bool visible) {
    caretRow_ = row;
    caretColumn_ = column;
    caretVisible_ = visible;
}

void TestBackend::flush() {
    ++flushes_;
    if (effects_) frames_.push_back(shown_);
}

KeyCode TestBackend::readKey(int timeoutMs) {
    if (keys_.empty()) {
        // Only a wait without limit (negative timeout) ends the script. With an empty queue,
        // readKey(0) returns kNone and leaves the backend interactive, while readKey(-1) returns
        // Esc and ends it. Neither really waits.
        if (timeoutMs >= 0) return key::kNone;
        scriptEnded_ = true;
        return key::kEsc;
    }
    const Event e = keys_.front();
    keys_.pop_front();
    if (e.resize) {
        resize(e.row, e.column);
        return key::kNone;
    }
    // The position moves only now, so mousePosition matches the mouse event last read, even when
    // later ones are already queued.
    if (isMouseEvent(e.key)) {
        mouseRow_ = e.row;
        mouseColumn_ = e.column;
    }
    return e.key;
}

void TestBackend::mousePosition(int& row, int& column) const {
    row = mouseRow_;
    column = mouseColumn_;
}

bool TestBackend::resized() {
    // Reading clears the flag, so one resize is reported once; two resizes before a call count as
    // one.
    const bool was = pendingResize_;
    pendingResize_ = false;
    return was;
}

void TestBackend::suspend() {
    suspended_ = true;
    ++suspendCount_;
}

void TestBackend::resume() { suspended_ = false; }

// Returns at once, so effects take no real time in a test.
void TestBackend::pause(int /*milliseconds*/) {}

}  // namespace ui
