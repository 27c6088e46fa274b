// The environment, the program's places and the system date.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "dos/dos.h"
#include "dos/internal/host_ops.h"
#include "dos/internal/host_state.h"

namespace dos {

const char* getEnvironment(const char* name) { return std::getenv(name); }

std::string currentDirectory() {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

std::string programPath() { return internal::runningProgram(); }

long processIdentity() { return static_cast<long>(::getpid()); }

bool processLives(long process) {
    if (process <= 0 || process > INT32_MAX) return false;
    return ::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH;
}

std::size_t openFileRoom(std::size_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    const auto want = static_cast<rlim_t>(wanted);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < want) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max != RLIM_INFINITY && limit.rlim_max < want ? limit.rlim_max : want;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= want ? wanted
                                                                     : static_cast<std::size_t>(limit.rlim_cur);
}

bool localTime(std::time_t when, std::tm& local) { return ::localtime_r(&when, &local) != nullptr; }

Date today() {
    // The local date changes at midnight only; working it out reads the
    // time zone file each time, so the answer is kept until the next
    // midnight, and never for longer than a minute (a clock or zone that
    // is changed shows within it).
    std::time_t& validUntil = internal::host().dateValidUntil;
    Date& cached = internal::host().date;
    const std::time_t now = std::time(nullptr);
    if (now >= 0 && now < validUntil) return cached;
    std::tm local {};
    localtime_r(&now, &local);
    cached = Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
    const std::time_t toMidnight = 86400 - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    validUntil = now + (toMidnight < 60 ? toMidnight : 60);
    return cached;
}

}  // namespace dos
