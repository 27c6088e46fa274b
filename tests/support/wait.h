#pragma once
// Waits of the tests, each with a time limit: a program that hangs fails its
// test with a message instead of holding the run until the runner's timeout.

#include <chrono>
#include <filesystem>
#include <thread>

namespace korveld::test {

// Long enough for the slowest real run on a loaded two-core machine.
inline constexpr std::chrono::seconds kWaitLimit{60};

class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds limit = kWaitLimit)
        : end_(std::chrono::steady_clock::now() + limit) {}
    bool passed() const { return std::chrono::steady_clock::now() >= end_; }

private:
    std::chrono::steady_clock::time_point end_;
};

// Waits for a file to appear: true when it did within the limit.
inline bool waitForFile(const std::filesystem::path& file, std::chrono::milliseconds limit = kWaitLimit) {
    const Deadline deadline(limit);
    while (!std::filesystem::exists(file)) {
        if (deadline.passed()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace korveld::test
