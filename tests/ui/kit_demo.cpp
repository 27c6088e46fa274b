// A small program of the kit for the real-terminal test: draws a desktop
// with a double-bordered panel, colours and bytes from outside, then waits.
//   q        ends (closing all windows gives the terminal back)
//   s        runs a child program between suspend and resume
//   x        ends with exit code 1 without ending the kit first
// With KIT_DEMO_PID set, it writes its process id to that file once drawn.
// A resize keeps the status line on the last row.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/child.h"
#include "ui/kit.h"

namespace {

// A child that writes to its output, its errors and the terminal itself,
// and waits a little: none of it may show, and the kit's screen stays.
void runChild() {
    ui::suspendKit();
    dos::runChild("/bin/sh", {"sh", "-c",
                              "echo CHILD OUTPUT; echo CHILD ERROR >&2; echo CHILD TTY > /dev/tty; sleep 1"});
    ui::resumeKit();
    static int runs = 0;
    char text[40];
    std::snprintf(text, sizeof text, "child ran %d", ++runs);
    ui::printAt(5, 1, 0x1B, text);
}

}  // namespace

int main() {
    std::string error;
    if (ui::kitStart("KORVELD.HLP", nullptr, &error) != 0) {
        std::fprintf(stderr, "kit_demo: %s\n", error.c_str());
        return 2;
    }
    const int last = ui::screenRows() - 1;
    ui::hideCursor();
    const auto desktop = ui::openWindow(0, 0, last, ui::screenColumns() - 1, ui::Border::None, 0x00, 0x33);
    ui::fillBox(0, 0, last - 1, 79, 176, 0x30);
    const auto status = ui::openWindow(last, 0, last, 79, ui::Border::None, 0x11, 0x11);
    const auto panel = ui::openWindow(6, 8, 21, 71, ui::Border::Double, 0x13, 0x13, true);
    ui::setShadow(0x08);
    ui::horizontalLine(9, 0, 64, ui::LineType::Double, 0x13);
    ui::printAt(0, 1, 0x1E, "Yellow on blue");
    ui::printAt(1, 1, 0x4F, "Bright white on red");
    // Bytes from outside: an escape sequence that would clear the terminal,
    // a bell, and high bytes.
    ui::printAt(3, 1, 0x13, std::string("outside: \x1B[2J\x07\x9B" "31m \x82\xE1 end", 25));
    ui::printAt(9, 5, 0x1F, " progress ");
    ui::borderText(ui::BorderSide::Bottom, 2, 0x1B, " q quits ");
    ui::printCentered(status, 0, 0x1B, "KIT DEMO READY");
    ui::setLayoutHook([desktop, status] {
        const int l = ui::screenRows() - 1;
        ui::placeWindow(desktop, 0, 0, l, ui::screenColumns() - 1);
        ui::fillBox(desktop, 0, 0, l - 1, 79, 176, 0x30);
        ui::placeWindow(status, l, 0, l, 79);
    });
    ui::activateWindow(panel);
    ui::printAt(7, 1, 0x1F, "SELECTED ITEM");
    ui::markSelection(7, 1, 13);
    if (const char* pidFile = std::getenv("KIT_DEMO_PID")) {
        if (FILE* f = std::fopen(pidFile, "w")) {
            std::fprintf(f, "%d\n", static_cast<int>(getpid()));
            std::fclose(f);
        }
    }
    for (;;) {
        const ui::KeyCode code = ui::readKey();
        const std::uint8_t ch = ui::keyChar(code);
        if (ch == 'q' || code == ui::key::kEsc) break;
        if (ch == 's') runChild();
        if (ch == 'x') std::exit(1);
        if (ch != 's') {
            char text[40];
            std::snprintf(text, sizeof text, "key %04X", code);
            ui::printAt(5, 1, 0x1B, text);
        }
    }
    ui::closeAllWindows();
    ui::kitEnd();
    return 0;
}
