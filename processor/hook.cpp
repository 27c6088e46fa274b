/*
 * Checks the words of a hook's command, fills in their placeholders for one placed file, runs the
 * program and puts its end into words. The check and the filling find placeholders through the
 * same table, so a word that passed holds no opening brace that the filling would leave standing.
 * When a word asks for a description file, runHook makes it first, and the object that owns it
 * lives until runHook returns.
 */
#include "processor/hook.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "dos/child.h"
#include "dos/dos.h"
#include "dos/path.h"
#include "processor/host_files.h"
#include "ui/spawn.h"

namespace processor {
namespace {

// hookArguments fills the last of these in its closing else, so a new entry needs a branch of its
// own there and a mention in hookWordTrouble's message.
constexpr std::string_view kPlaceholders[] = {"{path}", "{name}", "{area}", "{size}", "{description_file}"};

// The placeholder that begins at `at`, or empty.
std::string_view placeholderAt(std::string_view word, std::size_t at) {
    for (const std::string_view placeholder : kPlaceholders)
        if (word.substr(at, placeholder.size()) == placeholder) return placeholder;
    return {};
}

// A description file of the run's own in the temporary directory (a DOS
// path), made only where no file of that name is.
class DescriptionFile {
public:
    DescriptionFile(const std::string& directory, const std::string& text) {
        // Each try takes the next number, from 1 to 100, until a file is created. When all fail,
        // host_ stays empty, so the destructor leaves the last name tried alone: that file may
        // belong to another.
        for (int attempt = 1; attempt <= 100 && handle_ == dos::kNoHandle; ++attempt) {
            path_ = directory + ".%korveld-hook-" + std::to_string(dos::processIdentity()) + "-" +
                    std::to_string(attempt) + ".txt";
            handle_ = dos::createNew(path_.c_str());
        }
        if (handle_ == dos::kNoHandle) return;
        try {
            host_ = dos::hostPath(path_);
        } catch (const std::bad_alloc&) {  // a constructor that holds a file: without its host path it goes at once
        }
        // A short write counts as a failure, so a hook is not given half a description. An empty
        // host_ marks the failure for path() and the destructor, so the file has to be removed
        // here.
        if (host_.empty() || dos::write(handle_, text.data(), text.size()) != static_cast<long>(text.size())) {
            host_.clear();
            dos::remove(path_.c_str());
        }
        dos::close(handle_);
    }
    ~DescriptionFile() {
        if (!host_.empty()) dos::remove(path_.c_str());
    }
    DescriptionFile(const DescriptionFile&) = delete;
    DescriptionFile& operator=(const DescriptionFile&) = delete;
    // Its host path, for the hook; empty when it could not be made.
    const std::string& path() const { return host_; }

private:
    std::string path_;
    std::string host_;
    dos::Handle handle_ = dos::kNoHandle;
};

bool usesDescriptionFile(const std::vector<std::string>& argv) {
    for (const std::string& word : argv)
        if (word.find("{description_file}") != std::string::npos) return true;
    return false;
}

}  // namespace

std::string hookWordTrouble(std::string_view word, bool first) {
    if (first) {
        if (word.empty() || word.front() != '/') return "the program must be an absolute path";
        if (word.find('{') != std::string_view::npos) return "the program's path holds a placeholder";
    }
    // Each opening brace must begin a known placeholder, so "{path" is refused. In "{path}-{name}"
    // the match at 0 moves at to 5, its closing brace; the next search starts at 6 and finds the
    // brace at 7.
    for (std::size_t at = word.find('{'); at != std::string_view::npos; at = word.find('{', at + 1)) {
        const std::string_view placeholder = placeholderAt(word, at);
        if (placeholder.empty())
            return "unknown placeholder in \"" + std::string(word) +
                   "\" (known: {path}, {name}, {area}, {size}, {description_file})";
        at += placeholder.size() - 1;
    }
    for (const char c : word)
        if (c == '\0') return "a word holds a zero byte";
    return std::string();
}

std::vector<std::string> hookArguments(const std::vector<std::string>& argv, const HookFile& file,
                                       const std::string& descriptionFile) {
    std::vector<std::string> words;
    words.reserve(argv.size());
    for (const std::string& word : argv) {
        std::string filled;
        // One pass over the configured word: values go into filled and are not searched again, so
        // a file whose name holds the text {size} keeps it.
        for (std::size_t at = 0; at < word.size();) {
            const std::string_view placeholder = word[at] == '{' ? placeholderAt(word, at) : std::string_view();
            if (placeholder.empty()) {
                filled += word[at++];
                continue;
            }
            if (placeholder == "{path}")
                filled += file.hostPath;
            else if (placeholder == "{name}")
                filled += file.name;
            else if (placeholder == "{area}")
                filled += file.area;
            else if (placeholder == "{size}")
                filled += std::to_string(file.size);
            else
                filled += descriptionFile;
            at += placeholder.size();
        }
        words.push_back(std::move(filled));
    }
    return words;
}

HookEnd runHook(const HookSetting& hook, const HookFile& file, const std::string& temporaryDirectory, int log) {
    HookEnd end;
    if (hook.argv.empty()) return end;
    std::optional<DescriptionFile> description;
    if (usesDescriptionFile(hook.argv)) {
        description.emplace(temporaryDirectory, file.description);
        if (description->path().empty()) {
            end.error = errno ? errno : EIO;
            return end;
        }
    }
    const std::vector<std::string> args = hookArguments(hook.argv, file, description ? description->path() : "");
    if (log >= 0) {
        // The joined words are for the log alone; the child gets args as a vector, so a blank
        // inside a value splits nothing.
        std::string tail;
        for (std::size_t i = 1; i < args.size(); ++i) tail += (i > 1 ? " " : "") + args[i];
        ui::logChildCommand(log, args.front().c_str(), tail);
    }
    dos::ChildSetup setup;
    setup.output = log >= 0 ? log : dos::kChildDiscard;
    setup.errors = setup.output;
    // A limit of 0 or less means the default: 0 gives 60000 ms, 90 gives 90000.
    setup.timeLimitMs = (hook.timeoutSeconds > 0 ? hook.timeoutSeconds : kDefaultHookTimeoutSeconds) * 1000;
    setup.killGraceMs = kHookGraceMs;
    const dos::ChildEnd child = dos::runChild(args.front(), args, setup);
    end.started = child.started;
    end.error = child.started ? 0 : child.error;
    end.signalled = child.signalled;
    end.code = child.code;
    end.timedOut = child.timedOut;
    end.killed = child.killed;
    return end;
}

std::string hookEndText(const HookEnd& end, long timeoutSeconds) {
    if (!end.started) return std::string("could not be started: ") + std::strerror(end.error ? end.error : ENOENT);
    // code is a signal number only when signalled is set: 9 then reads "ended by signal 9
    // (SIGKILL)". The abbreviation is null for an unknown number, hence the "?".
    std::string text = end.signalled ? "ended by signal " + std::to_string(end.code) + " (SIG" +
                                           (sigabbrev_np(end.code) ? sigabbrev_np(end.code) : "?") + ")"
                                     : "exit code " + std::to_string(end.code);
    // The limit shown is the caller's value; runHook's default for 0 is not applied here.
    if (end.timedOut)
        text += std::string(" after its time limit of ") + std::to_string(timeoutSeconds) + " s" +
                (end.killed ? " and the grace time (it did not end on SIGTERM)" : "");
    return text;
}

}  // namespace processor
