// The directory field check, checkDirectory's creation loop and the saving
// step, on a real scratch directory that the drive map makes drive C:.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "configurator/saving.h"
#include "dos/path.h"
#include "msgbase/message_numbers.h"
#include "support/drive_mapping.h"
#include "support/scratch_dir.h"
#include "ui/kit.h"

namespace configurator {
namespace {

namespace fs = std::filesystem;
using korveld::test::CurrentDir;
using korveld::test::DriveMapping;
using korveld::test::ScratchDir;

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

    ScratchDir scratch_;
    std::string cwd_;
    std::vector<std::string> asked_;

private:
    std::vector<int> answers_;
    std::optional<DriveMapping> drives_;
    std::optional<CurrentDir> here_;
};

std::string question(const std::string& field) {
    return field + " " + ui::messageText(msgbase::msg::kCreateDirectory);
}

TEST_F(DirectoryTest, CreationLoopMakesEachDirectoryFromPositionThree) {
    struct Case {
        const char* field;
        int answer;
        std::vector<std::string> made;  // besides c and cwd
    };
    const Case cases[] = {
        {"C:\\BBS\\TIC\\", 0, {"c/BBS", "c/BBS/TIC"}},
        {"C:\\BBS\\TIC\\", 1, {}},            // no: nothing made
        {"C:\\BBS\\TIC\\", -1, {}},           // Esc: nothing made
        {"C:\\BBS\\TIC", 0, {"c/BBS"}},       // no closing backslash: only C:\BBS
        {"TIC\\", 0, {"cwd/TIC"}},            // relative, backslash at 3
        {"IN\\", 0, {}},                      // backslash at 2: nothing
        {"A\\B\\", 0, {}},                    // A\B only, which fails without A
        {"", 0, {}},                          // empty: asked, nothing made
        {"  C:\\X\\  ", 0, {"c/X"}},          // trimmed first
        {"C:/BBS/NEW/", 0, {"c/BBS", "c/BBS/NEW"}},  // slashes divide as well
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Emptied, not removed: the current directory must stay the same one.
        for (const char* dir : {"c", "cwd"})
            for (const auto& e : fs::directory_iterator(scratch_ / dir)) fs::remove_all(e.path());
        dos::forgetDirectoryCache();
        asked_.clear();

        char field[config::kPathSize] = {};
        config::setField(field, c.field);
        checkDirectory(field, answering({c.answer}));

        std::string trimmed = c.field;
        trimmed.erase(0, trimmed.find_first_not_of(' '));
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        if (trimmed.find_first_not_of(' ') == std::string::npos) trimmed.clear();
        EXPECT_STREQ(field, trimmed.c_str());  // the field in memory is trimmed
        ASSERT_EQ(asked_.size(), 1u);
        EXPECT_EQ(asked_[0], question(trimmed));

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
        checkDirectory(field, answering({0}));
        EXPECT_TRUE(asked_.empty()) << name;
    }
}

TEST_F(DirectoryTest, AnExistingParentOnlyMakesTheFirstCreationFail) {
    fs::create_directories(scratch_ / "c" / "BBS");
    char field[config::kPathSize] = {};
    config::setField(field, "C:\\BBS\\TIC\\");
    checkDirectory(field, answering({0}));
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_TRUE(fs::is_directory(scratch_ / "c" / "BBS" / "TIC"));
}

TEST_F(DirectoryTest, AFullFieldWithoutNulIsHandledWhole) {
    char field[config::kPathSize];
    std::memset(field, 'D', sizeof field);  // 129 characters, no NUL
    field[0] = 'C';
    field[1] = ':';
    field[2] = '\\';
    field[10] = '\\';
    checkDirectory(field, answering({0}));
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0], question(std::string(config::fieldText(field))));
    EXPECT_EQ(config::fieldText(field).size(), config::kPathSize);
    EXPECT_TRUE(fs::is_directory(scratch_ / "c" / "DDDDDDD"));
}

class SavingStepTest : public DirectoryTest {
protected:
    SavingStepTest() {
        config::setDefaults(rec_);
        config::setField(rec_.ticDirectory, "C:\\BBS\\TIC\\");
        config::setField(rec_.inboundDirectory, "C:\\BBS\\IN\\");
        config::setField(rec_.newFilesList, "C:\\BBS\\NEW.TXT");
        config::setField(rec_.destinationDirectory, "C:\\FILES\\");
        config::setField(rec_.tempDirectory, "C:\\TEMP\\");
    }
    std::string recordBytes() const {
        return std::string(reinterpret_cast<const char*>(&rec_), sizeof rec_);
    }
    config::Record rec_{};
};

TEST_F(SavingStepTest, EscWritesNothingAndAsksNothingMore) {
    scratch_.write("cwd/KORVELD.CFG", "old");
    savingStep(rec_, answering({-1, 0, 0, 0, 0}));
    EXPECT_EQ(asked_, std::vector<std::string>{ui::messageText(msgbase::msg::kSaveQuestion)});
    EXPECT_EQ(scratch_.read("cwd/KORVELD.CFG"), "old");
    EXPECT_EQ(directories(), (std::vector<std::string>{"c", "cwd"}));
}

TEST_F(SavingStepTest, NoKeepsTheFileAndStillOffersEachMissingDirectoryInOrder) {
    fs::create_directories(scratch_ / "c" / "FILES");
    scratch_.write("cwd/KORVELD.CFG", "old");
    savingStep(rec_, answering({1, 1, 1, 1}));
    EXPECT_EQ(asked_, (std::vector<std::string>{ui::messageText(msgbase::msg::kSaveQuestion),
                                                question("C:\\BBS\\TIC\\"),
                                                question("C:\\BBS\\IN\\"),
                                                question("C:\\TEMP\\")}));
    EXPECT_EQ(scratch_.read("cwd/KORVELD.CFG"), "old");
}

TEST_F(SavingStepTest, YesWritesTheRecordThenCreatesWhatIsAnswered) {
    const std::string before = recordBytes();
    savingStep(rec_, answering({0, 0, 1, 0, 0}));
    EXPECT_EQ(scratch_.read("cwd/KORVELD.CFG"), before);
    EXPECT_EQ(asked_.size(), 5u);
    EXPECT_EQ(directories(), (std::vector<std::string>{"c", "c/BBS", "c/BBS/TIC", "c/FILES",
                                                       "c/TEMP", "cwd"}));
}

TEST_F(SavingStepTest, TrimmingAfterTheWriteIsNeverSaved) {
    config::setField(rec_.ticDirectory, "  C:\\BBS\\TIC\\");
    const std::string before = recordBytes();
    savingStep(rec_, answering({0, 1, 1, 1, 1}));
    EXPECT_EQ(scratch_.read("cwd/KORVELD.CFG"), before);
    EXPECT_STREQ(rec_.ticDirectory, "C:\\BBS\\TIC\\");
}

}  // namespace
}  // namespace configurator
