// The environment and the system date.

#include <cstdlib>
#include <ctime>

#include "dos/dos.h"
#include "dos/internal/host_ops.h"

namespace dos {

const char* getEnvironment(const char* name) { return std::getenv(name); }

std::string programPath() { return internal::runningProgram(); }

Date today() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

}  // namespace dos
