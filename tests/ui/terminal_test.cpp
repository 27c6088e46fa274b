// The kit in a real terminal: the demo program runs in a tmux pane of its
// own tmux server, and the pane is read back with its colours.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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

// The demo under a TERM and LANG of the test's choice, its raw output kept
// by script(1) in `log` (what the terminal was sent), its pid in `pidFile`,
// and the terminal settings compared before and after.
std::string demoIn(const std::string& term, const std::string& lang, const std::string& log = "/dev/null",
                   const std::string& pidFile = "/dev/null") {
    const std::string inner = std::string("trap : INT; before=$(stty -g); printf \"USER SCREEN MARKER\\n\"; ") +
                              "KIT_DEMO_PID=" + shellQuote(pidFile) + " script -q -e -c " +
                              shellQuote(KIT_DEMO_PATH) + " " + shellQuote(log) +
                              "; echo DEMO-EXIT=$?; [ \"$(stty -g)\" = \"$before\" ] && echo TERMINAL-SAME; "
                              "exec sleep 600";
    return "env TERM=" + term + " LANG=" + lang + " LC_ALL= sh -c " + shellQuote(inner);
}

std::string readFile(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

std::string scratchFile(const char* name) {
    return testing::TempDir() + "kit-terminal-" + std::to_string(::getpid()) + "-" + name;
}

// Home and End in every form terminals send them, under each TERM a sysop
// has; the first key after Ctrl-Z and fg reaches the program.
TEST(KitInTerminal, HomeAndEndUnderEveryTerm) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    for (const char* term : {"xterm-256color", "screen", "linux", "vt100"}) {
        TmuxPane t(demoIn(term, "C.UTF-8"));
        ASSERT_TRUE(t.started());
        ASSERT_TRUE(t.waitFor("KIT DEMO READY")) << term << "\n" << t.capture();
        const std::pair<const char*, const char*> sequences[] = {
            {"\x1b[1~", "key 4700"}, {"\x1b[4~", "key 4F00"}, {"\x1b[7~", "key 4700"}, {"\x1b[8~", "key 4F00"},
            {"\x1b[H", "key 4700"},  {"\x1b[F", "key 4F00"},  {"\x1bOH", "key 4700"},  {"\x1bOF", "key 4F00"},
        };
        for (const auto& [sequence, shown] : sequences) {
            t.type("y");
            ASSERT_TRUE(t.waitFor("key 1579")) << term;
            t.type(sequence);
            EXPECT_TRUE(t.waitFor(shown)) << term << " " << sequence + 1 << "\n" << t.capture();
        }
        t.keys("q");
        ASSERT_TRUE(t.waitFor("DEMO-EXIT=0")) << term << "\n" << t.capture();
    }
}

TEST(KitInTerminal, TheFirstKeyAfterCtrlZAndFgIsNotLost) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane t("env TERM=tmux-256color LANG=C.UTF-8 PS1='SHELL> ' bash --norc --noprofile -i");
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("SHELL>")) << t.capture();
    t.type(std::string("echo USER SCREEN MARKER; ") + KIT_DEMO_PATH);
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("KIT DEMO READY")) << t.capture();
    t.keys("C-z");
    ASSERT_TRUE(t.waitFor("Stopped")) << t.capture();
    EXPECT_EQ(t.capture().find("░"), std::string::npos);  // the shell's screen, not the kit's
    t.type("fg");
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("KIT DEMO READY")) << t.capture();  // drawn again before any key
    EXPECT_NE(t.capture().find("╠══"), std::string::npos);
    t.type("y");
    EXPECT_TRUE(t.waitFor("key 1579")) << t.capture();
    t.keys("q");
    ASSERT_TRUE(t.waitForGone("KIT DEMO READY")) << t.capture();
    t.type("echo AFTER=$?");
    t.keys("Enter");
    EXPECT_TRUE(t.waitFor("AFTER=0")) << t.capture();
}

// SIGINT, SIGTERM and SIGHUP end the program and give the terminal back:
// the user's screen, and the terminal's settings as they were.
TEST(KitInTerminal, EndingSignalsGiveTheTerminalBack) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string pidFile = scratchFile("pid");
        std::remove(pidFile.c_str());
        TmuxPane t(demoIn("xterm-256color", "C.UTF-8", "/dev/null", pidFile));
        ASSERT_TRUE(t.started());
        ASSERT_TRUE(t.waitFor("KIT DEMO READY")) << t.capture();
        const int pid = std::atoi(readFile(pidFile).c_str());
        ASSERT_GT(pid, 1);
        ASSERT_EQ(::kill(pid, signal), 0);
        ASSERT_TRUE(t.waitFor("DEMO-EXIT=")) << signal << "\n" << t.capture();
        const std::string after = t.capture();
        EXPECT_NE(after.find("DEMO-EXIT=" + std::to_string(128 + signal)), std::string::npos) << after;
        EXPECT_NE(after.find("TERMINAL-SAME"), std::string::npos) << signal << "\n" << after;
        EXPECT_NE(after.find("USER SCREEN MARKER"), std::string::npos) << after;
        EXPECT_EQ(after.find("░"), std::string::npos) << after;
        std::remove(pidFile.c_str());
    }
}

// A locale that is not UTF-8 gets no UTF-8 bytes: lines and shades come from
// the terminal's line-drawing set, the rest as ASCII; and the demo, which
// takes no mouse input, never turns on mouse reporting.
TEST(KitInTerminal, ALocaleWithoutUtf8GetsTheLineDrawingSet) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    for (const char* term : {"xterm-256color", "screen", "linux", "vt100"}) {
        const std::string log = scratchFile("log");
        TmuxPane t(demoIn(term, "C", log));
        ASSERT_TRUE(t.started());
        ASSERT_TRUE(t.waitFor("KIT DEMO READY")) << term << "\n" << t.capture();
        t.keys("q");
        ASSERT_TRUE(t.waitFor("DEMO-EXIT=0")) << term << "\n" << t.capture();
        const std::string sent = readFile(log);
        ASSERT_FALSE(sent.empty()) << term;
        const auto high = std::find_if(sent.begin(), sent.end(), [](char c) { return (c & 0x80) != 0; });
        EXPECT_EQ(high, sent.end()) << term << ": a byte above 127 at " << (high - sent.begin());
        // ┌─ as the VT100 set draws it, with the terminal's own switch to it
        EXPECT_NE(sent.find("lq"), std::string::npos) << term;
        EXPECT_TRUE(sent.find("\x1b(0") != std::string::npos || sent.find('\x0e') != std::string::npos ||
                    sent.find("\x1b[11m") != std::string::npos)
            << term;
        EXPECT_NE(sent.find("outside: <[2J"), std::string::npos) << term;  // ESC as its ASCII stand-in
        // No mouse reporting: no private mode 1000 to 1006 set ("ESC [ ? 1006 ; 1000 h").
        for (std::size_t at = sent.find("\x1b[?100"); at != std::string::npos; at = sent.find("\x1b[?100", at + 1)) {
            const std::size_t end = sent.find_first_not_of("0123456789;", at + 3);
            EXPECT_FALSE(end != std::string::npos && sent[end] == 'h') << term << ": " << sent.substr(at + 1, end - at);
        }
        EXPECT_NE(t.capture().find("TERMINAL-SAME"), std::string::npos) << term << "\n" << t.capture();
        std::remove(log.c_str());
    }
}

// Without colours (vt100) the selected item stands out in reverse and
// nothing else does; bright text is bold.
TEST(KitInTerminal, WithoutColoursTheSelectionIsReversed) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane t(demoIn("vt100", "C.UTF-8"));
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("KIT DEMO READY")) << t.capture();
    const std::string coloured = t.capture(true);
    for (const char* colour : {"[44m", ";44m", "[41m", "[46m", "[34m", "[36m"})
        EXPECT_EQ(coloured.find(colour), std::string::npos) << colour << "\n" << coloured;
    const std::size_t item = coloured.find("SELECTED ITEM");
    ASSERT_NE(item, std::string::npos) << coloured;
    const std::string before = coloured.substr(coloured.rfind('\x1b', item), item - coloured.rfind('\x1b', item));
    EXPECT_NE(before.find('7'), std::string::npos) << before;  // reverse video
    const std::size_t plain = coloured.find("Yellow on blue");
    ASSERT_NE(plain, std::string::npos);
    const std::string plainBefore = coloured.substr(coloured.rfind('\x1b', plain), plain - coloured.rfind('\x1b', plain));
    EXPECT_EQ(plainBefore.find('7'), std::string::npos) << plainBefore;
    EXPECT_NE(plainBefore.find('1'), std::string::npos) << plainBefore;  // 0x1E: bright, so bold
    t.keys("q");
    ASSERT_TRUE(t.waitFor("DEMO-EXIT=0")) << t.capture();
}

// The screen model is the terminal's size: at 80x24 the last row shows, and
// a resize moves it.
TEST(KitInTerminal, TheLastRowFollowsTheTerminalsHeight) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane t(demoCommand(), 80, 24);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("KIT DEMO READY")) << t.capture();
    std::vector<std::string> rows = t.screen();
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_NE(rows[23].find("KIT DEMO READY"), std::string::npos) << t.capture();
    t.resize(100, 40);
    for (int i = 0; i < 100; ++i) {
        rows = t.screen();
        if (rows.size() == 40 && rows[39].find("KIT DEMO READY") != std::string::npos) break;
        usleep(30000);
    }
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_NE(rows[39].find("KIT DEMO READY"), std::string::npos) << t.capture();
    EXPECT_NE(rows[38].find("░░░"), std::string::npos) << t.capture();  // the shade reaches down
    t.keys("q");
    ASSERT_TRUE(t.waitFor("DEMO-EXIT=0")) << t.capture();
}

}  // namespace
