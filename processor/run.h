#pragma once
// The processor run: start-up, the walk over the TIC files, shutdown.
//
// Start-up answers --help and --version (and does nothing else then), reads
// KORVELD.CFG (without it: "Cannot open (KORVELD.CFG): why" on standard
// output, exit code 2), trims the archiver commands, takes COMSPEC, starts
// the kit with the processor screen, reads the options, finishes the
// journal of a run that died, counts the *.TIC files and, when there is
// one, opens the new-files list ("Unable to open (path): host path: why" in
// the error box and exit code 1 when it cannot be opened).
// Each TIC file is then read, its file placed or given the missing-file
// treatment, and the progress line updated.
//
// The run's state is one processor::Run (run_state.h).

#include <functional>
#include <memory>

#include "processor/run_state.h"
#include "ui/backend.h"

namespace processor {

// The exit codes, as a scheduler (cron, systemd) reads them; ticproc(1)
// and --help give the same table.
//
// Every TIC file had its normal outcome: placed, a duplicate, its file
// missing (or its FILE value refused), a bad CRC, a rejected area. These
// are outcomes of the files, not failures of the run; also a run that found
// no TIC file.
inline constexpr int kExitNormal = 0;
// The list cannot be opened or written, or names a TIC file, or an
// interrupted run's entries cannot be written yet.
inline constexpr int kExitListUnopened = 1;
inline constexpr int kExitNoConfiguration = 2;  // KORVELD.CFG cannot be opened
// (3 is the critical-error box's Abort.)
inline constexpr int kExitOutOfMemory = 4;
// Files were left waiting because of the host: a directory missing, not
// writable or not searchable (a drive that KORVELD_DRIVES does not map, or
// maps to a directory that is not there), a full disk, an I/O error, a
// commit to disk the host refused. Run::tellHostProblem is the one point
// where every such failure is told and marked for this code.
inline constexpr int kExitHostFailure = 5;
// Another run held the TIC directory for the whole wait; this one left
// everything to it.
inline constexpr int kExitAnotherRunAtWork = 6;
// korveld.toml is broken (the run touched nothing), or --check found what
// stands in the way of a run.
inline constexpr int kExitBadSettings = 7;

struct RunHooks {
    // Called after each TIC file, once its progress line is shown (tests
    // look at the screen there).
    std::function<void()> afterEachTic;
    // Called at shutdown once every window is closed, before the kit ends.
    std::function<void()> afterWindowsClosed;
};

// Runs ticproc in the current directory; returns the exit code. `backend`
// nullptr lets the kit choose (terminal, or headless without one).
int runProcessor(int argc, const char* const* argv, std::unique_ptr<ui::Backend> backend = nullptr,
                 const RunHooks& hooks = {}, const RunVariant& variant = {}) noexcept;

}  // namespace processor
