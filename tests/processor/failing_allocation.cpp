// The test binary's operator new, which fails once when armed.

#include "failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Atomic, because operator new may be called from any thread.
std::atomic<bool> armed{false};
std::atomic<bool> failed{false};

}  // namespace

namespace korveld::test {

void failNextAllocation() noexcept {
    // Cleared before arming, so that a failure on another thread is not wiped out.
    failed = false;
    armed = true;
}

bool allocationFailedAsArmed() noexcept { return failed; }

}  // namespace korveld::test

void* operator new(std::size_t size) {
    // The exchange disarms at once: exactly one allocation fails, and those made by the handler
    // succeed.
    if (armed.exchange(false)) {
        failed = true;
        if (const std::new_handler handler = std::get_new_handler()) handler();
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like a failure.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
