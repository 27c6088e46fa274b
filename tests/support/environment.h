#pragma once
// An environment variable set (or taken away) for the life of the object;
// what was there before, or nothing, comes back afterwards, so that no test
// leaves the next one an environment it did not expect.

#include <optional>
#include <string>

namespace korveld::test {

class EnvironmentGuard {
public:
    // nullopt: the variable is taken away for the object's life.
    EnvironmentGuard(std::string name, const std::optional<std::string>& value);
    ~EnvironmentGuard();
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    std::string name_;
    std::optional<std::string> before_;
};

}  // namespace korveld::test
