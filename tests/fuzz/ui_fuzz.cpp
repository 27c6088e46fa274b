// Reads the input as a program of kit operations with their arguments and
// runs it on the test backend. Arguments reach past every edge of the
// screen and the windows on purpose.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "ui/kit.h"
#include "ui/test_backend.h"

namespace {

// Turns the fuzz bytes into arguments, front to back, without owning them. Running out is no
// error: byte() then gives 0, so an operation cut short still runs, with number() giving -8 and
// text() an empty string.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // A position or size from -8 to 119: past the edges of an 80 x 50 screen.
    int number() { return static_cast<int>(byte() % 128) - 8; }
    // One byte gives the length, 0 to 99, and the text ends early if the input does. The bytes go
    // in unfiltered, so the kit also gets NULs, line ends and other control characters.
    std::string text() {
        const std::size_t length = byte() % 100;
        std::string s;
        for (std::size_t i = 0; i < length && !done(); ++i) s.push_back(static_cast<char>(byte()));
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Dots with one letter per row on a diagonal, so that a screen put back a row or column off
// differs from this one. Row 30 has 'E' at column 30 (30 % 26 is 4); row 4 has the same letter,
// but at column 4.
ui::Screen startScreen(int rows) {
    ui::Screen s(rows, 80, ui::Cell{'.', 0x07});
    for (int r = 0; r < rows; ++r) s.set(r, r % 80, ui::Cell{static_cast<std::uint8_t>('A' + r % 26), 0x1F});
    return s;
}

}  // namespace

// The first byte picks 50 or 25 rows and the second switches effects; the rest is operations. A
// broken end state aborts, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const int rows = (in.byte() & 1) ? 50 : 25;
    auto backend = std::make_unique<ui::TestBackend>(rows, 80);
    // Taken before the move into kitStart, which leaves backend null; case 16 resizes the display
    // through it.
    ui::TestBackend* shown = backend.get();
    backend->setStartScreen(startScreen(rows));
    backend->setEffects(in.byte() & 1);
    if (ui::kitStart("FUZZ.HLP", std::move(backend)) != 0) std::abort();
    // Slots start at -1, so operations also arrive with a handle that no open returned. Closing
    // leaves the old value in its slot, and opening overwrites a slot without closing its window
    // first.
    ui::WindowHandle handles[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int ops = 0;
    // At most 199 operations run, which bounds the time one long input can take.
    while (!in.done() && ++ops < 200) {
        const std::uint8_t op = in.byte();
        // One byte picks both slot and operation: 71 gives slot 2 (71 >> 5) and case 5 (71 % 22),
        // setShadow. As h is a reference, cases 0 and 1 store the new handle in the slot.
        ui::WindowHandle& h = handles[op >> 5];
        switch (op % 22) {
            case 0: {
                const int top = in.number(), left = in.number();
                // The size is added to the corner and may be negative: top 5 with a number of -8
                // asks for bottom -3, above the top.
                h = ui::openWindow(top, left, top + in.number(), left + in.number(),
                                   static_cast<ui::Border>(in.byte() % 3), in.byte(), in.byte(), in.byte() & 1);
                break;
            }
            case 1: {
                const int top = in.number(), left = in.number();
                h = ui::openWindowCopy(top, left, top + in.number(), left + in.number(),
                                       static_cast<ui::Border>(in.byte() % 3), in.byte(), in.byte(), in.number(),
                                       in.number());
                break;
            }
            case 2: ui::activateWindow(h); break;
            case 3: ui::closeWindow(h); break;
            case 4: ui::clearWindow(h); break;
            case 5: ui::setShadow(h, in.byte()); break;
            case 6: ui::shadowOff(h); break;
            case 7: ui::slideWindow(in.number(), in.number()); break;
            case 8: {
                const int row = in.number(), column = in.number();
                ui::printAt(h, row, column, in.byte(), in.text());
                break;
            }
            case 9: {
                const int row = in.number();
                ui::printCentered(row, in.byte(), in.text());
                break;
            }
            case 10: ui::writeText(in.text()); break;
            // The input is only an argument, never the format. c_str() ends it at its first NUL,
            // unlike the other text calls.
            case 11: ui::printFormatted("%s|%d", in.text().c_str(), in.number()); break;
            case 12: {
                const int row = in.number(), column = in.number();
                ui::setCursor(row, column);
                break;
            }
            case 13: {
                const auto side = (in.byte() & 1) ? ui::BorderSide::Top : ui::BorderSide::Bottom;
                const int offset = in.number();
                ui::borderText(h, side, offset, in.byte(), in.text());
                break;
            }
            case 14: {
                // Four times the usual range, -32 to 476, so lines can be far longer than the
                // screen is wide.
                const int row = in.number(), column = in.number(), length = in.number() * 4;
                ui::horizontalLine(row, column, length, (in.byte() & 1) ? ui::LineType::Double : ui::LineType::Single,
                                   in.byte());
                break;
            }
            case 15: {
                const int top = in.number(), left = in.number(), bottom = in.number(), right = in.number();
                ui::fillBox(top, left, bottom, right, in.byte(), in.byte());
                break;
            }
            case 16: shown->resize(1 + in.byte() % 60, 1 + in.byte() % 140); break;
            case 17: ui::suspendKit(); ui::resumeKit(); break;
            case 18: ui::closeAllWindows(); break;
            case 19: ui::refreshScreen(); break;
            case 20: {
                const int top = in.number(), left = in.number();
                ui::placeWindow(h, top, left, top + in.number(), left + in.number());
                break;
            }
            case 21: {
                const int row = in.number(), column = in.number();
                ui::markSelection(row, column, in.number());
                break;
            }
        }
    }
    // Windows may still be open here, also ones whose slot was overwritten, and the comparison
    // below holds only without them.
    ui::closeAllWindows();
    // The model follows the display's size (80 x 24 at least); with every
    // window closed it is the start screen, cut or laid on blanks.
    const ui::Screen& now = ui::kitScreen();
    if (now.rows() < ui::kLeastRows || now.columns() < ui::kLeastColumns) std::abort();
    // Built with the rows chosen at the start, not the size after resizes; cells outside it must
    // be blanks in 0x07.
    const ui::Screen start = startScreen(rows);
    for (int r = 0; r < now.rows(); ++r)
        for (int c = 0; c < now.columns(); ++c)
            if (!(now.at(r, c) == (start.inside(r, c) ? start.at(r, c) : ui::Cell{' ', 0x07}))) std::abort();
    // The fuzzer calls this function again in the same process, so the kit must be ended before
    // the next kitStart.
    ui::kitEnd();
    return 0;
}
