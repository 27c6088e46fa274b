// Where a message base is looked for: the one bound to the program's file,
// its resource file, the base compiled into the program, then the named
// base file along a list of directories.

#include <new>
#include <string>
#include <vector>

#include "dos/ascii.h"
#include "dos/dos.h"
#include "dos/host_files.h"
#include "dos/lookup.h"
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
    dos::EntryStatus st;
    return dos::hostStatus(path.c_str(), st) == 0 && st.ordinary;
}

// A file of that name in a host directory, its spelling matched exactly
// first, else without regard to case (the first such name in byte order).
std::string findInDirectory(const std::string& dir, const std::string& name) {
    if (dir.empty()) return {};
    return dos::findEntry(dir, name, isRegularFile, dos::equalFolded);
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
    dos::upperInPlace(name);
    return name;
}

bool namesDirectory(const std::string& name) {
    return name.find_first_of("\\/:") != std::string::npos;
}

// Constant-initialized, so a static initializer of any other file may set it.
std::string_view gBuiltInBase;

}  // namespace

void useBuiltInBase(std::string_view bytes) noexcept { gBuiltInBase = bytes; }
std::string_view builtInBase() noexcept { return gBuiltInBase; }

int MessageBase::open(const char* name, ReadMode mode) noexcept {
    try {
        const std::string program = dos::programPath();
        const std::string programDir = program.empty() ? std::string() : directoryOf(program);
        int firstError = 0;
        auto tried = [&firstError](int code) {
            if (code != 0 && code != kErrorCannotOpen && firstError == 0) firstError = code;
            return code == 0;
        };

        // A base bound with msgbind (a translation) before the compiled-in
        // one, which is what is left once strip has cut the bound one off.
        if (!program.empty()) {
            if (tried(openBound(program, mode))) return 0;
            const std::string trf = findInDirectory(programDir, programBaseName(program) + ".TRF");
            if (!trf.empty() && tried(openBound(trf, mode))) return 0;
        }
        if (!gBuiltInBase.empty() && tried(openImage(gBuiltInBase))) {
            state_->origin = (program.empty() ? std::string("the program") : program) + " (built in)";
            return 0;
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
            // The program's directory, the current one, then along PATH, the
            // installed data and the data beside a moved installation.
            const auto opens = [&](const std::string& p) { return isRegularFile(p) && tried(openFile(p, mode)); };
            if (!programDir.empty()) {
                const std::string p = findInDirectory(programDir, n);
                if (!p.empty() && tried(openFile(p, mode))) return 0;
            }
            if (opens(dos::hostPath(n))) return 0;
            if (const char* path = dos::getEnvironment("PATH")) {
                if (!dos::findAlongPath(n, path, opens, dos::equalFolded).empty()) return 0;
            }
            const std::string installed = findInDirectory(KORVELD_DATA_DIR, n);
            if (!installed.empty() && tried(openFile(installed, mode))) return 0;
            if (!programDir.empty()) {
                const std::string moved = findInDirectory(programDir + "/" KORVELD_DATA_FROM_BIN, n);
                if (!moved.empty() && tried(openFile(moved, mode))) return 0;
            }
        }
        state_->reset();
        state_->error = firstError != 0 ? firstError : kErrorCannotOpen;
        return state_->error;
    } catch (const std::bad_alloc&) {  // the call is noexcept: a base that cannot be read for want of memory
        state_->reset();
        state_->error = kErrorNoMemory;
        return kErrorNoMemory;
    }
}

std::vector<std::string> searchPlaces(const char* name) {
    std::vector<std::string> places;
    const std::string n = name != nullptr ? name : "";
    const std::string program = dos::programPath();
    const std::string programDir = program.empty() ? std::string() : directoryOf(program);
    if (!program.empty()) places.push_back(program + " (the program's own file)");
    if (namesDirectory(n)) {
        places.push_back(dos::hostPath(n) + " (the name given)");
        return places;
    }
    if (!programDir.empty()) places.push_back(programDir + " (the program's directory)");
    const std::string here = dos::currentDirectory();
    places.push_back((here.empty() ? std::string(".") : here) + " (the current directory)");
    const char* path = dos::getEnvironment("PATH");
    places.push_back(std::string("each directory of PATH (") + (path != nullptr ? path : "not set") + ")");
    places.push_back(std::string(KORVELD_DATA_DIR) + " (the installed data directory)");
    if (!programDir.empty())
        places.push_back(programDir + "/" KORVELD_DATA_FROM_BIN " (the data beside a moved installation)");
    return places;
}

}  // namespace msgbase
