#include "dos/host.h"

#include <cstdlib>

#include "dos/ascii.h"
#include "dos/internal/host_state.h"

namespace dos {
namespace {

// The newest host alive, the end of the chain of hosts through their links
// (each unlinks itself when it ends, in whatever order they end), and the
// count of hosts made, which gives each its serial.
Host* newest = nullptr;
std::uint64_t lastSerial = 0;

}  // namespace

Host::Host(const HostOptions& options) : state_(std::make_unique<internal::HostState>()) {
    internal::readDriveMap(options.drives ? options.drives->c_str() : std::getenv("KORVELD_DRIVES"),
                           state_->driveRoots);
    state_->serial = ++lastSerial;
    older_ = newest;
    if (older_ != nullptr) older_->newer_ = this;
    newest = this;
}

Host::~Host() {
    internal::closeKept(state_->kept);
    if (older_ != nullptr) older_->newer_ = newer_;
    if (newer_ != nullptr) newer_->older_ = older_;
    if (newest == this) newest = older_;
}

Host& Host::current() noexcept {
    if (newest != nullptr) return *newest;
    // A program or a test that made no host of its own.
    static Host processHost;
    return processHost;
}

namespace internal {

HostState* hostOf(std::uint64_t serial) noexcept {
    for (Host* h = newest; h != nullptr; h = h->older_)
        if (h->state_->serial == serial) return h->state_.get();
    return nullptr;
}

void readDriveMap(const char* map, std::array<std::string, 26>& roots) {
    for (auto& root : roots) root.clear();
    if (map == nullptr) return;
    std::string_view rest = map;
    while (!rest.empty()) {
        const auto end = rest.find(';');
        std::string_view entry = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (entry.size() < 3 || entry[1] != '=') continue;
        const char letter = toUpper(entry[0]);
        if (letter < 'A' || letter > 'Z') continue;
        std::string root(entry.substr(2));
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        roots[static_cast<std::size_t>(letter - 'A')] = root;
    }
}

}  // namespace internal
}  // namespace dos
