// The terminal's escape-sequence decoder on any bytes arriving at any pace:
// each input is a run of (gap, byte) pairs, the gap in milliseconds before
// the byte arrives. Every call must end within its wait on the fuzzer's
// clock, read a bounded number of bytes, and hand back only a byte it read.
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "ui/internal/escape_sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point now{};
    Clock::time_point arrival = now;
    std::size_t at = 0;
    bool scheduled = false;
    int last = -1;
    int reads = 0;
    const auto read = [&](int waitMs) -> int {
        if (waitMs < 0 || waitMs > ui::internal::kEscapeWait.count()) std::abort();
        ++reads;
        if (!scheduled && at + 1 < size) {
            arrival = now + std::chrono::milliseconds(data[at] % 64);
            scheduled = true;
        }
        if (scheduled && arrival <= now + std::chrono::milliseconds(waitMs)) {
            now = std::max(now, arrival);
            scheduled = false;
            last = data[at + 1];
            at += 2;
            return last;
        }
        now += std::chrono::milliseconds(waitMs);
        return -1;
    };
    while (at + 1 < size) {
        const Clock::time_point started = now;
        reads = 0;
        last = -1;
        const ui::internal::EscapeResult r = ui::internal::readEscape(read, [&] { return now; });
        if (now - started > ui::internal::kEscapeWait) std::abort();
        if (reads > 300) std::abort();
        if (r.unread >= 0 && r.unread != last) std::abort();
        if (reads == 0) std::abort();
    }
    return 0;
}
