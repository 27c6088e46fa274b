#pragma once
// ticconf in a real terminal: the fixture of its tests. Each test has its
// own scratch directory as the current directory ("cwd"), with drive C:
// mapped onto its "c"; ticconf runs in a tmux pane of its own, and the pane
// shows "[ticconf exit N]" when it has ended.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "msgbase/message_base.h"
#include "msgbase/message_numbers.h"
#include "support/scratch_dir.h"
#include "support/tmux_pane.h"

namespace configurator::test {

namespace fs = std::filesystem;
namespace msg = msgbase::msg;
using korveld::test::CommandResult;
using korveld::test::runCommand;
using korveld::test::TmuxPane;
using korveld::test::textAt;  // one glyph a column of a captured screen
using korveld::test::tmuxAvailable;

inline std::string recordBytes(const config::Record& rec) {
    return std::string(reinterpret_cast<const char*>(&rec), sizeof rec);
}

inline config::Record defaults() {
    config::Record rec{};
    config::setDefaults(rec);
    return rec;
}

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        fs::create_directories(scratch_ / "c");
        fs::create_directories(scratch_ / "cwd");
        ASSERT_EQ(base_.openFile(KORVELD_MESSAGE_BASE), 0) << KORVELD_MESSAGE_BASE;
        heading_ = base_.text(msg::kMenuHeading);
        tail_ = base_.text(msg::kCreateDirectory);
        const std::string q = base_.text(msg::kSaveQuestion);
        saveQuestion_ = q.substr(0, 24);  // a piece the box does not wrap
        yes_ = std::string(base_.text(msg::kYesWord)).substr(0, 3);
        no_ = std::string(base_.text(msg::kNoWord)).substr(0, 3);
        no_.resize(3, ' ');
    }

    // How ticconf is started: shell lines run before it (a ulimit), a
    // command in front of it (strace), and whether drive C: is mapped.
    struct Launch {
        std::string before;
        std::string wrapper;
        bool driveMap = true;
    };

    // Starts ticconf in a new tmux pane and waits for its main menu.
    std::unique_ptr<TmuxPane> start(const Launch& launch) {
        const std::string script = (scratch_ / "run.sh").string();
        std::ofstream out(script);
        out << "cd '" << (scratch_ / "cwd").string() << "' || exit 1\n";
        if (launch.driveMap) out << "export KORVELD_DRIVES='C=" << (scratch_ / "c").string() << "'\n";
        else out << "unset KORVELD_DRIVES\n";
        out << launch.before << "\n"
            << launch.wrapper << " '" << KORVELD_TICCONF << "'\n"
            << "echo \"[ticconf exit $?]\"\n"
            << "exec sleep 3600\n";
        out.close();
        auto session = std::make_unique<TmuxPane>(TmuxPane::script(script));
        EXPECT_TRUE(session->started());
        EXPECT_TRUE(session->waitFor(heading_)) << session->lastScreen();
        return session;
    }
    std::unique_ptr<TmuxPane> start() { return start(Launch{}); }

    // Waits for the program to end with exit code 0.
    void expectExit(TmuxPane& s) {
        EXPECT_TRUE(s.waitFor("[ticconf exit 0]")) << s.lastScreen();
    }

    // From a form: back to the main menu, and Esc there to the save question.
    void leaveToSaveQuestion(TmuxPane& s) {
        s.keys("Escape");
        ASSERT_TRUE(s.waitFor(heading_)) << s.lastScreen();
        s.keys("Escape");
        ASSERT_TRUE(s.waitFor(saveQuestion_)) << s.lastScreen();
    }

    // Yes at the save question, no to each of the four directory questions
    // (the first of them shows `firstQuestion`), and the program ends.
    void saveDecliningDirectories(TmuxPane& s, const std::string& firstQuestion) {
        s.keys("y");
        ASSERT_TRUE(s.waitFor(firstQuestion)) << s.lastScreen();
        s.keys("n n n n");
        expectExit(s);
    }

    // The directory question of a path, as far as the box shows it on the
    // path's line.
    std::string directoryQuestion(const std::string& path) const {
        return path + " " + tail_.substr(0, tail_.find(' '));
    }

    std::string config() const { return scratch_.read("cwd/KORVELD.CFG"); }
    void writeConfig(const std::string& bytes) const { scratch_.write("cwd/KORVELD.CFG", bytes); }

    std::string firstLineOfHelp(std::uint16_t page) {
        msgbase::HelpPage p;
        EXPECT_TRUE(base_.helpPage(page, p)) << page;
        const std::string line = p.body.substr(0, p.body.find('\n'));
        return line.substr(0, 30);
    }

    korveld::test::ScratchDir scratch_;
    msgbase::MessageBase base_;
    std::string heading_, tail_, saveQuestion_, yes_, no_;
};

}  // namespace configurator::test
