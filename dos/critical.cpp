/*
 * Keeps one process-wide handler and puts each critical error to it, turning an answer the error
 * does not permit into Fail before acting on it.
 */
#include "dos/critical.h"

#include <cstdlib>

namespace dos {
namespace {
CriticalHandler installed = nullptr;

bool allowed(CriticalAction action, unsigned choices) {
    switch (action) {
        case CriticalAction::Abort: return true;
        case CriticalAction::Retry: return choices & kAllowRetry;
        case CriticalAction::Ignore: return choices & kAllowIgnore;
        case CriticalAction::Fail: return choices & kAllowFail;
    }
    return false;
}
}  // namespace

CriticalHandler setCriticalErrorHandler(CriticalHandler handler) {
    const CriticalHandler previous = installed;
    installed = handler;
    return previous;
}

CriticalHandler criticalErrorHandler() { return installed; }

CriticalAction raiseCriticalError(const CriticalError& error) {
    if (installed == nullptr) return CriticalAction::Fail;
    CriticalAction action = installed(error);
    // Fail is the fallback even where kAllowFail is not set: with `allowed` 0x10, an Ignore tests
    // 0x20, gets 0 and comes back as Fail.
    if (!allowed(action, error.allowed)) action = CriticalAction::Fail;
    if (action == CriticalAction::Abort) std::exit(kAbortExitCode);
    return action;
}

}  // namespace dos
