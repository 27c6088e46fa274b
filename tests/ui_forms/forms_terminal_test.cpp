// Menus, a form, the question box and help in a real terminal: the demo
// program runs in a pane of a private tmux server, keys are sent to it and
// the pane is read back.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "support/tmux_pane.h"

namespace {

using korveld::test::shellQuote;
using korveld::test::TmuxPane;
using korveld::test::tmuxAvailable;

// The demo in a pane of its own tmux server; the shell reports its exit
// code and stays, so the screen it leaves can be read.
std::string demoCommand(const std::string& program) {
    return "env TERM=tmux-256color LANG=C.UTF-8 sh -c " +
           shellQuote(program + "; echo DEMO-EXIT=$?; exec sleep 600");
}

bool shows(const std::string& pane, const std::string& text) { return pane.find(text) != std::string::npos; }

TEST(FormsInTerminal, MenuFormQuestionAndHelp) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane(demoCommand(FORMS_DEMO_PATH));
    ASSERT_TRUE(pane.started());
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
    ASSERT_TRUE(pane.waitForGone("Menu help")) << pane.capture();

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
