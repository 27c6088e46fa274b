/*
 * Gives tests real directories and files, with the scratch directory and the changed current
 * directory tied to the life of an object. Files are opened in binary mode, so bytes pass
 * unchanged. A CurrentDir that points into a ScratchDir must be declared after it, so that it is
 * destroyed first and the process leaves the directory before it is removed.
 */
#include "support/scratch_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

namespace korveld::test {

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korveld-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs this writable string, and path_ is
    // set only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // Errors go to ec, since an exception leaving a destructor would end the program.
    std::error_code ec;
    // Directories made read-only by a test must not keep their contents alive.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

void ScratchDir::write(std::string_view relative, std::string_view bytes) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDir::read(std::string_view relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ScratchDir::exists(std::string_view relative) const {
    std::error_code ec;
    return std::filesystem::exists(path_ / relative, ec);
}

std::filesystem::path fixturesDir() { return KORVELD_FIXTURES_DIR; }

std::string fixture(std::string_view name) {
    const auto file = fixturesDir() / name;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("missing test fixture " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string fixtureWithCrLf(std::string_view name) {
    std::string out;
    for (const char c : fixture(name)) {
        // A CR already in the fixture stays, so a stored CR LF would come out as CR CR LF.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// previous_ is filled before the body runs, so it holds the old directory.
CurrentDir::CurrentDir(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

CurrentDir::~CurrentDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

}  // namespace korveld::test
