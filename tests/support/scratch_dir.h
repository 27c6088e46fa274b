#pragma once
// A scoped scratch directory for tests that work on a real disk: made fresh
// under the system's temporary directory, removed with everything in it when
// the test ends.

#include <filesystem>
#include <string>
#include <string_view>

namespace korveld::test {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Writes a file below the directory (parents made as needed).
    void write(std::string_view relative, std::string_view bytes) const;
    // Reads a whole file below the directory; empty when it is not there.
    std::string read(std::string_view relative) const;
    bool exists(std::string_view relative) const;

private:
    std::filesystem::path path_;
};

// The test fixtures (tests/fixtures: TIC and FILE_ID.DIZ files in the shapes
// they arrive in), by the path of the source tree.
std::filesystem::path fixturesDir();
// A fixture's bytes as stored. A fixture that is not there fails the test:
// it throws, and GoogleTest reports the missing path.
std::string fixture(std::string_view name);
// A fixture stored with LF line ends, with each LF turned into CR LF, as such
// files travel between systems.
std::string fixtureWithCrLf(std::string_view name);

// Changes the current directory for the life of the object.
class CurrentDir {
public:
    explicit CurrentDir(const std::filesystem::path& dir);
    ~CurrentDir();
    CurrentDir(const CurrentDir&) = delete;
    CurrentDir& operator=(const CurrentDir&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace korveld::test
