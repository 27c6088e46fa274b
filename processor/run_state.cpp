/*
 * Builds the run's one shared record on first use and resets it, whole or per TIC file.
 */
#include "processor/run_state.h"

#include <cstring>

namespace processor {

RunState& runState() {
    static RunState state;
    return state;
}

// Assigns in place, so references already taken from runState() stay valid.
void resetRunState() {
    runState() = RunState{};
}

void clearDescription() {
    RunState& state = runState();
    std::memset(state.description, 0, sizeof state.description);
    state.descriptionFull = false;
}

void resetTicState() {
    RunState& state = runState();
    state.tic = TicFlags{};
    state.signatureByte = 0;
    state.stated = StatedIntegrity{};
    clearDescription();
}

}  // namespace processor
