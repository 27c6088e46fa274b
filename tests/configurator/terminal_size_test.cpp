// ticconf on the terminals sysops have, in tmux: the screen at the
// terminal's size (80x24 included) and laid out again on a resize, the
// notice of a terminal too small, no colours, a locale without UTF-8, and
// Ctrl-C as a key.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "msgbase/message_base.h"
#include "msgbase/message_numbers.h"
#include "support/scratch_dir.h"
#include "support/tmux_pane.h"

namespace configurator::test {
namespace {

namespace fs = std::filesystem;
namespace msg = msgbase::msg;
using korveld::test::TmuxPane;
using korveld::test::tmuxAvailable;

// The glyph at a row and column of a captured screen.
std::string glyphAt(const std::vector<std::string>& screen, int row, int column) {
    return korveld::test::textAt(screen, row, column, 1);
}

class TicconfTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        fs::create_directories(scratch_ / "cwd");
        ASSERT_EQ(base_.openFile(KORVELD_MESSAGE_BASE), 0) << KORVELD_MESSAGE_BASE;
        heading_ = base_.text(msg::kMenuHeading);
        notice_ = base_.text(msg::kNoticeLine);
        hint_ = std::string(base_.text(msg::kHintHelp)).substr(0, 6);
        saveQuestion_ = std::string(base_.text(msg::kSaveQuestion)).substr(0, 24);
    }

    // ticconf in a pane of its own, under a TERM and LANG.
    std::unique_ptr<TmuxPane> start(int width, int height, const std::string& term = "xterm-256color",
                                    const std::string& lang = "C.UTF-8") {
        const std::string script = (scratch_ / "run.sh").string();
        std::ofstream(script) << "cd '" << (scratch_ / "cwd").string() << "' || exit 1\n"
                              << "export TERM=" << term << " LANG=" << lang << " LC_ALL=\n"
                              << "'" << KORVELD_TICCONF << "'\n"
                              << "echo \"[ticconf exit $?]\"\n"
                              << "exec sleep 3600\n";
        auto pane = std::make_unique<TmuxPane>(TmuxPane::script(script), width, height);
        EXPECT_TRUE(pane->started());
        return pane;
    }

    // Waits until a row shows a text (the screen is read again until then).
    bool rowShows(TmuxPane& pane, int row, const std::string& text) {
        for (int i = 0; i < 300; ++i) {
            const auto screen = pane.screen();
            if (row < static_cast<int>(screen.size()) &&
                screen[static_cast<std::size_t>(row)].find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return false;
    }

    korveld::test::ScratchDir scratch_;
    msgbase::MessageBase base_;
    std::string heading_, notice_, hint_, saveQuestion_;
};

// 80x24, the most common default size: the notice line stands on row 23 and
// a form's bottom border with its hints on row 23 too.
TEST_F(TicconfTerminal, At80x24TheLastRowShows) {
    auto s = start(80, 24);
    ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();
    EXPECT_TRUE(rowShows(*s, 23, notice_)) << s->lastScreen();
    s->keys("Enter");
    ASSERT_TRUE(s->waitFor(base_.text(msg::kPathsTitle))) << s->lastScreen();
    EXPECT_TRUE(rowShows(*s, 23, hint_)) << s->lastScreen();
    const auto screen = s->screen();
    EXPECT_EQ(glyphAt(screen, 23, 0), "╚");
    EXPECT_EQ(glyphAt(screen, 23, 79), "╝");
}

// A resize lays the screen out again: the form frame follows the new size
// with its hints, its divider joins at the new width, and nothing is left
// clipped; back in the menu, the status line is on the new last row.
TEST_F(TicconfTerminal, AResizeLaysTheScreenOutAgain) {
    auto s = start(80, 25);
    ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();
    s->keys("Enter");
    ASSERT_TRUE(s->waitFor(base_.text(msg::kPathsTitle))) << s->lastScreen();
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{100, 40}, Size{132, 43}, Size{80, 24}, Size{80, 50}}) {
        s->resize(size.width, size.height);
        const int last = size.height - 1, right = size.width - 1;
        ASSERT_TRUE(rowShows(*s, last, hint_)) << size.width << "x" << size.height << "\n" << s->lastScreen();
        const auto screen = s->screen();
        EXPECT_EQ(glyphAt(screen, last, 0), "╚") << size.width;
        EXPECT_EQ(glyphAt(screen, last, right), "╝") << size.width;
        EXPECT_EQ(glyphAt(screen, 0, right), "╗") << size.width;
        EXPECT_EQ(glyphAt(screen, 3, 0), "╟") << size.width;
        EXPECT_EQ(glyphAt(screen, 3, right - 1), "─") << size.width;
        EXPECT_EQ(glyphAt(screen, 3, right), "╢") << size.width;
        EXPECT_EQ(glyphAt(screen, last - 1, right), "║") << size.width;
    }
    s->keys("Escape");
    ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();
    EXPECT_TRUE(rowShows(*s, 49, notice_)) << s->lastScreen();
    s->resize(80, 30);
    EXPECT_TRUE(rowShows(*s, 29, notice_)) << s->lastScreen();
    EXPECT_NE(s->screen()[28].find("░░░"), std::string::npos) << s->lastScreen();
}

// Below 80x24 it says so, with both sizes, and waits: a resize brings the
// editor; Esc at start-up leaves it with the same words and exit code 1.
TEST_F(TicconfTerminal, ATerminalTooSmallIsToldAndWaitedFor) {
    {
        auto s = start(60, 20);
        ASSERT_TRUE(s->waitFor("too small")) << s->lastScreen();
        EXPECT_TRUE(s->waitFor("60 x 20")) << s->lastScreen();
        EXPECT_TRUE(s->waitFor("80 x 24")) << s->lastScreen();
        s->keys("a");
        s->resize(80, 24);
        ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();
        EXPECT_TRUE(rowShows(*s, 23, notice_)) << s->lastScreen();
        s->resize(70, 22);  // smaller again while it runs
        ASSERT_TRUE(s->waitFor("too small")) << s->lastScreen();
        s->resize(80, 24);
        ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();
    }
    auto s = start(60, 20);
    ASSERT_TRUE(s->waitFor("too small")) << s->lastScreen();
    s->keys("Escape");
    ASSERT_TRUE(s->waitFor("[ticconf exit 1]")) << s->lastScreen();
    EXPECT_NE(s->lastScreen().find("60 x 20"), std::string::npos) << s->lastScreen();
    EXPECT_FALSE(fs::exists(scratch_ / "cwd" / "KORVELD.CFG"));
}

// Ctrl-C reaches the editor as a key: it is not ended, and what it does
// with the key is the editor's (the save question).
TEST_F(TicconfTerminal, CtrlCIsAKeyNotTheEnd) {
    auto s = start(80, 25);
    ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();
    s->keys("C-c");
    ASSERT_TRUE(s->waitFor(saveQuestion_)) << s->lastScreen();
    EXPECT_EQ(s->capture().find("[ticconf exit"), std::string::npos) << s->lastScreen();
}

// No colours (vt100): the menu's bar stands out in reverse, the other items
// do not, and nothing is coloured.
TEST_F(TicconfTerminal, WithoutColoursTheBarIsReversed) {
    auto s = start(80, 25, "vt100");
    ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();
    const std::string first = std::string(base_.text(msg::kMenuPaths)).substr(0, 10);
    const std::string second = std::string(base_.text(msg::kMenuOptions)).substr(0, 10);
    // The SGR in force at a text: the last escape sequence before it.
    const auto sgrBefore = [](const std::string& captured, const std::string& text) {
        const std::size_t at = captured.find(text);
        if (at == std::string::npos) return std::string("(not shown)");
        const std::size_t esc = captured.rfind('\x1b', at);
        return esc == std::string::npos ? std::string() : captured.substr(esc, at - esc);
    };
    std::string coloured = s->capture(true);
    EXPECT_NE(sgrBefore(coloured, first).find('7'), std::string::npos) << sgrBefore(coloured, first);
    EXPECT_EQ(sgrBefore(coloured, second).find('7'), std::string::npos) << sgrBefore(coloured, second);
    for (const char* colour : {"[44m", ";44", "[41m", ";41", "[46m", ";46"})
        EXPECT_EQ(coloured.find(colour), std::string::npos) << colour;
    s->keys("Down");
    for (int i = 0; i < 100 && sgrBefore(coloured, second).find('7') == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        coloured = s->capture(true);
    }
    EXPECT_NE(sgrBefore(coloured, second).find('7'), std::string::npos) << sgrBefore(coloured, second);
    EXPECT_EQ(sgrBefore(coloured, first).find('7'), std::string::npos) << sgrBefore(coloured, first);
}

// No colours (vt100), in a form and a question: the current field stands
// out in reverse and the next one does not; the question's default button
// (Yes) is the one that looks selected.
TEST_F(TicconfTerminal, WithoutColoursTheCurrentFieldAndTheDefaultButtonStandOut) {
    auto s = start(80, 25, "vt100");
    ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();
    s->keys("Down");
    s->keys("Down");
    s->keys("Enter");  // the archivers' commands: ZIP first, then ARJ
    ASSERT_TRUE(s->waitFor("PKUNZIP.EXE")) << s->lastScreen();
    const auto sgrBefore = [](const std::string& captured, const std::string& text) {
        const std::size_t at = captured.find(text);
        if (at == std::string::npos) return std::string("(not shown)");
        const std::size_t esc = captured.rfind('\x1b', at);
        return esc == std::string::npos ? std::string() : captured.substr(esc, at - esc);
    };
    const std::string form = s->capture(true);
    EXPECT_NE(sgrBefore(form, "PKUNZIP.EXE").find('7'), std::string::npos) << sgrBefore(form, "PKUNZIP.EXE");
    EXPECT_EQ(sgrBefore(form, "ARJ.EXE").find('7'), std::string::npos) << sgrBefore(form, "ARJ.EXE");

    s->keys("Escape");
    ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();
    s->keys("C-c");
    ASSERT_TRUE(s->waitFor(saveQuestion_)) << s->lastScreen();
    const std::string yes = std::string(base_.text(msg::kYesWord)).substr(0, 3);
    const std::string no = std::string(base_.text(msg::kNoWord)).substr(0, 2);
    const std::string question = s->capture(true);
    EXPECT_NE(sgrBefore(question, yes).find('7'), std::string::npos) << sgrBefore(question, yes);
    EXPECT_EQ(sgrBefore(question, no).find('7'), std::string::npos) << sgrBefore(question, no);
}

// LANG=C: the terminal is not sent UTF-8 (which would show as three
// characters of garbage each); boxes come from its line-drawing set.
TEST_F(TicconfTerminal, LangCGetsNoUtf8) {
    auto s = start(80, 25, "xterm-256color", "C");
    ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();
    const std::string shown = s->capture();
    EXPECT_EQ(shown.find("╔"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("░"), std::string::npos) << shown;
    EXPECT_NE(shown.find("lqqq"), std::string::npos) << shown;  // the line-drawing set's letters
}

// Ctrl-Z gives the shell its terminal; after fg the menu is drawn again and
// the first key moves the bar (it was swallowed before).
TEST_F(TicconfTerminal, TheFirstKeyAfterCtrlZAndFgIsNotLost) {
    TmuxPane s("cd '" + (scratch_ / "cwd").string() +
               "' && env TERM=xterm-256color LANG=C.UTF-8 PS1='SHELL> ' bash --norc --noprofile -i");
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitFor("SHELL>")) << s.lastScreen();
    s.type(std::string("'") + KORVELD_TICCONF + "'");
    s.keys("Enter");
    ASSERT_TRUE(s.waitFor(heading_)) << s.lastScreen();
    s.keys("C-z");
    ASSERT_TRUE(s.waitFor("Stopped")) << s.lastScreen();
    s.type("fg");
    s.keys("Enter");
    ASSERT_TRUE(s.waitFor(heading_)) << s.lastScreen();
    s.keys("Down");
    // The bar (red, 41) on the second item.
    const std::string second = std::string(base_.text(msg::kMenuOptions)).substr(1, 10);
    bool moved = false;
    for (int i = 0; i < 200 && !moved; ++i) {
        const std::string coloured = s.capture(true);
        const std::size_t at = coloured.find(second);
        const std::size_t line = at == std::string::npos ? at : coloured.rfind('\n', at);
        moved = at != std::string::npos && coloured.substr(line + 1, at - line).find("41m") != std::string::npos;
        if (!moved) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_TRUE(moved) << s.capture(true);
}

// Every TERM and locale a sysop has: the editor starts, shows its menu and
// its notice line on the last row, draws its boxes as the locale wants, and
// reaches the save question.
TEST_F(TicconfTerminal, EveryTermAndLocale) {
    for (const char* term : {"xterm-256color", "screen", "linux", "vt100"}) {
        for (const char* lang : {"C.UTF-8", "C"}) {
            SCOPED_TRACE(std::string(term) + " " + lang);
            auto s = start(80, 24, term, lang);
            ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();
            EXPECT_TRUE(rowShows(*s, 23, notice_)) << s->lastScreen();
            const std::string shown = s->capture();
            const bool utf8 = std::string(lang) == "C.UTF-8";
            EXPECT_EQ(shown.find("╔") != std::string::npos, utf8) << shown;
            s->keys("Escape");
            EXPECT_TRUE(s->waitFor(saveQuestion_)) << s->lastScreen();
        }
    }
}

}  // namespace
}  // namespace configurator::test
