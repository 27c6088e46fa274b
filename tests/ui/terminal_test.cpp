// The kit in a real terminal: the demo program runs in a tmux pane of its
// own tmux server, and the pane is read back with its colours.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/tmux_pane.h"

namespace {

using korveld::test::shellQuote;
using korveld::test::TmuxPane;
using korveld::test::tmuxAvailable;

// The demo in a pane of its own tmux server, after a line of the user's own.
// The shell traps Ctrl-C so that it reports the demo's end instead of ending
// with it.
std::string demoCommand(const std::string& term = "tmux-256color") {
    return "env TERM=" + term + " LANG=C.UTF-8 sh -c " +
           shellQuote(std::string("trap : INT; printf \"USER SCREEN MARKER\\n\"; ") + KIT_DEMO_PATH +
                      "; echo DEMO-EXIT=$?; exec sleep 600");
}

TEST(KitInTerminal, DrawsGlyphsAndColoursAndGivesTheScreenBack) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane t(demoCommand());
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("KIT DEMO READY")) << t.capture();

    const std::string plain = t.capture();
    for (const char* glyph : {"╔══", "══╗", "╠══", "══╣", "╚═", "░░░", "Yellow on blue", " progress "})
        EXPECT_NE(plain.find(glyph), std::string::npos) << glyph << "\n" << plain;
    // The outside bytes are glyphs: the escape sequence did not clear the
    // screen, and it shows as text.
    EXPECT_NE(plain.find("outside: ←[2J•¢31m éß end"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("USER SCREEN MARKER"), std::string::npos);  // alternate screen

    // Colours: DOS blue background (curses 4) and bright yellow (11), bright
    // white on red for 0x4F, black on cyan for the shade.
    const std::string coloured = t.capture(true);
    EXPECT_NE(coloured.find("\x1b["), std::string::npos);
    const auto hasSgr = [&](const std::string& part) { return coloured.find(part) != std::string::npos; };
    EXPECT_TRUE(hasSgr("44m") || hasSgr(";44")) << coloured;   // blue background
    EXPECT_TRUE(hasSgr("93") ) << coloured;                       // bright yellow
    EXPECT_TRUE(hasSgr("41m") || hasSgr(";41")) << coloured;   // red background
    EXPECT_TRUE(hasSgr("46m") || hasSgr(";46")) << coloured;   // cyan background

    // A smaller terminal shows the screen cut off; grown again, it is whole.
    t.resize(50, 15);
    ASSERT_TRUE(t.waitForGone("KIT DEMO READY")) << t.capture();
    EXPECT_NE(t.capture().find("░░░░░░░░╔═════"), std::string::npos) << t.capture();
    t.resize(80, 25);
    ASSERT_TRUE(t.waitFor("KIT DEMO READY")) << t.capture();
    EXPECT_NE(t.capture().find("══╗░░░░░░░░"), std::string::npos) << t.capture();

    // A child program never gets the terminal: frame by frame while it
    // runs, the kit's screen stays up (the user's screen never shows) and
    // nothing the child writes appears; afterwards the kit goes on.
    t.keys("s");
    bool ended = false;
    for (int frame = 0; frame < 2000 && !ended; ++frame) {
        const std::string shown = t.capture();
        EXPECT_NE(shown.find("KIT DEMO READY"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("USER SCREEN MARKER"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("CHILD"), std::string::npos) << shown;
        ended = shown.find("child ran 1") != std::string::npos;
    }
    EXPECT_TRUE(ended) << t.capture();

    // Keys reach the program as DOS codes (tmux key names).
    const std::pair<const char*, const char*> keys[] = {
        {"F1", "key 3B00"},    {"Up", "key 4800"},   {"Down", "key 5000"},   {"PPage", "key 4900"},
        {"NPage", "key 5100"}, {"Tab", "key 0F09"},  {"BTab", "key 0F00"},   {"Enter", "key 1C0D"},
        {"C-j", "key 1C0A"},   {"Space", "key 3920"}, {"y", "key 1579"},     {"M-x", "key 2D00"},
        {"Home", "key 4700"},  {"DC", "key 5300"},   {"BSpace", "key 0E08"}, {"F10", "key 4400"},
    };
    for (const auto& [name, shown] : keys) {
        t.keys(name);
        ASSERT_TRUE(t.waitFor(shown)) << name << "\n" << t.capture();
    }

    t.keys("q");
    ASSERT_TRUE(t.waitFor("DEMO-EXIT=0")) << t.capture();
    const std::string after = t.capture();
    EXPECT_NE(after.find("USER SCREEN MARKER"), std::string::npos) << after;
    EXPECT_EQ(after.find("╔"), std::string::npos) << after;
}

TEST(KitInTerminal, EightColourTerminal) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane t(demoCommand("xterm"));
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("KIT DEMO READY")) << t.capture();
    const std::string coloured = t.capture(true);
    EXPECT_NE(coloured.find("╠══"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("44m"), std::string::npos) << coloured;  // blue background
    EXPECT_NE(coloured.find("1m"), std::string::npos) << coloured;   // bright through bold
    t.keys("q");
    ASSERT_TRUE(t.waitFor("DEMO-EXIT=0")) << t.capture();
}

TEST(KitInTerminal, AProgramEndedWithoutTheKitStillGivesTheScreenBack) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* keys;
        const char* exit;
    };
    const Case cases[] = {
        {"x", "DEMO-EXIT=1"},      // exit() straight after drawing
        {"C-c", "DEMO-EXIT=130"},  // interrupted by the user
    };
    for (const Case& c : cases) {
        TmuxPane t(demoCommand());
        ASSERT_TRUE(t.started());
        ASSERT_TRUE(t.waitFor("KIT DEMO READY")) << t.capture();
        t.keys(c.keys);
        ASSERT_TRUE(t.waitFor(c.exit)) << c.keys << "\n" << t.capture();
        const std::string after = t.capture();
        EXPECT_NE(after.find("USER SCREEN MARKER"), std::string::npos) << c.keys << "\n" << after;
        EXPECT_EQ(after.find("░"), std::string::npos) << c.keys << "\n" << after;
    }
}

}  // namespace
