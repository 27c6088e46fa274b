// The directory lock on the host: flock on a handle of the directory.
#include "processor/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "dos/path.h"

namespace processor {

namespace {

bool identify(int handle, HeldDirectories::Held& directory) {
    struct stat st {};
    if (::fstat(handle, &st) != 0) return false;
    directory = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return true;
}

// Takes the flock on an open directory, waiting up to `waitSeconds`: 0 when
// held (or when the file system has no locks), -1 when another process held
// it for the whole wait.
int waitForLock(int handle, int waitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    for (;;) {
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return 0;  // a file system without locks
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

bool HeldDirectories::holds(const Held& directory) const noexcept {
    return std::any_of(held_.begin(), held_.end(),
                       [&](const Held& h) { return h.device == directory.device && h.inode == directory.inode; });
}

void HeldDirectories::add(const Held& directory) { held_.push_back(directory); }

void HeldDirectories::remove(const Held& directory) noexcept {
    const auto at = std::find_if(held_.begin(), held_.end(), [&](const Held& h) {
        return h.device == directory.device && h.inode == directory.inode;
    });
    if (at != held_.end()) held_.erase(at);
}

DirectoryLock::~DirectoryLock() {
    release();
    if (handle_ >= 0) ::close(handle_);
}

int DirectoryLock::acquire(const std::string& directory, int waitSeconds) noexcept {
    release();
    try {
        if (handle_ >= 0 && directory != directory_) {
            ::close(handle_);
            handle_ = -1;
        }
        if (handle_ < 0) {
            const std::string host = directory.empty() ? std::string(".") : dos::hostPath(directory);
            handle_ = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (handle_ < 0) return 0;
            directory_ = directory;
            HeldDirectories::Held held{};
            identified_ = identify(handle_, held);
            device_ = held.device;
            inode_ = held.inode;
        }
        const HeldDirectories::Held held{device_, inode_};
        if (identified_ && held_.holds(held)) return 0;  // ours already
        if (waitForLock(handle_, waitSeconds) != 0) return -1;
        locked_ = true;
        if (identified_) held_.add(held);
        return 0;
    } catch (...) {
        return 0;
    }
}

void DirectoryLock::release() noexcept {
    if (!locked_) return;
    locked_ = false;
    if (identified_) held_.remove(HeldDirectories::Held{device_, inode_});
    ::flock(handle_, LOCK_UN);
}

}  // namespace processor
