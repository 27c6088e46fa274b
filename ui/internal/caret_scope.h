#pragma once
// The caret's state for the time a menu, form, box or help window runs, put
// back afterwards. The kit's saveCursor has a single slot that belongs to
// the program (ticconf saves the user's caret in it at start-up), and these
// parts nest (help opens inside a form), so each keeps its own copy.

#include "ui/internal/kit_state.h"
#include "ui/kit.h"

namespace ui::internal {

class CaretScope {
public:
    explicit CaretScope(bool shown) noexcept : saved_(kit().caretShown) {
        if (shown) showCursor();
        else hideCursor();
    }
    ~CaretScope() {
        if (saved_) showCursor();
        else hideCursor();
    }
    CaretScope(const CaretScope&) = delete;
    CaretScope& operator=(const CaretScope&) = delete;

private:
    bool saved_;
};

}  // namespace ui::internal
