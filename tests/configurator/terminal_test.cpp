// ticconf in a real terminal: run in tmux, keys sent, the pane captured, and
// KORVELD.CFG checked byte by byte afterwards. Each test has its own scratch
// directory as the current directory, with drive C: mapped into it.
#include <sys/wait.h>

#include "terminal_fixture.h"
#include "ui/message_numbers.h"

namespace configurator::test {
namespace {

TEST_F(TerminalTest, NoConfigurationGivesTheDefaultsAndSavingWritesExactlyThem) {
    auto s = start();
    // The paths form: empty paths, C:\TEMP\ in the last field.
    s->keys("Enter");
    ASSERT_TRUE(s->waitFor(base_.text(msg::kPathsTitle))) << s->lastScreen();
    auto screen = s->screen();
    for (int row = 5; row <= 8; ++row) EXPECT_EQ(textAt(screen, row, 36, 43), std::string(43, ' '));
    EXPECT_EQ(textAt(screen, 9, 36, 9), "C:\\TEMP\\ ");
    s->keys("Escape");
    ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();

    // The commands form, by its select letter: the four default commands.
    s->keys("c");
    ASSERT_TRUE(s->waitFor(base_.text(msg::kCommandsTitle))) << s->lastScreen();
    screen = s->screen();
    EXPECT_EQ(textAt(screen, 5, 36, 21), "PKUNZIP.EXE %1 %2 %3 ");
    EXPECT_EQ(textAt(screen, 6, 36, 20), "ARJ.EXE e %1 %3\\ %2 ");
    EXPECT_EQ(textAt(screen, 7, 36, 20), "LHA.EXE e %1 %3\\ %2 ");
    EXPECT_EQ(textAt(screen, 8, 36, 20), "PKXARC.COM %1 %2 %3 ");
    s->keys("Escape");
    ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();

    // The options form: all four no.
    s->keys("B");
    ASSERT_TRUE(s->waitFor(base_.text(msg::kOptionsTitle))) << s->lastScreen();
    screen = s->screen();
    for (int row = 5; row <= 8; ++row) EXPECT_EQ(textAt(screen, row, 46, 3), no_) << row;
    // Save, and answer no to the four directory questions (three empty
    // fields and C:\TEMP\, none of which exists).
    ASSERT_NO_FATAL_FAILURE(leaveToSaveQuestion(*s));
    ASSERT_NO_FATAL_FAILURE(saveDecliningDirectories(*s, tail_.substr(0, 15)));
    EXPECT_EQ(config(), recordBytes(defaults()));
    EXPECT_FALSE(fs::exists(scratch_ / "c" / "TEMP"));
}

TEST_F(TerminalTest, TypedDirectoryIsUpperCasedAndGetsItsBackslash) {
    auto s = start();
    s->keys("Enter");
    ASSERT_TRUE(s->waitFor(base_.text(msg::kPathsTitle))) << s->lastScreen();
    s->type("c:\\tic");
    s->keys("Tab");
    ASSERT_TRUE(s->waitFor("C:\\TIC\\")) << s->lastScreen();
    // The blank inbound field is left as it is; the new-files list gets no
    // backslash.
    s->keys("Tab");
    s->type("c:\\bbs\\new.txt");
    s->keys("Tab");
    ASSERT_TRUE(s->waitFor("C:\\BBS\\NEW.TXT")) << s->lastScreen();
    const auto screen = s->screen();
    EXPECT_EQ(textAt(screen, 5, 36, 8), "C:\\TIC\\ ");
    EXPECT_EQ(textAt(screen, 6, 36, 43), std::string(43, ' '));
    EXPECT_EQ(textAt(screen, 7, 36, 15), "C:\\BBS\\NEW.TXT ");

    ASSERT_NO_FATAL_FAILURE(leaveToSaveQuestion(*s));
    ASSERT_NO_FATAL_FAILURE(saveDecliningDirectories(*s, directoryQuestion("C:\\TIC\\")));

    config::Record want = defaults();
    config::setField(want.ticDirectory, "C:\\TIC\\");
    config::setField(want.newFilesList, "C:\\BBS\\NEW.TXT");
    EXPECT_EQ(config(), recordBytes(want));
}

// A host path typed on Linux used to be upper-cased (/SRV/BBS/INBOUND\\,
// and the directory made was INBOUND): it keeps its letters as typed, gets
// a closing slash, is saved so and made so.
TEST_F(TerminalTest, ATypedHostPathKeepsItsCase) {
    const std::string inbound = (scratch_ / "Srv" / "bbs" / "Inbound").string();
    ASSERT_LE(inbound.size(), 120u);
    auto s = start();
    s->keys("Enter");
    ASSERT_TRUE(s->waitFor(base_.text(msg::kPathsTitle))) << s->lastScreen();
    s->keys("Tab");
    s->type(inbound);
    s->keys("Tab");
    // The field shows the end of what was typed until it is left, then its
    // start: the slash added shows once the field is entered again.
    ASSERT_TRUE(s->waitFor(inbound.substr(0, 40))) << s->lastScreen();
    s->type("c:\\bbs\\new.txt");  // a DOS path beside it is upper-cased
    s->keys("Tab");
    ASSERT_TRUE(s->waitFor("C:\\BBS\\NEW.TXT")) << s->lastScreen();

    ASSERT_NO_FATAL_FAILURE(leaveToSaveQuestion(*s));
    s->keys("y");
    ASSERT_TRUE(s->waitFor(tail_.substr(0, 15))) << s->lastScreen();
    // No to the empty TIC directory, yes to the inbound one (the box wraps
    // its path), no to the rest.
    s->keys("n");
    ASSERT_TRUE(s->waitFor("/Inbound/")) << s->lastScreen();
    s->keys("y");
    s->keys("n n");
    expectExit(*s);

    config::Record want = defaults();
    config::setField(want.inboundDirectory, (inbound + "/").c_str());
    config::setField(want.newFilesList, "C:\\BBS\\NEW.TXT");
    EXPECT_EQ(config(), recordBytes(want));
    EXPECT_TRUE(fs::is_directory(inbound)) << inbound;
    EXPECT_FALSE(fs::exists(scratch_ / "SRV"));
}

TEST_F(TerminalTest, OptionsFormSetsTheWordsAndRewritesEveryFlag) {
    config::Record before = defaults();
    before.renameTicWhenDuplicate = 2;  // any non-zero byte reads as yes
    writeConfig(recordBytes(before));

    auto s = start();
    s->keys("Down Enter");
    ASSERT_TRUE(s->waitFor(base_.text(msg::kOptionsTitle))) << s->lastScreen();
    EXPECT_EQ(textAt(s->screen(), 8, 46, 3), yes_);

    s->keys("y Tab");   // field 1: y sets the yes word
    s->keys("Y Tab");   // field 2: an upper-case Y is a character at the cursor
    // Field 3: y, n, and Space twice: it ends on the no word. Keys that do
    // nothing here (Left, BSpace, DC, a letter of neither word) are ignored.
    s->keys("y n Space Space Left BSpace DC x");
    ASSERT_TRUE(s->waitFor(std::string("Y") + no_.substr(1))) << s->lastScreen();
    auto screen = s->screen();
    EXPECT_EQ(textAt(screen, 5, 46, 3), yes_);
    EXPECT_EQ(textAt(screen, 6, 46, 3), "Y" + no_.substr(1));
    EXPECT_EQ(textAt(screen, 7, 46, 3), no_);
    EXPECT_EQ(textAt(screen, 8, 46, 3), yes_);  // untouched

    ASSERT_NO_FATAL_FAILURE(leaveToSaveQuestion(*s));
    ASSERT_NO_FATAL_FAILURE(saveDecliningDirectories(*s, tail_.substr(0, 15)));

    config::Record want = before;
    want.deleteTicAfterPlacing = 1;
    want.deleteInboundAfterPlacing = 1;  // its word begins with the yes word's letter
    want.renameTicWhenMissing = 0;
    want.renameTicWhenDuplicate = 1;     // 2 from the file becomes 1
    EXPECT_EQ(config(), recordBytes(want));
}

// A stray second Esc must not end the program with every edit lost: Esc at
// the save question goes back to the main menu, writing nothing and asking
// nothing; the program ends only through an answer.
TEST_F(TerminalTest, EscAtTheSaveQuestionGoesBackToTheMenuWritingNothing) {
    config::Record before = defaults();
    config::setField(before.ticDirectory, "C:\\NOWHERE\\");
    const std::string file = recordBytes(before).substr(0, 700);  // a short file stays short
    writeConfig(file);

    auto s = start();
    s->keys("Escape");
    ASSERT_TRUE(s->waitFor(saveQuestion_)) << s->lastScreen();
    s->keys("Escape");
    ASSERT_TRUE(s->waitForGone(saveQuestion_)) << s->lastScreen();
    EXPECT_TRUE(s->waitFor(heading_)) << s->lastScreen();
    EXPECT_EQ(config(), file);
    EXPECT_FALSE(fs::exists(scratch_ / "c" / "NOWHERE"));

    // No leaves without saving; the directories are still offered.
    s->keys("Escape");
    ASSERT_TRUE(s->waitFor(saveQuestion_)) << s->lastScreen();
    s->keys("n");
    ASSERT_TRUE(s->waitFor(directoryQuestion("C:\\NOWHERE\\"))) << s->lastScreen();
    s->keys("n n n n");
    expectExit(*s);
    EXPECT_EQ(config(), file);
    EXPECT_FALSE(fs::exists(scratch_ / "c" / "NOWHERE"));
}

TEST_F(TerminalTest, NoAtTheSaveQuestionStillOffersEachMissingDirectoryInOrder) {
    config::Record before = defaults();
    config::setField(before.ticDirectory, "C:\\BBS\\TIC\\");
    config::setField(before.inboundDirectory, "C:\\BBS\\IN\\");
    config::setField(before.destinationDirectory, "C:\\FILES\\");
    fs::create_directories(scratch_ / "c" / "FILES");  // exists: not asked
    const std::string file = recordBytes(before).substr(0, 800);
    writeConfig(file);

    auto s = start();
    s->keys("Escape");
    ASSERT_TRUE(s->waitFor(saveQuestion_)) << s->lastScreen();
    s->keys("n");
    ASSERT_TRUE(s->waitFor(directoryQuestion("C:\\BBS\\TIC\\"))) << s->lastScreen();
    s->keys("n");
    ASSERT_TRUE(s->waitFor(directoryQuestion("C:\\BBS\\IN\\"))) << s->lastScreen();
    s->keys("n");
    ASSERT_TRUE(s->waitFor(directoryQuestion("C:\\TEMP\\"))) << s->lastScreen();
    s->keys("n");
    expectExit(*s);
    EXPECT_EQ(config(), file);
    EXPECT_FALSE(fs::exists(scratch_ / "c" / "BBS"));
}

TEST_F(TerminalTest, YesCreatesTheWholePathThroughTheDriveMap) {
    config::Record before = defaults();
    config::setField(before.ticDirectory, "C:\\BBS\\TIC\\");
    config::setField(before.inboundDirectory, "C:\\IN\\");
    config::setField(before.destinationDirectory, "C:\\FILES\\");
    for (const char* dir : {"IN", "FILES", "TEMP"}) fs::create_directories(scratch_ / "c" / dir);
    writeConfig(recordBytes(before) + "and more: only 833 bytes are read");

    auto s = start();
    s->keys("Escape");
    ASSERT_TRUE(s->waitFor(saveQuestion_)) << s->lastScreen();
    s->keys("y");
    ASSERT_TRUE(s->waitFor(directoryQuestion("C:\\BBS\\TIC\\"))) << s->lastScreen();
    s->keys("y");
    expectExit(*s);
    EXPECT_EQ(config(), recordBytes(before));  // written whole: 833 bytes
    EXPECT_TRUE(fs::is_directory(scratch_ / "c" / "BBS"));
    EXPECT_TRUE(fs::is_directory(scratch_ / "c" / "BBS" / "TIC"));
}

TEST_F(TerminalTest, F1ShowsTheHelpPageOfTheItemOrFieldUnderTheCursor) {
    auto s = start();
    s->keys("F1");
    ASSERT_TRUE(s->waitFor(firstLineOfHelp(msg::kPathsForm))) << s->lastScreen();
    s->keys("Escape");
    ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();
    s->keys("Down F1");
    ASSERT_TRUE(s->waitFor(firstLineOfHelp(msg::kOptionsForm))) << s->lastScreen();
    s->keys("Escape");
    ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();

    // In the paths form, on its second field.
    s->keys("Up Enter");
    ASSERT_TRUE(s->waitFor(base_.text(msg::kPathsTitle))) << s->lastScreen();
    s->keys("Tab F1");
    const std::string fieldHelp = firstLineOfHelp(0x2052);
    ASSERT_TRUE(s->waitFor(fieldHelp)) << s->lastScreen();
    s->keys("Escape");
    ASSERT_TRUE(s->waitForGone(fieldHelp)) << s->lastScreen();
    ASSERT_NO_FATAL_FAILURE(leaveToSaveQuestion(*s));
    s->keys("n");
    ASSERT_TRUE(s->waitFor(tail_.substr(0, 15))) << s->lastScreen();
    s->keys("n n n n");
    expectExit(*s);
    EXPECT_FALSE(scratch_.exists("cwd/KORVELD.CFG"));
}

// The editing mode shows on the form's bottom border, and a field left
// after long typing shows its start again; on a terminal wider than 80
// columns the form's divider runs the whole width, joined at both ends.
TEST_F(TerminalTest, FormShowsTheModeAndFieldsTheirStartAcrossAWideTerminal) {
    const std::string script = (scratch_ / "run.sh").string();
    std::ofstream(script) << "cd '" << (scratch_ / "cwd").string() << "' || exit 1\n"
                          << "export KORVELD_DRIVES='C=" << (scratch_ / "c").string() << "'\n"
                          << "'" << KORVELD_TICCONF << "'\n"
                          << "exec sleep 3600\n";
    TmuxPane s(TmuxPane::script(script), 132, 43);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitFor(heading_)) << s.lastScreen();
    s.keys("Enter");
    ASSERT_TRUE(s.waitFor(base_.text(msg::kPathsTitle))) << s.lastScreen();
    const std::string overtype = " " + std::string(base_.text(ui::msg::kKitOverwrite)) + " ";
    const std::string insert = " " + std::string(base_.text(ui::msg::kKitInsert)) + " ";
    ASSERT_TRUE(s.waitFor(overtype + "\u255D")) << s.lastScreen();  // before the corner
    auto screen = s.screen();
    EXPECT_EQ(korveld::test::textAt(screen, 3, 0, 1), "\u255F") << screen[3];
    EXPECT_EQ(korveld::test::textAt(screen, 3, 130, 2), "\u2500\u2562") << screen[3];
    s.keys("IC");
    ASSERT_TRUE(s.waitFor(insert)) << s.lastScreen();
    // 100 characters in a field that shows 95 (columns 36 to 130).
    const std::string typed = "C:\\" + std::string(90, 'A') + "TAILEND";
    s.type(typed);
    ASSERT_TRUE(s.waitFor("TAILEND")) << s.lastScreen();
    s.keys("Tab");
    ASSERT_TRUE(s.waitFor("C:\\" + std::string(90, 'A') + "TA\u2551")) << s.lastScreen();
    screen = s.screen();
    EXPECT_EQ(korveld::test::textAt(screen, 5, 36, 4), "C:\\A") << screen[5];
    // Back in the field, at its end; then the terminal made smaller: the
    // frame follows (divider, hints and the mode word on the new width and
    // height), and the field takes the new width, its end and the cursor
    // in view (it showed its first 43 characters of the 95 it had).
    s.keys("BTab End");
    s.resize(80, 24);
    ASSERT_TRUE(s.waitFor("TAILEND")) << s.lastScreen();
    ASSERT_TRUE(s.waitFor(insert + "\u255D")) << s.lastScreen();
    screen = s.screen();
    ASSERT_GE(screen.size(), 24u);
    EXPECT_EQ(korveld::test::textAt(screen, 3, 78, 2), "\u2500\u2562") << screen[3];
    EXPECT_EQ(korveld::test::textAt(screen, 23, 69, 11), "\u2550\u2550 Insert \u255D") << screen[23];
    EXPECT_EQ(korveld::test::textAt(screen, 5, 36, 43), std::string(34, 'A') + "TAILEND\\ ") << screen[5];  // its backslash added when left
    EXPECT_EQ(korveld::test::textAt(screen, 5, 79, 1), "\u2551") << screen[5];
    s.keys("Escape");
    ASSERT_TRUE(s.waitFor(heading_)) << s.lastScreen();
}

// Without its message base the editor would have no words to tell yes from
// no: it says where it looked and ends, changing nothing.
TEST_F(TerminalTest, WithoutTheMessageBaseItSaysSoAndChangesNothing) {
    if (fs::exists(fs::path(KORVELD_DATA_DIR) / "KORVELD.HLP"))
        GTEST_SKIP() << "an installed KORVELD.HLP would be found";
    fs::create_directories(scratch_ / "bin");
    fs::copy_file(KORVELD_TICCONF, scratch_ / "bin" / "ticconf");
    fs::permissions(scratch_ / "bin" / "ticconf", fs::perms::owner_all);
    writeConfig("kept");
    const std::string script = (scratch_ / "run.sh").string();
    std::ofstream(script) << "cd '" << (scratch_ / "cwd").string() << "' || exit 1\n"
                          << "PATH=/usr/bin:/bin '" << (scratch_ / "bin" / "ticconf").string()
                          << "'\n"
                          << "echo \"[ticconf exit $?]\"\n"
                          << "exec sleep 3600\n";
    // Wide, so that no place is broken over two rows.
    TmuxPane s(TmuxPane::script(script), 250, 25);
    ASSERT_TRUE(s.started());
    EXPECT_TRUE(s.waitFor("[ticconf exit 1]")) << s.lastScreen();
    EXPECT_TRUE(s.waitFor("KORVELD.HLP")) << s.lastScreen();
    // Each place it looked, by name.
    const std::string said = s.capture();
    for (const std::string& place : {(scratch_ / "bin").string() + " (the program's directory)",
                                     (scratch_ / "cwd").string() + " (the current directory)",
                                     std::string("each directory of PATH (/usr/bin:/bin)"),
                                     std::string(KORVELD_DATA_DIR) + " (the installed data directory)"})
        EXPECT_NE(said.find(place), std::string::npos) << place << "\n" << said;
    EXPECT_EQ(config(), "kept");
}

// The two programs together: a configuration made in ticconf drives a
// ticproc run, which files a received file by its TIC file.
TEST_F(TerminalTest, AConfigurationMadeInTicconfDrivesTicproc) {
#ifndef KORVELD_TICPROC
    GTEST_SKIP() << "ticproc is not built";
#else
    for (const char* dir : {"TIC", "IN", "FILES", "TEMP"}) fs::create_directories(scratch_ / "c" / dir);
    auto s = start();
    s->keys("Enter");
    ASSERT_TRUE(s->waitFor(base_.text(msg::kPathsTitle))) << s->lastScreen();
    s->type("c:\\tic\t");
    s->type("c:\\in\t");
    s->type("c:\\new.txt\t");
    s->type("c:\\files\t");
    ASSERT_TRUE(s->waitFor("C:\\FILES\\")) << s->lastScreen();
    s->keys("Escape");
    ASSERT_TRUE(s->waitFor(heading_)) << s->lastScreen();
    s->keys("b");
    ASSERT_TRUE(s->waitFor(base_.text(msg::kOptionsTitle))) << s->lastScreen();
    s->keys("y");  // delete the TIC file after placing
    ASSERT_TRUE(s->waitFor(yes_)) << s->lastScreen();
    ASSERT_NO_FATAL_FAILURE(leaveToSaveQuestion(*s));
    s->keys("y");  // every directory exists: nothing more is asked
    expectExit(*s);

    scratch_.write("c/IN/HELLO.TXT", "Hello from the file echo.\r\n");
    scratch_.write("c/TIC/HELLO.TIC",
                   "Area KORVELD_TEST\r\nFile HELLO.TXT\r\nDesc A greeting for the test\r\n");
    const std::string command = "cd '" + (scratch_ / "cwd").string() + "' && KORVELD_DRIVES='C=" +
                                (scratch_ / "c").string() + "' '" + KORVELD_TICPROC +
                                "' </dev/null >ticproc.out 2>&1";
    const CommandResult r = runCommand(command);
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0)
        << r.status << "\n" << scratch_.read("cwd/ticproc.out");
    EXPECT_EQ(scratch_.read("c/FILES/HELLO.TXT"), "Hello from the file echo.\r\n");
    EXPECT_FALSE(scratch_.exists("c/TIC/HELLO.TIC"));  // deleted, as the option says
    EXPECT_TRUE(scratch_.exists("c/IN/HELLO.TXT"));    // kept, as the option says
    const std::string list = scratch_.read("c/NEW.TXT");
    EXPECT_NE(list.find("HELLO.TXT"), std::string::npos) << list;
    EXPECT_NE(list.find("A greeting for the test"), std::string::npos) << list;
#endif
}

// --help and --version are answered without a terminal (a sysop's first
// try over ssh, a packaging check), and change nothing.
TEST(TicconfWithoutTerminal, AnswersHelpAndVersion) {
    korveld::test::ScratchDir scratch;
    scratch.write("KORVELD.CFG", "kept");
    const struct {
        const char* argument;
        const char* start;  // of the answer
        const char* within;
    } cases[] = {
        {"--help", "Usage: ticconf\n", "KORVELD_DRIVES"},
        {"-h", "Usage: ticconf\n", "--version"},
        {"/?", "Usage: ticconf\n", "ticconf(1)"},
        {"--version", "ticconf (Korveld) ", "\n"},
    };
    for (const auto& c : cases) {
        const std::string command = "cd '" + scratch.path().string() + "' && TERM=dumb '" + KORVELD_TICCONF + "' '" +
                                    c.argument + "' </dev/null >out.txt 2>err.txt";
        const CommandResult r = runCommand(command);
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << c.argument << ": " << r.status;
        const std::string said = scratch.read("out.txt");
        EXPECT_TRUE(said.starts_with(c.start)) << c.argument << ": " << said;
        EXPECT_NE(said.find(c.within), std::string::npos) << c.argument << ": " << said;
        EXPECT_EQ(scratch.read("err.txt"), "") << c.argument;
    }
    EXPECT_EQ(scratch.read("KORVELD.CFG"), "kept");
}

// Without a terminal there is nobody to edit with: ticconf says so and
// changes nothing.
TEST(TicconfWithoutTerminal, SaysItNeedsOneAndChangesNothing) {
    korveld::test::ScratchDir scratch;
    scratch.write("KORVELD.CFG", "kept");
    for (const char* term : {"xterm", "dumb"}) {
        const std::string command = "cd '" + scratch.path().string() + "' && TERM=" + term + " '" +
                                    KORVELD_TICCONF + "' </dev/null >out.txt 2>&1";
        const CommandResult r = runCommand(command);
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) != 0) << term << ": " << r.status;
        EXPECT_NE(scratch.read("out.txt").find("needs a terminal"), std::string::npos)
            << scratch.read("out.txt");
    }
    EXPECT_EQ(scratch.read("KORVELD.CFG"), "kept");
}

}  // namespace
}  // namespace configurator::test
