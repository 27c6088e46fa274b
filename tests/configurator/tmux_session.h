#pragma once
// A program run in a real terminal: a tmux server of its own (a private
// socket), one 80 x 25 pane, keys sent to it and its screen captured.

#include <string>
#include <vector>

namespace configurator::test {

// The output of a command run through the shell, and its exit status.
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult runCommand(const std::string& command);

bool tmuxAvailable();

class TmuxSession {
public:
    // Starts `script` (a shell script's path) in a new pane of a new server.
    explicit TmuxSession(const std::string& script);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    // tmux key names ("Escape", "Enter", "Tab", "F1", "Down", "Space").
    void keys(const std::string& names);
    // Text typed as it stands.
    void type(const std::string& text);
    // The pane's text now, one string per row.
    std::vector<std::string> screen();
    // Waits until the pane shows `text` (a generous limit, for a slow
    // machine); false, with the last screen kept in lastScreen(), when it
    // never does.
    bool waitFor(const std::string& text);
    // Waits until the pane no longer shows `text`.
    bool waitForGone(const std::string& text);
    // The last screen captured, as one text for failure messages.
    std::string lastScreen() const;

private:
    std::string tmux(const std::string& arguments) const;
    bool waitUntil(const std::string& text, bool shown);

    std::string socket_;
    std::string socketPath_;
    bool started_ = false;
    std::vector<std::string> last_;
};

}  // namespace configurator::test
