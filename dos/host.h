#pragma once
// The host as the DOS layer knows it: the drive map, what is known of
// directory contents, the kept directories, the drive of each open handle,
// today's date and what was found out about the controlling terminal.
//
// All of it belongs to a Host object. A program makes one for its life (in
// its main); the DOS operations work on the newest host alive, and where a
// program or a test makes none, on one the process makes at its first DOS
// operation. A test that wants a drive map of its own, or nothing known of
// the directories it changed behind the DOS layer's back, makes a host for
// its scope: the one before is in use again when it ends.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace dos {

namespace internal {
struct HostState;
HostState* hostOf(std::uint64_t serial) noexcept;
}  // namespace internal

struct HostOptions {
    // The drive map, spelled as KORVELD_DRIVES is ("C=/srv/bbs/c;D=/mnt").
    // Unset: KORVELD_DRIVES as the environment has it when the host is made.
    std::optional<std::string> drives;
};

class Host {
public:
    explicit Host(const HostOptions& options = {});
    // Closes the directories kept on it; the host made before it (still
    // alive) is in use again.
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The host in use: the newest one alive.
    static Host& current() noexcept;

    internal::HostState& state() noexcept { return *state_; }

private:
    friend internal::HostState* internal::hostOf(std::uint64_t serial) noexcept;

    std::unique_ptr<internal::HostState> state_;
    Host* older_ = nullptr;
    Host* newer_ = nullptr;
};

}  // namespace dos
