/*
 * Runs shell commands and, through them, drives a private tmux server with one pane. Each action
 * on the pane builds a command line with tmux(), which names this object's socket, and passes it
 * to runCommand. What comes back is parsed from the standard output, and the latest screen is kept
 * in last_ for failure messages. The waits work by capturing again and again until the text comes
 * or goes.
 */
#include "support/tmux_pane.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

namespace korveld::test {

CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    // pclose waits for the command to end, so the output is read to its end first; a command
    // blocked on a full pipe would never finish.
    result.status = ::pclose(pipe);
    return result;
}

std::string shellQuote(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        // The text it's becomes 'it'\''s', which the shell joins back into one word.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::string textAt(const std::vector<std::string>& screen, int row, int column, int count) {
    std::string out;
    if (row < 0 || row >= static_cast<int>(screen.size())) return std::string(static_cast<std::size_t>(count), ' ');
    const std::string& line = screen[static_cast<std::size_t>(row)];
    int c = 0;
    // i counts bytes and c counts columns. After a three-byte line-drawing glyph i is 3 but c is
    // 1, so column 1 is the glyph that follows.
    for (std::size_t i = 0; i < line.size() && c < column + count;) {
        const auto lead = static_cast<unsigned char>(line[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (c >= column) out += line.substr(i, n);
        i += n;
        ++c;
    }
    for (; c < column + count; ++c) out += ' ';
    return out;
}

bool tmuxAvailable() { return runCommand("command -v tmux >/dev/null 2>&1").status == 0; }

TmuxPane::TmuxPane(const std::string& command, int width, int height) {
    // The process id keeps tests run side by side apart, the counter the
    // panes of one test.
    static std::atomic<int> counter{0};
    socket_ = "korveld-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    // The quotes are for the shell that starts tmux: the command arrives there as one argument,
    // and tmux hands it to a shell in the pane.
    const CommandResult r = runCommand(tmux("new-session -d -s pane -x " + std::to_string(width) + " -y " +
                                            std::to_string(height) + " " + shellQuote(command)) +
                                       " >/dev/null 2>&1");
    started_ = r.status == 0;
    if (started_) {
        // tmux picks the directory of the socket itself, so the full path has to be asked for
        // while the server runs.
        socketPath_ = runCommand(tmux("display-message -p -t pane '#{socket_path}'") + " 2>/dev/null").output;
        while (!socketPath_.empty() && socketPath_.back() == '\n') socketPath_.pop_back();
    }
}

TmuxPane::~TmuxPane() {
    // The server on the private socket is this object's alone; its socket
    // file goes with it.
    if (!started_) return;
    // The server is reached through its socket, so it must be stopped before the file is unlinked.
    runCommand(tmux("kill-server") + " >/dev/null 2>&1");
    // Only a path that holds this object's own socket name is removed; an empty answer from tmux
    // deletes nothing.
    if (socketPath_.find(socket_) != std::string::npos) ::unlink(socketPath_.c_str());
}

// The tmux command line for this server. UTF-8 both ways whatever the
// test's own locale is, and no user's configuration file.
std::string TmuxPane::tmux(const std::string& arguments) const {
    return "LANG=C.UTF-8 tmux -u -L " + socket_ + " -f /dev/null " + arguments;
}

void TmuxPane::keys(const std::string& names) const {
    // The names go unquoted so that the shell splits them: "Down Enter" must arrive as two keys.
    runCommand(tmux("send-keys -t pane " + names) + " >/dev/null 2>&1");
}

void TmuxPane::type(const std::string& text) const {
    // With -l tmux looks up no key names, so "Enter" is typed as five letters.
    runCommand(tmux("send-keys -t pane -l " + shellQuote(text)) + " >/dev/null 2>&1");
}

std::string TmuxPane::capture(bool colours) {
    last_ = runCommand(tmux(std::string("capture-pane -p ") + (colours ? "-e -N " : "") + "-t pane") + " 2>/dev/null")
                .output;
    return last_;
}

std::vector<std::string> TmuxPane::screen() {
    std::vector<std::string> rows;
    std::istringstream in(capture());
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

TmuxPane::Frame TmuxPane::frame() {
    Frame f;
    // Both commands go in one tmux call, so that title and text belong to the same moment. The
    // backslash keeps the semicolon from the shell, as it is tmux that separates its commands by
    // it.
    const CommandResult r = runCommand(tmux("display-message -p -t pane '#{alternate_on}|#{pane_title}' \\; capture-pane -p -t pane") +
                                       " 2>/dev/null");
    const std::size_t bar = r.output.find('|');
    const std::size_t end = r.output.find('\n');
    // The output starts as "1|title" and a line end. A bar found only after that line belongs to
    // the screen's text, so the frame is returned with read false and last_ is left alone.
    if (bar == std::string::npos || end == std::string::npos || bar > end) return f;
    f.read = true;
    f.alternate = r.output.compare(0, bar, "1") == 0;
    f.title = r.output.substr(bar + 1, end - bar - 1);
    f.text = r.output.substr(end + 1);
    last_ = f.text;
    return f;
}

void TmuxPane::resize(int width, int height) const {
    runCommand(tmux("resize-window -t pane -x " + std::to_string(width) + " -y " + std::to_string(height)) +
               " >/dev/null 2>&1");
}

bool TmuxPane::waitUntil(const std::string& text, bool shown) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
        // One comparison serves both waits, as shown says whether finding the text is the success.
        // The rows are joined by line ends, so a text that wraps over two rows is not found.
        if ((capture().find(text) != std::string::npos) == shown) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return false;
}

bool TmuxPane::waitFor(const std::string& text) { return waitUntil(text, true); }

bool TmuxPane::waitForGone(const std::string& text) { return waitUntil(text, false); }

}  // namespace korveld::test
