// The directory lock on the host: flock on a handle of the directory.
#include "processor/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "dos/path.h"

namespace processor {

DirectoryLock::~DirectoryLock() {
    if (handle_ >= 0) ::close(handle_);  // closing the handle releases the lock
}

int DirectoryLock::acquire(const std::string& directory, int waitSeconds) noexcept {
    try {
        const std::string host = directory.empty() ? std::string(".") : dos::hostPath(directory);
        handle_ = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (handle_ < 0) return 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
        for (;;) {
            if (::flock(handle_, LOCK_EX | LOCK_NB) == 0) return 0;
            if (errno != EWOULDBLOCK && errno != EINTR) return 0;  // a file system without locks
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } catch (...) {
        return 0;
    }
    ::close(handle_);
    handle_ = -1;
    return -1;
}

}  // namespace processor
