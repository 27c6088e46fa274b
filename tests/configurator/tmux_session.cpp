/*
 * Drives a detached tmux server through shell commands, so that tests can type at a program and
 * read back its screen. The constructor starts the server on a socket name of its own, and each
 * later call reaches the server through that name. Waiting is polling: the pane is captured again
 * and again until a row holds the text or lacks it, and each capture is kept for failure messages.
 * The destructor stops the server only if it was started.
 */
#include "tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

namespace configurator::test {
namespace {

// Single quotes for the shell, with any single quote inside closed, escaped
// and reopened.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // For example, it's becomes 'it'\''s', which the shell joins back into one word.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

}  // namespace

CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    // Without a pipe the status stays -1, so callers that compare with 0 see a failure.
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    // pclose gives a wait status, not the bare exit code: only the comparison with 0 can be read
    // directly.
    result.status = ::pclose(pipe);
    return result;
}

bool tmuxAvailable() { return runCommand("command -v tmux >/dev/null 2>&1").status == 0; }

TmuxSession::TmuxSession(const std::string& script) {
    static int counter = 0;
    // The process id separates test processes running at once, the counter the sessions within one
    // process.
    socket_ = "korveld-ticconf-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const CommandResult r = runCommand("tmux -L " + socket_ +
                                       " -f /dev/null new-session -d -x 80 -y 25 sh " +
                                       quoted(script) + " 2>&1");
    started_ = r.status == 0;
    if (started_) {
        // Asked while the server still runs, because the destructor needs the path after the
        // server has been killed.
        socketPath_ = tmux("display-message -p '#{socket_path}'");
        while (!socketPath_.empty() && socketPath_.back() == '\n') socketPath_.pop_back();
    }
}

TmuxSession::~TmuxSession() {
    // The server on our private socket is ours alone; its socket file goes
    // with it.
    if (!started_) return;
    runCommand("tmux -L " + socket_ + " kill-server >/dev/null 2>&1");
    if (socketPath_.find(socket_) != std::string::npos) ::unlink(socketPath_.c_str());
}

std::string TmuxSession::tmux(const std::string& arguments) const {
    return runCommand("tmux -L " + socket_ + " " + arguments + " 2>&1").output;
}

void TmuxSession::keys(const std::string& names) { tmux("send-keys -t 0 " + names); }

// With -l tmux takes the text literally: "Enter" is typed as five letters, not pressed as a key.
void TmuxSession::type(const std::string& text) { tmux("send-keys -t 0 -l " + quoted(text)); }

std::vector<std::string> TmuxSession::screen() {
    std::vector<std::string> rows;
    std::istringstream in(tmux("capture-pane -p -t 0"));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    last_ = rows;
    return rows;
}

bool TmuxSession::waitUntil(const std::string& text, bool shown) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
        bool found = false;
        // Each row is searched by itself, so a text that wraps onto the next row is not found.
        for (const std::string& row : screen()) found = found || row.find(text) != std::string::npos;
        if (found == shown) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return false;
}

bool TmuxSession::waitFor(const std::string& text) { return waitUntil(text, true); }

bool TmuxSession::waitForGone(const std::string& text) { return waitUntil(text, false); }

std::string TmuxSession::lastScreen() const {
    std::string all;
    for (const std::string& row : last_) all += row + "\n";
    return all;
}

}  // namespace configurator::test
