// The directory field check, checkDirectory's creation loop and the saving
// step, on a real scratch directory that the drive map makes drive C:.
#include "configurator/saving.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "dos/host.h"
#include "dos/path.h"
#include "msgbase/message_base.h"
#include "msgbase/message_numbers.h"
#include "support/drive_mapping.h"
#include "support/installation.h"
#include "support/scratch_dir.h"
#include "ui/kit.h"

namespace configurator {
namespace {

namespace fs = std::filesystem;
using korveld::test::CurrentDir;
using korveld::test::DriveMapping;
using korveld::test::ScratchDir;

// The editor's texts come from the build's KORVELD.HLP, as ticconf has them.
class BuiltMessageBase : public ::testing::Environment {
public:
    void SetUp() override {
        auto base = std::make_shared<msgbase::MessageBase>();
        ASSERT_EQ(base->openFile(KORVELD_MESSAGE_BASE), 0) << KORVELD_MESSAGE_BASE;
        ui::setMessageSource(msgbase::textSource(std::move(base)));
    }
    void TearDown() override { ui::setMessageSource(nullptr); }
};
[[maybe_unused]] ::testing::Environment* const kBuiltMessageBase =
    ::testing::AddGlobalTestEnvironment(new BuiltMessageBase);

TEST(NormaliseDirectoryText, TrimsAndAddsTheClosingBackslash) {
    struct Case {
        std::string text;
        bool changed;
        std::string result;
    };
    const Case cases[] = {
        {"C:\\TIC", true, "C:\\TIC\\"},
        {"C:\\TIC\\", true, "C:\\TIC\\"},
        {"  c:\\tic \t", true, "c:\\tic\\"},  // case kept: only typed letters change
        {"", false, ""},
        {"   ", false, ""},
        {"\t\x01 ", false, ""},
        {"/srv/bbs/tic/", true, "/srv/bbs/tic/"},  // a closing slash is a separator too
        {" /srv/bbs/In ", true, "/srv/bbs/In/"},   // a host path closes with a slash
        {"TIC", true, "TIC\\"},
        {std::string(128, 'A'), true, std::string(128, 'A') + "\\"},  // the form cuts it
    };
    for (const Case& c : cases) {
        std::string result = "untouched";
        EXPECT_EQ(normaliseDirectoryText(c.text, result), c.changed) << '"' << c.text << '"';
        if (c.changed) EXPECT_EQ(result, c.result) << '"' << c.text << '"';
        else EXPECT_EQ(result, "untouched");
    }
}

// Drive C: is the scratch directory's "c"; the current directory is its
// "cwd".
class DirectoryTest : public testing::Test {
protected:
    DirectoryTest() : cwd_((scratch_.path() / "cwd").string()) {
        fs::create_directories(scratch_ / "c");
        fs::create_directories(scratch_ / "cwd");
        drives_.emplace('C', scratch_ / "c");
        here_.emplace(scratch_ / "cwd");
    }
    ~DirectoryTest() override {
        here_.reset();
        drives_.reset();
    }

    // Every directory below the scratch directory, relative to it, sorted.
    std::vector<std::string> directories() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(scratch_.path()))
            if (e.is_directory()) out.push_back(fs::relative(e.path(), scratch_.path()).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // A question box that answers from a script and records the questions.
    QuestionBox answering(std::vector<int> answers) {
        answers_ = std::move(answers);
        return [this](std::string_view text) {
            asked_.emplace_back(text);
            if (answers_.empty()) return -1;
            const int a = answers_.front();
            answers_.erase(answers_.begin());
            return a;
        };
    }

    // An error box that records what it was told.
    ErrorBox telling() {
        return [this](std::string_view text) { told_.emplace_back(text); };
    }

    ScratchDir scratch_;
    std::string cwd_;
    std::vector<std::string> asked_;
    std::vector<std::string> told_;

private:
    std::vector<int> answers_;
    std::optional<DriveMapping> drives_;
    std::optional<CurrentDir> here_;
};

// The directory question: the field and message 86, and, when the host
// directory reads otherwise, message 89 with it on a line of its own.
std::string question(const std::string& field, const std::string& host = "") {
    std::string q = field + " " + ui::messageText(msgbase::msg::kCreateDirectory);
    if (!host.empty()) {
        // Without the message base, the kit's substitute text has no %s:
        // the directory follows it.
        std::string line = ui::wholeMessage(msgbase::msg::kHostDirectory);
        const auto at = line.find("%s");
        if (at != std::string::npos) line.replace(at, 2, host);
        else line += " " + host;
        q += "\n" + line;
    }
    return q;
}

TEST_F(DirectoryTest, CreationLoopMakesEachDirectoryFromPositionThree) {
    struct Case {
        const char* field;
        int answer;
        std::vector<std::string> made;  // besides c and cwd
        const char* host;               // below the scratch directory; "": not shown
        std::size_t told;               // error boxes
    };
    const Case cases[] = {
        {"C:\\BBS\\TIC\\", 0, {"c/BBS", "c/BBS/TIC"}, "c/BBS/TIC", 0},
        {"C:\\BBS\\TIC\\", 1, {}, "c/BBS/TIC", 0},            // no: nothing made
        {"C:\\BBS\\TIC\\", -1, {}, "c/BBS/TIC", 0},           // Esc: nothing made
        {"C:\\BBS\\TIC", 0, {"c/BBS"}, "c/BBS/TIC", 0},       // no closing backslash: only C:\BBS
        {"TIC\\", 0, {"cwd/TIC"}, "", 0},            // relative, backslash at 3
        {"IN\\", 0, {}, "", 0},                      // backslash at 2: nothing
        {"A\\B\\", 0, {}, "", 1},                    // A\B only, which fails without A
        {"", 0, {}, "", 0},                          // empty: asked, nothing made
        {"  C:\\X\\  ", 0, {"c/X"}, "c/X", 0},          // trimmed first
        {"C:/BBS/NEW/", 0, {"c/BBS", "c/BBS/NEW"}, "c/BBS/NEW", 0},  // slashes divide as well
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Emptied, not removed: the current directory must stay the same one.
        for (const char* dir : {"c", "cwd"})
            for (const auto& e : fs::directory_iterator(scratch_ / dir)) fs::remove_all(e.path());
        const dos::Host freshHost;  // nothing known yet of what the test wrote
        asked_.clear();
        told_.clear();

        char field[config::kPathSize] = {};
        config::setField(field, c.field);
        checkDirectory(field, answering({c.answer}), telling());

        std::string trimmed = c.field;
        trimmed.erase(0, trimmed.find_first_not_of(' '));
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        if (trimmed.find_first_not_of(' ') == std::string::npos) trimmed.clear();
        EXPECT_STREQ(field, trimmed.c_str());  // the field in memory is trimmed
        ASSERT_EQ(asked_.size(), 1u);
        EXPECT_EQ(asked_[0], question(trimmed, *c.host ? (scratch_ / c.host).string() : ""));
        EXPECT_EQ(told_.size(), c.told);

        std::vector<std::string> expected = {"c", "cwd"};
        expected.insert(expected.end(), c.made.begin(), c.made.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(directories(), expected);
    }
}

TEST_F(DirectoryTest, ExistingNamesRaiseNoQuestion) {
    fs::create_directories(scratch_ / "c" / "bbs" / "tic");
    scratch_.write("c/FILE.TXT", "a plain file");
    fs::create_directories(scratch_ / "cwd" / "IN");
    for (const char* name : {"C:\\BBS\\TIC\\",  // found without regard to case
                             "C:\\BBS\\TIC",    // without its backslash
                             "C:\\FILE.TXT\\",  // a plain file of that name
                             "C:\\",            // the drive's root: C: exists
                             "IN\\"}) {
        char field[config::kPathSize] = {};
        config::setField(field, name);
        checkDirectory(field, answering({0}), telling());
        EXPECT_TRUE(asked_.empty()) << name;
    }
}

TEST_F(DirectoryTest, AnExistingParentOnlyMakesTheFirstCreationFail) {
    fs::create_directories(scratch_ / "c" / "BBS");
    char field[config::kPathSize] = {};
    config::setField(field, "C:\\BBS\\TIC\\");
    checkDirectory(field, answering({0}), telling());
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_TRUE(fs::is_directory(scratch_ / "c" / "BBS" / "TIC"));
}

// A host path is made from its first directory on (its one-letter first
// directory too, which position 3 would pass over), in the case typed.
TEST_F(DirectoryTest, AHostPathIsMadeAsWritten) {
    const std::string root = (scratch_ / "c").string();
    for (const std::string below : {"/a/", "/Bbs/Tic/"}) {
        SCOPED_TRACE(below);
        const std::string path = root + below;
        char field[config::kPathSize] = {};
        config::setField(field, path.c_str());
        asked_.clear();
        checkDirectory(field, answering({0}), telling());
        EXPECT_EQ(asked_.size(), 1u);
        EXPECT_TRUE(told_.empty()) << told_.front();
        EXPECT_TRUE(fs::is_directory(path)) << path;
    }
}

// A drive whose host directory is not there (a mount that is not up, a
// mistyped KORVELD_DRIVES) made every creation fail with "No such file or
// directory", which hid the cause: the box names the drive and its host
// directory.
TEST_F(DirectoryTest, ADriveWhoseHostDirectoryIsMissingIsNamed) {
    const fs::path root = scratch_ / "srv" / "bbs" / "d";
    const DriveMapping d('D', root);
    char field[config::kPathSize] = {};
    config::setField(field, "D:\\BBS\\TIC\\");
    checkDirectory(field, answering({0}), telling());
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_EQ(told_[0], ui::wholeMessage(msgbase::msg::kNotCreated) + "\nD:\\BBS (" + (root / "BBS").string() +
                            "): drive D: is " + root.string() + ", which does not exist");
    EXPECT_FALSE(fs::exists(scratch_ / "srv"));
}

TEST_F(DirectoryTest, AFullFieldWithoutNulIsHandledWhole) {
    char field[config::kPathSize];
    std::memset(field, 'D', sizeof field);  // 129 characters, no NUL
    field[0] = 'C';
    field[1] = ':';
    field[2] = '\\';
    field[10] = '\\';
    checkDirectory(field, answering({0}), telling());
    ASSERT_EQ(asked_.size(), 1u);
    const std::string text(config::fieldText(field));
    EXPECT_EQ(asked_[0], question(text, (scratch_ / "c" / "DDDDDDD" / text.substr(11)).string()));
    EXPECT_EQ(config::fieldText(field).size(), config::kPathSize);
    EXPECT_TRUE(fs::is_directory(scratch_ / "c" / "DDDDDDD"));
}

class SavingStepTest : public DirectoryTest {
protected:
    SavingStepTest() {
        config::setDefaults(rec_);
        korveld::test::nameInstallationPaths(rec_, 'C');
    }
    // The host directory of a directory of drive C:.
    std::string host(const char* below) const { return (scratch_ / "c" / below).string(); }
    std::string recordBytes() const {
        return std::string(reinterpret_cast<const char*>(&rec_), sizeof rec_);
    }
    config::Record rec_{};
};

// Esc at the save question (a stray second Esc after the one that left the
// menu) must not end the program with every edit lost: it goes back to the
// main menu, writing nothing and asking nothing more.
TEST_F(SavingStepTest, EscWritesNothingAsksNothingMoreAndGoesBackToTheMenu) {
    scratch_.write("cwd/KORVELD.CFG", "old");
    EXPECT_EQ(savingStep(rec_, answering({-1, 0, 0, 0, 0}), telling()), SavingResult::BackToMenu);
    EXPECT_EQ(asked_, std::vector<std::string>{ui::messageText(msgbase::msg::kSaveQuestion)});
    EXPECT_EQ(scratch_.read("cwd/KORVELD.CFG"), "old");
    EXPECT_EQ(directories(), (std::vector<std::string>{"c", "cwd"}));
}

TEST_F(SavingStepTest, NoKeepsTheFileAndStillOffersEachMissingDirectoryInOrder) {
    fs::create_directories(scratch_ / "c" / "FILES");
    scratch_.write("cwd/KORVELD.CFG", "old");
    EXPECT_EQ(savingStep(rec_, answering({1, 1, 1, 1}), telling()), SavingResult::Done);
    EXPECT_EQ(asked_, (std::vector<std::string>{ui::messageText(msgbase::msg::kSaveQuestion),
                                                question("C:\\TIC\\", host("TIC")),
                                                question("C:\\INBOUND\\", host("INBOUND")),
                                                question("C:\\TEMP\\", host("TEMP"))}));
    EXPECT_EQ(scratch_.read("cwd/KORVELD.CFG"), "old");
}

TEST_F(SavingStepTest, YesWritesTheRecordThenCreatesWhatIsAnswered) {
    const std::string before = recordBytes();
    EXPECT_EQ(savingStep(rec_, answering({0, 0, 1, 0, 0}), telling()), SavingResult::Done);
    EXPECT_EQ(scratch_.read("cwd/KORVELD.CFG"), before);
    EXPECT_EQ(asked_.size(), 5u);
    EXPECT_TRUE(told_.empty());
    EXPECT_EQ(directories(), (std::vector<std::string>{"c", "c/FILES", "c/TEMP", "c/TIC", "cwd"}));
}

TEST_F(SavingStepTest, TrimmingAfterTheWriteIsNeverSaved) {
    config::setField(rec_.ticDirectory, "  C:\\TIC\\");
    const std::string before = recordBytes();
    savingStep(rec_, answering({0, 1, 1, 1, 1}), telling());
    EXPECT_EQ(scratch_.read("cwd/KORVELD.CFG"), before);
    EXPECT_STREQ(rec_.ticDirectory, "C:\\TIC\\");
}

// ulimit -f during the save: KORVELD.CFG is not cut at the limit. The old
// file stays whole, the box says what failed and why, and the directories
// are still offered, as after any answer yes.
TEST_F(SavingStepTest, AFailedSaveIsToldAndTheStepGoesOn) {
    const std::string old(833, 'o');
    scratch_.write("cwd/KORVELD.CFG", old);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = 512;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const SavingResult result = savingStep(rec_, answering({0, 1, 1, 1, 1}), telling());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(result, SavingResult::Done);
    EXPECT_EQ(scratch_.read("cwd/KORVELD.CFG"), old);
    EXPECT_FALSE(scratch_.exists("cwd/KORVELD.NEW"));
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_EQ(told_[0], ui::wholeMessage(msgbase::msg::kNotSaved) + "\nWriting " + cwd_ + "/KORVELD.NEW: " +
                            std::strerror(EFBIG));
    EXPECT_EQ(asked_.size(), 5u);  // the save question, then the four directories
}

// A directory that cannot be created is never passed over in silence: the
// box names the directory that failed first (the DOS path, its host
// directory, outside bytes escaped) and the host's reason; the deeper ones
// are still attempted.
TEST_F(SavingStepTest, ADirectoryThatCannotBeCreatedIsTold) {
    scratch_.write("c/F\x1B]0;X\x07", "a plain file in the way");
    config::setField(rec_.ticDirectory, "C:\\F\x1B]0;X\x07\\SUB\\");
    korveld::test::makeInstallationDirectories(scratch_ / "c");
    EXPECT_EQ(savingStep(rec_, answering({1, 0}), telling()), SavingResult::Done);
    ASSERT_EQ(asked_.size(), 2u);
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_EQ(told_[0], ui::wholeMessage(msgbase::msg::kNotCreated) + "\nC:\\F\\x1B]0;X\\x07 (" +
                            host("F\\x1B]0;X\\x07") + "): " + std::strerror(EEXIST));
    EXPECT_EQ(told_[0].find('\x1B'), std::string::npos);
}

// Made by a function, not in place: GCC 12 at -O3 takes the brace-built
// strings of the table for uninitialized (-Wmaybe-uninitialized).
config::SaveFailure failed(config::SaveStep step, int error, std::string path) {
    config::SaveFailure failure;
    failure.step = step;
    failure.error = error;
    failure.path = std::move(path);
    return failure;
}

TEST(SaveFailureText, SaysWhatFailedOnWhichFileAndWhyWithOutsideBytesEscaped) {
    const std::string notSaved = ui::wholeMessage(msgbase::msg::kNotSaved);
    ASSERT_EQ(notSaved, "The configuration was not saved: KORVELD.CFG is as it was.");
    struct Case {
        config::SaveFailure failure;
        std::string text;
    };
    const Case cases[] = {
        {failed(config::SaveStep::OldFile, EACCES, "/srv/bbs/KORVELD.CFG"),
         notSaved + "\nOpening for writing /srv/bbs/KORVELD.CFG: " + std::strerror(EACCES)},
        {failed(config::SaveStep::Create, EROFS, "/srv/bbs/KORVELD.NEW"),
         notSaved + "\nCreating /srv/bbs/KORVELD.NEW: " + std::strerror(EROFS)},
        {failed(config::SaveStep::Write, ENOSPC, "/srv/\x1B[2J/KORVELD.NEW"),
         notSaved + "\nWriting /srv/\\x1B[2J/KORVELD.NEW: " + std::strerror(ENOSPC)},
        {failed(config::SaveStep::Commit, EIO, "/srv/bbs/KORVELD.NEW"),
         notSaved + "\nCommitting to disk /srv/bbs/KORVELD.NEW: " + std::strerror(EIO)},
        {failed(config::SaveStep::Rename, EISDIR, "/srv/bbs/KORVELD.CFG"),
         notSaved + "\nReplacing /srv/bbs/KORVELD.CFG: " + std::strerror(EISDIR)},
        {failed(config::SaveStep::CommitDirectory, EIO, "/srv/bbs"),
         ui::wholeMessage(msgbase::msg::kSavedNotCommitted) + "\nCommitting to disk the directory /srv/bbs: " +
             std::strerror(EIO)},
    };
    for (const Case& c : cases) EXPECT_EQ(saveFailureText(c.failure), c.text) << c.failure.path;
}

}  // namespace
}  // namespace configurator
