// Where a message base is looked for: the program's own file, its resource
// file, then the named base file along a list of directories.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/path.h"
#include "msgbase/internal/state.h"
#include "msgbase/message_base.h"

#ifndef KORVELD_DATA_FROM_BIN
#define KORVELD_DATA_FROM_BIN "../share/korveld"
#endif
#ifndef KORVELD_DATA_DIR
#define KORVELD_DATA_DIR "/usr/local/share/korveld"
#endif

namespace msgbase {

namespace {

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool equalNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::toupper(x) == std::toupper(y);
           });
}

// A file of that name in a host directory, its spelling matched exactly
// first, else without regard to case (the first such name in byte order).
std::string findInDirectory(const std::string& dir, const std::string& name) {
    if (dir.empty()) return {};
    const std::string exact = dir + "/" + name;
    if (isRegularFile(exact)) return exact;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(d)) {
        if (equalNoCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
    }
    ::closedir(d);
    std::sort(matches.begin(), matches.end());
    for (const auto& m : matches) {
        if (isRegularFile(dir + "/" + m)) return dir + "/" + m;
    }
    return {};
}

std::string programPath() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// The program's name without directory and extension, upper case as DOS
// names are.
std::string programBaseName(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0) name.resize(dot);
    for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

bool namesDirectory(const std::string& name) {
    return name.find_first_of("\\/:") != std::string::npos;
}

}  // namespace

int MessageBase::open(const char* name, ReadMode mode) noexcept {
    try {
        const std::string program = programPath();
        const std::string programDir = program.empty() ? std::string() : directoryOf(program);
        int firstError = 0;
        auto tried = [&firstError](int code) {
            if (code != 0 && code != kErrorCannotOpen && firstError == 0) firstError = code;
            return code == 0;
        };

        if (!program.empty()) {
            if (tried(openBound(program, mode))) return 0;
            const std::string trf = findInDirectory(programDir, programBaseName(program) + ".TRF");
            if (!trf.empty() && tried(openBound(trf, mode))) return 0;
        }

        std::vector<std::string> names;
        if (name && *name) {
            names.emplace_back(name);
        } else {
            if (!program.empty()) names.push_back(programBaseName(program) + ".MSG");
            names.emplace_back("DEFAULT.MSG");
        }
        for (const auto& n : names) {
            if (namesDirectory(n)) {
                // A name with a drive or directory is a DOS path: only there.
                const std::string host = dos::hostPath(n);
                if (isRegularFile(host) && tried(openFile(host, mode))) return 0;
                continue;
            }
            std::vector<std::string> places;
            if (!programDir.empty()) {
                const std::string p = findInDirectory(programDir, n);
                if (!p.empty()) places.push_back(p);
            }
            const std::string current = dos::hostPath(n);
            if (isRegularFile(current)) places.push_back(current);
            if (const char* path = std::getenv("PATH")) {
                std::string list = path;
                std::size_t start = 0;
                while (start <= list.size()) {
                    std::size_t end = list.find(':', start);
                    if (end == std::string::npos) end = list.size();
                    const std::string p = findInDirectory(list.substr(start, end - start), n);
                    if (!p.empty()) places.push_back(p);
                    start = end + 1;
                }
            }
            const std::string installed = findInDirectory(KORVELD_DATA_DIR, n);
            if (!installed.empty()) places.push_back(installed);
            // An installation moved as a whole keeps its data beside bin/.
            if (!programDir.empty()) {
                const std::string moved = findInDirectory(programDir + "/" KORVELD_DATA_FROM_BIN, n);
                if (!moved.empty()) places.push_back(moved);
            }
            for (const auto& p : places) {
                if (tried(openFile(p, mode))) return 0;
            }
        }
        state_->reset();
        state_->error = firstError != 0 ? firstError : kErrorCannotOpen;
        return state_->error;
    } catch (...) {
        state_->reset();
        state_->error = kErrorNoMemory;
        return kErrorNoMemory;
    }
}

}  // namespace msgbase
