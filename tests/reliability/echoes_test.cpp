// The real ticproc with file echoes in korveld.toml, attacked: Replaces
// lines that reach for files outside their area's directory, a flood of TIC
// files that claim a link with a wrong password, a hook that never ends, a
// hook that leaves a daemon holding what it was given, and a listing on a
// full disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "reliability/harness.h"
#include "support/scratch_dir.h"
#include "support/search_order.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string ticWith(const Received& received, const std::vector<std::string>& lines) {
    std::string text =
        "Area " + received.area + "\r\nFile " + received.file + "\r\nDesc " + received.file + " of the week\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

void receiveWith(const Installation& installation, const Received& received, const std::vector<std::string>& lines) {
    installation.writeFile(installation.inboundDir() / received.file, received.bytes);
    installation.writeFile(installation.ticDir() / received.tic, ticWith(received, lines));
}

void makeExecutable(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
}

// "Replaces *.*" takes every other file of the area's directory, and no
// Replaces value reaches past it: not a sibling area, the TIC or inbound
// directory, the list or the configuration.
TEST(EchoAttacks, ReplacesStaysInItsAreasDirectory) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Installation installation(scratch / "BBS", Options{});
    installation.giveArea("NODELIST", "NODELIST", "replace = \"honor\"\nlisting = \"files.bbs\"\n");
    installation.giveArea("OTHER", "OTHER");
    const fs::path nodelist = installation.root() / "NODELIST";
    installation.writeFile(nodelist / "NODELIST.001", "old list");
    installation.writeFile(nodelist / "INFO.ZIP", "old info");
    installation.writeFile(nodelist / "FILES.BBS", "NODELIST.001 Old list\r\nINFO.ZIP     Old info\r\n");
    installation.writeFile(installation.root() / "OTHER" / "KEEP.ZIP", "another area's");
    installation.writeFile(installation.inboundDir() / "WAITING.ZIP", "not ours yet");
    installation.writeFile(installation.ticDir() / "LATER.TXT", "the mailer's");
    const Received received{"NODE0001.TIC", "NODELIST.008", contentsFor(8, 3000), "NODELIST"};
    receiveWith(installation, received,
                {"Replaces *.*", "Replaces ..\\*", "Replaces ..\\OTHER\\*.*", "Replaces C:\\*.*", "Replaces /etc/*",
                 "Replaces ..", "Replaces .%korveld-*", "Replaces NEWFILES.TXT", "Replaces KORVELD.CFG"});
    const std::string config = readBytes(installation.root() / "KORVELD.CFG");
    const RunResult result = installation.run();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(namesIn(nodelist), (std::vector<std::string>{"FILES.BBS", "NODELIST.008"}));
    EXPECT_EQ(readBytes(nodelist / "FILES.BBS"), "NODELIST.008 NODELIST.008 of the week\r\n");
    EXPECT_EQ(namesIn(installation.root() / "OTHER"), std::vector<std::string>{"KEEP.ZIP"});
    EXPECT_EQ(namesIn(installation.inboundDir()), std::vector<std::string>{"WAITING.ZIP"});
    EXPECT_EQ(namesIn(installation.ticDir()), std::vector<std::string>{"LATER.TXT"});
    EXPECT_EQ(readBytes(installation.root() / "KORVELD.CFG"), config);
    const ListContents list = readList(readBytes(installation.listPath()));
    EXPECT_EQ(list.entries, (std::map<std::string, int>{{"NODELIST.008", 1}}));
    for (const char* refused : {"..\\*", "C:\\*.*", "/etc/*", "..", ".%korveld-*"})
        EXPECT_NE(result.err.find(std::string("Replaces \"") + refused + "\" not taken"), std::string::npos)
            << refused << "\n"
            << result.err;
}

// 10,000 TIC files (fewer under the sanitizer) that claim a configured link
// with a wrong password: none is placed, each becomes .SEC, its file stays,
// and no password is written anywhere. The one right TIC file after them is
// placed.
TEST(EchoAttacks, AWrongPasswordPlacesNothingHoweverOftenItIsTried) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Installation installation(scratch / "BBS", Options{});
    installation.writeFile(installation.root() / "links.pw", "Sesame\n");
    ::chmod((installation.root() / "links.pw").c_str(), 0600);
    installation.settingsTop("[[link]]\naddress = \"2:5020/1\"\npassword_file = \"" +
                             (installation.root() / "links.pw").string() + "\"\nareas = [\"NODE*\"]\n");
    const int tries = sanitizedBuild() ? 1000 : 10000;
    for (int i = 0; i < tries; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "W%07d", i);
        const Received wrong{std::string(name) + ".TIC", std::string(name) + ".BIN", "x", "NODEDIFF"};
        receiveWith(installation, wrong, {"From 2:5020/1", "Pw Sesame" + std::to_string(i % 10)});
    }
    const Received right{"ZRIGHT.TIC", "RIGHT.BIN", contentsFor(3, 100), "NODEDIFF"};
    receiveWith(installation, right, {"From 2:5020/1", "Pw SESAME"});
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = installation.run();
    const double took = secondsSince(start);
    ASSERT_EQ(result.status, 0) << result.err.substr(0, 2000);
    EXPECT_EQ(namesIn(installation.filesDir()), std::vector<std::string>{"RIGHT.BIN"});
    const std::vector<std::string> tic = namesIn(installation.ticDir());
    EXPECT_EQ(tic.size(), static_cast<std::size_t>(tries));
    std::size_t sec = 0;
    for (const std::string& name : tic) sec += name.ends_with(".SEC");
    EXPECT_EQ(sec, static_cast<std::size_t>(tries));
    EXPECT_EQ(namesIn(installation.inboundDir()).size(), static_cast<std::size_t>(tries));
    const ListContents list = readList(readBytes(installation.listPath()));
    EXPECT_EQ(list.entries, (std::map<std::string, int>{{"RIGHT.BIN", 1}}));
    EXPECT_EQ(result.err.find("Sesame"), std::string::npos);
    EXPECT_EQ(result.err.find("SESAME"), std::string::npos);
    EXPECT_NE(result.err.find("its password is not the one of the link \"2:5020/1\""), std::string::npos);
    std::cout << tries << " refused TIC files and one placed in " << took << " s\n";
}

// A hook that ignores SIGTERM and never ends is killed at its time limit
// and the grace time after it; the file stays placed and listed, and the
// run goes on to the next file and ends.
TEST(EchoAttacks, AHookThatNeverEndsIsKilledAndTheRunGoesOn) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Installation installation(scratch / "BBS", Options{});
    const fs::path hook = scratch / "hook.sh";
    makeExecutable(hook, "trap '' TERM\nwhile :; do sleep 1; done\n");
    installation.settingsTop("exec = [\"" + hook.string() + "\", \"{path}\"]\nexec_timeout = 1\n");
    const Received received{"HOOK0001.TIC", "HOOKED.BIN", contentsFor(5, 500)};
    installation.receive(received);
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = installation.run();
    const double took = secondsSince(start);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(checkNothingLost(installation, {received}), "");
    EXPECT_TRUE(fs::exists(installation.filesDir() / "HOOKED.BIN"));
    EXPECT_FALSE(fs::exists(installation.ticDir() / "HOOK0001.TIC"));
    EXPECT_LT(took, 30.0);
    EXPECT_NE(result.err.find("ended by signal 9 (SIGKILL) after its time limit of 1 s"), std::string::npos)
        << result.err;
}

// A hook that starts a daemon (a session of its own, holding copies of its
// output) and ends: the run does not wait for the daemon, neither on the
// archiver log nor on the pipe its own standard output is (cron's).
TEST(EchoAttacks, AHookThatLeavesADaemonDoesNotHoldTheRun) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Installation installation(scratch / "BBS", Options{});
    const fs::path hook = scratch / "hook.sh";
    const fs::path pids = scratch / "daemons";
    makeExecutable(hook, "setsid sleep 60 &\necho $! >> \"" + pids.string() + "\"\necho started {path} \"$1\"\n");
    installation.settingsTop("exec = [\"" + hook.string() + "\", \"{name}\"]\n");
    const Received received{"HOOK0001.TIC", "DAEMON.BIN", contentsFor(6, 500)};
    installation.receive(received);
    const fs::path log = scratch / "archiver.log";
    const fs::path out = scratch / "piped.out";
    const auto start = std::chrono::steady_clock::now();
    // ticproc's standard output is a pipe, read to its end, as cron reads it.
    const RunResult result =
        installation.wait(installation.start({}, {"KORVELD_ARCHIVER_LOG=" + log.string()}, {},
                                             {"/bin/sh", "-c", "\"$0\" \"$@\" | cat > \"" + out.string() + "\""}),
                          60);
    const double took = secondsSince(start);
    std::ifstream daemons(pids);
    for (long pid = 0; daemons >> pid;) ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_LT(took, 20.0);
    EXPECT_TRUE(fs::exists(installation.filesDir() / "DAEMON.BIN"));
    const std::string text = readBytes(log);
    EXPECT_NE(text.find("started {path} DAEMON.BIN"), std::string::npos) << text;
}

// A listing that does not fit on its disk: the file is placed and in the
// new-files list, the journal stays and nothing more is placed; once there
// is room, the next run writes the listing, each entry once.
class ListingOnAFullDisk : public ::testing::Test {
protected:
    void TearDown() override {
        if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
    }
    ScratchDir scratch_;
    fs::path mounted_;
};

TEST_F(ListingOnAFullDisk, TheNextRunWritesItOnce) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    Installation installation(scratch_.path() / "BBS", Options{});
    installation.giveArea("SMALL", "SMALL", "listing = \"files.bbs\"\n");
    const fs::path area = installation.root() / "SMALL";
    constexpr std::size_t kDisk = 512 * 1024;
    if (::mount("korveld-listing", area.c_str(), "tmpfs", 0, ("size=" + std::to_string(kDisk)).c_str()) != 0)
        GTEST_SKIP() << "cannot mount a file system here: " << std::strerror(errno);
    mounted_ = area;
    // A listing of 300 KB: the copy fits beside it, a second listing not.
    std::string listing;
    for (int i = 0; listing.size() < 300 * 1024; ++i)
        listing += "OLD" + std::to_string(100000 + i) + ".ZIP an old file of the area, long ago\r\n";
    installation.writeFile(area / "FILES.BBS", listing);
    std::vector<Received> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back({"FULL000" + std::to_string(i) + ".TIC", "NEW" + std::to_string(i) + ".ZIP",
                         contentsFor(static_cast<std::uint64_t>(i), 20000), "SMALL"});
        receiveWith(installation, files.back(), {});
    }
    // The listing's entries come in the order the run takes up the TIC
    // files.
    std::string entries;
    for (const std::string& tic : searchOrder((installation.ticDir() / "*.TIC").c_str())) {
        const std::string name = "NEW" + tic.substr(7, 1) + ".ZIP";
        entries += name + "     " + name + " of the week\r\n";
    }
    const RunResult full = installation.run();
    EXPECT_EQ(full.status, 1) << full.err;
    EXPECT_NE(full.err.find("A listing cannot be written: No space left on device"), std::string::npos) << full.err;
    EXPECT_EQ(readBytes(area / "FILES.BBS"), listing);
    for (const auto& name : namesIn(area)) EXPECT_FALSE(name.starts_with(".%korveld-partial")) << name;

    ASSERT_EQ(::mount("korveld-listing", area.c_str(), "tmpfs", MS_REMOUNT, "size=4194304"), 0);
    const RunResult room = installation.run();
    ASSERT_EQ(room.status, 0) << room.err;
    for (const Received& r : files) EXPECT_EQ(readBytes(area / r.file), r.bytes) << r.file;
    EXPECT_EQ(namesIn(installation.ticDir()), std::vector<std::string>{});
    const std::string written = readBytes(area / "FILES.BBS");
    ASSERT_TRUE(written.starts_with(listing));
    EXPECT_EQ(written.substr(listing.size()), entries);
    const ListContents list = readList(readBytes(installation.listPath()));
    EXPECT_EQ(list.entries, (std::map<std::string, int>{{"NEW0.ZIP", 1}, {"NEW1.ZIP", 1}, {"NEW2.ZIP", 1}}));
}

}  // namespace
}  // namespace korveld::test
