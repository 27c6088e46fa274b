/*
 * Saves a variable's value, sets or unsets it, and puts the saved state back on destruction.
 */
#include "support/environment.h"

#include <cstdlib>

namespace korveld::test {

namespace {

void put(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

}  // namespace

EnvironmentGuard::EnvironmentGuard(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // Copied before put, since setenv may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name_.c_str())) before_ = old;
    put(name_, value);
}

EnvironmentGuard::~EnvironmentGuard() { put(name_, before_); }

}  // namespace korveld::test
