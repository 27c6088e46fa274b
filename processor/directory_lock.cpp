// The directory lock: the DOS layer's lock on a handle of the directory.
#include "processor/directory_lock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "dos/dos.h"

namespace processor {

namespace {

bool identify(int handle, HeldDirectories::Held& directory) {
    dos::EntryStatus status;
    if (dos::fileStatus(handle, status) != 0) return false;
    directory = {status.device, status.inode};
    return true;
}

// Takes the lock on an open directory, waiting up to `waitSeconds`: 0 when
// held (or when the file system has no locks), -1 when another process held
// it for the whole wait.
int waitForLock(int handle, int waitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    for (;;) {
        if (dos::lock(handle, false) == 0) return 0;
        if (errno != dos::kErrorLocked) return 0;  // a file system without locks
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
    if (handle_ >= 0) dos::close(handle_);
}

int DirectoryLock::acquire(const std::string& directory, int waitSeconds) noexcept {
    release();
    try {
        if (handle_ >= 0 && directory != directory_) {
            dos::close(handle_);
            handle_ = -1;
        }
        if (handle_ < 0) {
            handle_ = dos::openDirectory(directory.c_str());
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
    } catch (const std::bad_alloc&) {  // as a directory that cannot be opened: nothing to guard
        return 0;
    }
}

void DirectoryLock::release() noexcept {
    if (!locked_) return;
    locked_ = false;
    if (identified_) held_.remove(HeldDirectories::Held{device_, inode_});
    dos::unlock(handle_);
}

}  // namespace processor
