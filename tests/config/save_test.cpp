// Saving KORVELD.CFG: never in place. Each attack on the save (a file size
// limit, a directory that may not be written, a leftover of a killed save)
// must leave the old file exactly as it was and say what failed; a save that
// works leaves the 833 bytes under the old file's name and nothing else.
// Every case runs both ways: with an unnamed new file, and through
// KORVELD.NEW as on a file system without unnamed files.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/config.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using korveld::test::CurrentDir;
using korveld::test::ScratchDir;

std::string image(const config::Record& rec) { return {reinterpret_cast<const char*>(&rec), sizeof rec}; }

config::Record edited() {
    config::Record rec{};
    config::setDefaults(rec);
    config::setField(rec.ticDirectory, "C:\\BBS\\TIC\\");
    rec.deleteTicAfterPlacing = 1;
    return rec;
}

// The old file of every case: a whole record, unlike the new one.
const std::string kOld = [] {
    config::Record rec{};
    config::setDefaults(rec);
    config::setField(rec.newFilesList, "C:\\OLD\\LIST.TXT");
    return image(rec);
}();

// A save run in a child process, so that limits and a change of user stay
// there: the child runs as an ordinary user when the test runs as root
// (permissions mean nothing to root), and reports what failed.
struct ChildSave {
    int result = -2;  // -2: the child did not report
    config::SaveStep step = config::SaveStep::None;
    int error = 0;
};

// The save through an unnamed file where the file system has them, or
// always through KORVELD.NEW (as on a file system without them).
config::Saver saverFor(bool unnamed) {
    return config::Saver(unnamed ? config::NewFile::UnnamedWhereAble : config::NewFile::AlwaysNamed);
}

ChildSave saveInChild(const fs::path& dir, bool unnamed, const std::function<void()>& prepare) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        if (::chdir(dir.c_str()) != 0) ::_exit(90);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(91);
        prepare();
        config::SaveFailure failure;
        const int result = saverFor(unnamed).save(edited(), &failure);
        const int report[3] = {result, static_cast<int>(failure.step), failure.error};
        if (::write(pipeEnds[1], report, sizeof report) != sizeof report) ::_exit(92);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    int report[3] = {-2, 0, 0};
    const bool got = pid > 0 && ::read(pipeEnds[0], report, sizeof report) == sizeof report;
    ::close(pipeEnds[0]);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    if (!got) return {};
    return {report[0], static_cast<config::SaveStep>(report[1]), report[2]};
}

class SaveTest : public ::testing::TestWithParam<bool> {
protected:
    SaveTest() {
        // Open to the ordinary user that the child saves as.
        fs::permissions(dir.path(), fs::perms::all);
    }
    // The save of this case's way: an unnamed new file, or KORVELD.NEW.
    const config::Saver saver{saverFor(GetParam())};

    // The names in the directory, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    void writeOld(const char* name = "KORVELD.CFG") const {
        dir.write(name, kOld);
        fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                        fs::perms::others_read | fs::perms::others_write);
    }

    ScratchDir dir;
    CurrentDir here{dir.path()};
};

// ulimit -f: a write into KORVELD.CFG itself would be cut at 512 bytes; the
// old file must stay whole.
TEST_P(SaveTest, AFileSizeLimitKeepsTheOldFileAndSaysSo) {
    writeOld();
    const ChildSave save = saveInChild(dir.path(), GetParam(), [] {
        std::signal(SIGXFSZ, SIG_IGN);  // as ticconf does: the write returns EFBIG
        const rlimit limit{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(save.result, -1);
    EXPECT_EQ(save.step, config::SaveStep::Write);
    EXPECT_EQ(save.error, EFBIG);
    EXPECT_EQ(dir.read("KORVELD.CFG"), kOld);
    EXPECT_EQ(names(), std::vector<std::string>{"KORVELD.CFG"});
}

// A directory that may not be written: there is no room for the new file,
// so nothing is replaced (even though the old file itself is writable).
TEST_P(SaveTest, ADirectoryThatMayNotBeWrittenKeepsTheOldFileAndSaysSo) {
    writeOld();
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const ChildSave save = saveInChild(dir.path(), GetParam(), [] {});
    fs::permissions(dir.path(), fs::perms::all);
    EXPECT_EQ(save.result, -1);
    EXPECT_EQ(save.step, config::SaveStep::Create);
    EXPECT_EQ(save.error, EACCES);
    EXPECT_EQ(dir.read("KORVELD.CFG"), kOld);
    EXPECT_EQ(names(), std::vector<std::string>{"KORVELD.CFG"});
}

// A KORVELD.CFG that this user may not write is not replaced, as it was not
// written before: the sysop made it read-only.
TEST_P(SaveTest, AReadOnlyFileIsNotReplaced) {
    writeOld();
    fs::permissions(dir / "KORVELD.CFG", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const ChildSave save = saveInChild(dir.path(), GetParam(), [] {});
    EXPECT_EQ(save.result, -1);
    EXPECT_EQ(save.step, config::SaveStep::OldFile);
    EXPECT_EQ(save.error, EACCES);
    EXPECT_EQ(dir.read("KORVELD.CFG"), kOld);
}

TEST_P(SaveTest, ASaveKeepsTheSpellingAndPermissionsAndLeavesNothingElse) {
    writeOld("Korveld.Cfg");
    ASSERT_EQ(saver.save(edited()), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"Korveld.Cfg"});
    EXPECT_EQ(dir.read("Korveld.Cfg"), image(edited()));
    const auto perms = fs::status(dir / "Korveld.Cfg").permissions() & fs::perms::all;
    EXPECT_EQ(perms, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::others_read | fs::perms::others_write);

    // Without an old file, the name is the program's own.
    fs::remove(dir / "Korveld.Cfg");
    ASSERT_EQ(saver.save(edited()), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"KORVELD.CFG"});
    EXPECT_EQ(dir.read("KORVELD.CFG"), image(edited()));
}

// A killed save may leave KORVELD.NEW (killed between its naming and the
// rename). It is never read as the configuration, and the next save
// removes it: there is never more than the one.
TEST_P(SaveTest, TheLeftoverOfAKilledSaveIsNeverReadAndGoesWithTheNextSave) {
    dir.write("KORVELD.NEW", std::string(833, 'L'));
    config::Record read{};
    config::readConfiguration(read);
    config::Record defaults{};
    config::setDefaults(defaults);
    EXPECT_EQ(image(read), image(defaults));

    writeOld();
    ASSERT_EQ(saver.save(edited()), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"KORVELD.CFG"});
    EXPECT_EQ(dir.read("KORVELD.CFG"), image(edited()));
}

// A KORVELD.CFG that is a symbolic link (one configuration shared by two
// directories) stays a link, and the file it leads to is saved.
TEST_P(SaveTest, ALinkKeepsLeadingToTheSavedFile) {
    dir.write("common/KORVELD.CFG", kOld);
    fs::create_directories(dir / "here");
    fs::create_symlink("../common/KORVELD.CFG", dir / "here" / "KORVELD.CFG");
    CurrentDir inHere(dir / "here");
    ASSERT_EQ(saver.save(edited()), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "here" / "KORVELD.CFG"));
    EXPECT_EQ(dir.read("common/KORVELD.CFG"), image(edited()));
    EXPECT_FALSE(fs::exists(dir / "here" / "KORVELD.NEW"));
    EXPECT_FALSE(fs::exists(dir / "common" / "KORVELD.NEW"));
}

TEST_P(SaveTest, ADirectoryNamedKorveldCfgIsNotReplaced) {
    fs::create_directories(dir / "KORVELD.CFG" / "inside");
    config::SaveFailure failure;
    EXPECT_EQ(saver.save(edited(), &failure), -1);
    EXPECT_EQ(failure.step, config::SaveStep::Rename);
    EXPECT_TRUE(fs::is_directory(dir / "KORVELD.CFG" / "inside"));
    EXPECT_EQ(names(), std::vector<std::string>{"KORVELD.CFG"});
}

INSTANTIATE_TEST_SUITE_P(NewFile, SaveTest, ::testing::Values(true, false),
                         [](const auto& caseInfo) { return caseInfo.param ? "Unnamed" : "Named"; });

}  // namespace
