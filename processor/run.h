#pragma once
// The processor run: start-up, the walk over the TIC files, shutdown.
//
// Start-up reads KORVELD.CFG (without it: "Cannot open (KORVELD.CFG)" on
// standard output, exit code 0), trims the archiver commands, takes COMSPEC,
// starts the kit with the processor screen, reads the options, counts the
// *.TIC files and, when there is one, opens the new-files list ("Unable to
// open (path)" in the error box and exit code 1 when it cannot be opened).
// Each TIC file is then read, its file placed or given the missing-file
// treatment, and the progress line updated.

#include <functional>
#include <memory>

#include "dos/dos.h"
#include "ui/backend.h"

namespace processor {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitListUnopened = 1;

struct RunHooks {
    // Called after each TIC file, once its progress line is shown (tests
    // look at the screen there).
    std::function<void()> afterEachTic;
    // Called at shutdown once every window is closed, before the kit ends.
    std::function<void()> afterWindowsClosed;
    // The date source of the new-files list (nullptr: the system clock).
    dos::Date (*today)() = nullptr;
};

// Runs ticproc in the current directory; returns the exit code. `backend`
// nullptr lets the kit choose (terminal, or headless without one).
int runProcessor(int argc, const char* const* argv, std::unique_ptr<ui::Backend> backend = nullptr,
                 const RunHooks& hooks = {}) noexcept;

}  // namespace processor
