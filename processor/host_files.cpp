// The host side of the processor's file work: the process id for unique
// temporary names, flock for telling live copies from leftovers, and the
// file type test.
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/path.h"
#include "processor/partial_copy.h"

namespace processor {

std::string nextPartialName() {
    static unsigned long counter = 0;
    return std::string(kPartialPrefix) + std::to_string(static_cast<long>(::getpid())) + "-" +
           std::to_string(++counter);
}

void holdPartial(dos::Handle handle) noexcept {
    if (handle != dos::kNoHandle) ::flock(handle, LOCK_EX | LOCK_NB);
}

bool isLeftover(dos::Handle handle) noexcept {
    if (handle == dos::kNoHandle) return false;
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) return false;
    ::flock(handle, LOCK_UN);
    return true;
}

bool isOrdinaryFile(const char* dosPath) noexcept {
    try {
        struct stat st {};
        return ::stat(dos::hostPath(dosPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    } catch (...) {
        return false;
    }
}

}  // namespace processor
