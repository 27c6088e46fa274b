#pragma once
// A program run in a real terminal for a test: a tmux server of its own on a
// private socket, one pane of a given size running a shell command, keys
// sent to it and its screen read back (with or without its colours). The
// server and its socket file go when the object does. Also the small shell
// helpers these tests share.

#include <string>
#include <string_view>
#include <vector>

namespace korveld::test {

// The standard output of a command run through the shell, and its status as
// wait() gives it (WIFEXITED, WEXITSTATUS); -1 when no shell could be run.
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult runCommand(const std::string& command);

// Single quotes for the shell, with any single quote inside closed, escaped
// and reopened: the text reaches the command as one word, as it stands.
std::string shellQuote(std::string_view text);

// The text at a row and column of a captured screen (one glyph a column),
// blanks past the row's end.
std::string textAt(const std::vector<std::string>& screen, int row, int column, int count);

// Whether tmux can be run here; tests in a terminal skip without it.
bool tmuxAvailable();

class TmuxPane {
public:
    // Starts `command` (a shell command line) in the one pane of a new
    // server, `width` x `height`, UTF-8, without any tmux configuration
    // file. started() says whether the server came up.
    explicit TmuxPane(const std::string& command, int width = 80, int height = 25);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // The command line that runs a shell script in the pane.
    static std::string script(const std::string& path) { return "sh " + shellQuote(path); }

    bool started() const { return started_; }

    // tmux key names, separated by blanks ("Escape", "Enter", "Tab", "F1",
    // "Down Enter", "C-c").
    void keys(const std::string& names) const;
    // Text typed as it stands.
    void type(const std::string& text) const;
    // The pane's text now, with its colours as escape sequences if asked
    // (and then each row whole, its trailing blanks kept with their
    // colours).
    std::string capture(bool colours = false);
    // The pane's text now, one string per row.
    std::vector<std::string> screen();
    // One frame of the pane, read in one go: its text, whether the program
    // in it has the alternate screen on, and the title it set.
    struct Frame {
        bool read = false;
        bool alternate = false;
        std::string title;
        std::string text;
    };
    Frame frame();
    // Gives the window a new size, as a user's terminal would.
    void resize(int width, int height) const;

    // Waits until the pane shows `text`, or no longer shows it. The limit
    // is generous and only keeps a hung program from hanging the test;
    // nothing here measures speed. False when it never does; the last
    // screen read stays in lastScreen().
    bool waitFor(const std::string& text);
    bool waitForGone(const std::string& text);
    // The last screen read, as one text for failure messages.
    const std::string& lastScreen() const { return last_; }

private:
    std::string tmux(const std::string& arguments) const;
    bool waitUntil(const std::string& text, bool shown);

    std::string socket_;
    std::string socketPath_;
    bool started_ = false;
    std::string last_;
};

}  // namespace korveld::test
