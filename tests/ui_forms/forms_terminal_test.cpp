// Menus, a form, the question box and help in a real terminal: the demo
// program runs in a pane of a private tmux server, keys are sent to it and
// the pane is read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

std::string output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

class Pane {
public:
    Pane() : socket_("korveld-forms-" + std::to_string(getpid())) {}
    ~Pane() { std::system((tmux() + " kill-server >/dev/null 2>&1").c_str()); }
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    static bool available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

    bool start(const std::string& program) const {
        const std::string shell = "env TERM=tmux-256color LANG=C.UTF-8 sh -c '" + program +
                                  "; echo DEMO-EXIT=$?; exec sleep 600'";
        return std::system((tmux() + " new-session -d -s forms -x 80 -y 25 \"" + shell + "\"").c_str()) == 0;
    }
    std::string capture(bool colours = false) const {
        return output(tmux() + " capture-pane -p " + (colours ? "-e " : "") + "-t forms");
    }
    void keys(const std::string& keys) const { std::system((tmux() + " send-keys -t forms " + keys).c_str()); }
    void type(const std::string& text) const {
        std::system((tmux() + " send-keys -t forms -l '" + text + "'").c_str());
    }
    // Waits until the pane shows (or no longer shows) a text. The limit only
    // keeps a hung program from hanging the test; no speed is measured.
    bool waitFor(const std::string& text, bool present = true) const {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < giveUp) {
            if ((capture().find(text) != std::string::npos) == present) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    std::string tmux() const { return "LANG=C.UTF-8 tmux -u -L " + socket_ + " -f /dev/null"; }
    std::string socket_;
};

bool shows(const std::string& pane, const std::string& text) { return pane.find(text) != std::string::npos; }

TEST(FormsInTerminal, MenuFormQuestionAndHelp) {
    if (!Pane::available()) GTEST_SKIP() << "tmux is not installed";
    Pane pane;
    ASSERT_TRUE(pane.start(FORMS_DEMO_PATH));
    ASSERT_TRUE(pane.waitFor("Edit the form")) << pane.capture();
    std::string screen = pane.capture();
    std::cout << "--- the menu\n" << screen;
    EXPECT_TRUE(shows(screen, "╔══")) << screen;
    EXPECT_TRUE(shows(screen, "Ask a question")) << screen;
    EXPECT_TRUE(shows(pane.capture(true), "41m") || shows(pane.capture(true), ";41")) << "no red bar";

    // The first item: a form. Typed letters become upper case, the count
    // field takes digits only (its 7 is rubbed out first), Esc keeps the
    // changes.
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitFor("Entry form")) << pane.capture();
    pane.type("hello x");
    pane.keys("Tab");
    pane.keys("End");
    pane.keys("BSpace");
    pane.type("4a2");
    screen = pane.capture();
    std::cout << "--- the form\n" << screen;
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitFor("FORM name=HELLO X count=42")) << pane.capture();

    // The menu again, its bar on the item used; F1 shows its help page, the
    // cross-reference leads to the form's page, Backspace back, Esc closes.
    ASSERT_TRUE(pane.waitFor("Edit the form")) << pane.capture();
    pane.keys("F1");
    ASSERT_TRUE(pane.waitFor("Menu help")) << pane.capture();
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitFor("Form help")) << pane.capture();
    std::cout << "--- help\n" << pane.capture();
    pane.keys("BSpace");
    ASSERT_TRUE(pane.waitFor("Menu help")) << pane.capture();
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitFor("Menu help", false)) << pane.capture();

    // The second item by its letter: the question box, No by arrow and Enter.
    pane.keys("a");
    ASSERT_TRUE(pane.waitFor("Keep the changes")) << pane.capture();
    screen = pane.capture();
    std::cout << "--- the question box\n" << screen;
    EXPECT_TRUE(shows(screen, "▄▀▀▄")) << screen;  // the icon
    EXPECT_TRUE(shows(screen, " Yes ") && shows(screen, " No ")) << screen;
    pane.keys("Right");
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitFor("ANSWER=1")) << pane.capture();

    // Quit by its letter: the user's screen comes back with the results.
    pane.keys("q");
    ASSERT_TRUE(pane.waitFor("DEMO-EXIT=0")) << pane.capture();
    screen = pane.capture();
    EXPECT_TRUE(shows(screen, "FORMS DEMO DONE name=HELLO X count=42 answer=1")) << screen;
    EXPECT_FALSE(shows(screen, "╔")) << screen;
}

}  // namespace
