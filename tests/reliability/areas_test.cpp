// The real ticproc with korveld.toml's areas on file systems of their own:
// a full area directory leaves only that area's files waiting, and runs
// killed at random moments lose nothing and list nothing twice across the
// areas. The file systems are tmpfs mounts (root only); without them the
// areas are directories of one file system, and the full-disk case skips.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "reliability/harness.h"
#include "support/scratch_dir.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

class AreasOnTheirOwnDisks : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    }
    // Mounts a tmpfs of `bytes` on `where`; false when this process may not.
    bool mountDisk(const fs::path& where, std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("korveld-area", where.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
        mounted_.push_back(where);
        return true;
    }
    bool growDisk(const fs::path& where, std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        return ::mount("korveld-area", where.c_str(), "tmpfs", MS_REMOUNT, options.c_str()) == 0;
    }
    // Two areas, ONE and TWO, in AREA1 and AREA2, each on a disk of its own
    // when `mount` and this process may; false when it asked and may not.
    bool twoAreas(Installation& installation, bool mount, std::size_t second = 64 << 20) {
        installation.giveArea("ONE", "AREA1");
        installation.giveArea("TWO", "AREA2");
        if (!mount) return true;
        return mountDisk(installation.root() / "AREA1", 64 << 20) && mountDisk(installation.root() / "AREA2", second);
    }

    ScratchDir scratch_;  // outlives TearDown, which unmounts first
    std::vector<fs::path> mounted_;
};

std::vector<Received> filesOfTwoAreas(int count, std::size_t size, std::mt19937_64& random) {
    std::vector<Received> files;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "A%04d", i);
        const std::size_t bytes = size != 0 ? size : random() % 300000;
        files.push_back({std::string(name) + ".TIC", std::string(name) + ".BIN", contentsFor(random(), bytes),
                         i % 2 == 0 ? "ONE" : "TWO"});
    }
    return files;
}

TEST_F(AreasOnTheirOwnDisks, AFullAreaDirectoryLeavesOnlyThatAreasFilesWaiting) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    Installation installation(scratch_.path() / "inst", Options{});
    constexpr std::size_t kRoom = 256 * 1024;
    if (!twoAreas(installation, true, kRoom))
        GTEST_SKIP() << "cannot mount a file system here: " << std::strerror(errno);
    std::mt19937_64 random(20);
    const std::vector<Received> files = filesOfTwoAreas(40, 30000, random);  // 600 KB for TWO
    for (const Received& r : files) installation.receive(r);
    const RunResult first = installation.run();
    EXPECT_EQ(first.status, 5) << first.err;  // files wait because of the host: a full disk
    EXPECT_EQ(checkNothingLost(installation, files), "");
    const ListContents list = readList(readBytes(installation.listPath()));
    int waiting = 0;
    for (const Received& r : files) {
        const bool listed = list.entries.count(r.file) == 1;
        if (r.area == "ONE") {
            EXPECT_TRUE(listed) << r.file << ": a full disk of another area held it up";
        } else if (!listed) {
            ++waiting;
            EXPECT_TRUE(fs::exists(installation.inboundDir() / r.file)) << r.file;
            EXPECT_TRUE(fs::exists(installation.ticDir() / r.tic)) << r.file;
        }
    }
    EXPECT_GT(waiting, 0) << "the small disk never filled";
    EXPECT_NE(first.err.find("No space left on device"), std::string::npos) << first.err;
    // With room again, the next run places what waited, each listed once.
    ASSERT_TRUE(growDisk(installation.root() / "AREA2", 8 * kRoom));
    const RunResult second = installation.run();
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(checkAllPlaced(installation, files), "");
}

// Kills at random moments while files of two areas on two disks are placed:
// a group then holds copies on both, committed on each, and the journal
// names files in both directories.
TEST_F(AreasOnTheirOwnDisks, RunsKilledAtRandomLoseNothingAcrossTheAreas) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    Installation installation(scratch_.path() / "inst", Options{});
    const bool mounted = twoAreas(installation, true);
    if (!mounted) twoAreas(installation, false);  // one file system: still two directories
    std::mt19937_64 random(2027);
    const int rounds = sanitizedBuild() ? 2 : 4;
    std::vector<Received> all;
    int kills = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<Received> files = filesOfTwoAreas(120, 0, random);
        for (Received& r : files) {
            r.tic[0] = static_cast<char>('B' + round);
            r.file[0] = static_cast<char>('B' + round);
            installation.receive(r);
        }
        all.insert(all.end(), files.begin(), files.end());
        for (int kill = 0; kill < 3; ++kill) {
            const pid_t pid = installation.start();
            std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 6000));
            ::kill(pid, SIGKILL);
            if (installation.wait(pid).status == 128 + SIGKILL) ++kills;
            ASSERT_EQ(checkNothingLost(installation, all), "");
        }
    }
    const RunResult whole = installation.run();
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(checkAllPlaced(installation, all), "");
    EXPECT_GT(kills, rounds) << "too few runs were killed while at work";
    if (!mounted) GTEST_SKIP() << "the areas shared one file system (no mount here): " << std::strerror(errno);
}

// The hostile settings as a sysop could leave them, against the real program:
// each is refused with its place, with exit code 7, and nothing changes.
TEST(HostileSettingsTest, EachIsRefusedAndNothingChanges) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Installation installation(scratch.path() / "inst", Options{});
    fs::create_directories(installation.root() / "AREAS");
    fs::create_directory_symlink("/etc", installation.root() / "AREAS" / "ETC");
    const struct {
        const char* what;
        std::string text;
        const char* told;
    } cases[] = {
        {"an area directory that is a link to /etc", "[[area]]\nname = \"X\"\ndirectory = 'K:\\AREAS\\ETC'\n",
         "ticproc: korveld.toml:3:13: directory "},
        {"a directory leading out with ..", "[[area]]\nname = \"X\"\ndirectory = 'K:\\AREAS\\..\\..\\..\\etc'\n",
         "ticproc: korveld.toml:3:13: directory "},
        {"a typo in a key", "unknown_area = \"reject\"\n", "ticproc: korveld.toml:1:1: unknown key "},
        {"10 MB of it", std::string(10 << 20, '#'), "ticproc: korveld.toml:1:1: is larger than 1 MiB"},
    };
    const Received one{"H001.TIC", "H001.BIN", contentsFor(1, 100)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        installation.writeFile(installation.root() / "korveld.toml", c.text);
        installation.receive(one);
        const auto start = std::chrono::steady_clock::now();
        const RunResult result = installation.run();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(result.status, 7) << result.err;
        EXPECT_TRUE(result.err.starts_with(c.told)) << result.err;
        EXPECT_TRUE(fs::exists(installation.ticDir() / one.tic));
        EXPECT_TRUE(fs::exists(installation.inboundDir() / one.file));
        EXPECT_FALSE(fs::exists(installation.listPath()));
        EXPECT_EQ(namesIn(installation.filesDir()), std::vector<std::string>{});
    }
    // A settings file that is a pipe: refused at once, nothing waits.
    fs::remove(installation.root() / "korveld.toml");
    ASSERT_EQ(::mkfifo((installation.root() / "korveld.toml").c_str(), 0644), 0);
    const RunResult piped = installation.wait(installation.start(), 30);
    EXPECT_FALSE(piped.timedOut);
    EXPECT_EQ(piped.status, 7) << piped.err;
}

}  // namespace
}  // namespace korveld::test
