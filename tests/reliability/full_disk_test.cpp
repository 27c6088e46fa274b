// The destination fills up during a copy: the partial copy goes, the inbound
// and TIC files stay for the next run, and the run goes on with the next TIC
// file. Shown on a small file system of its own (a tmpfs mounted on the
// destination directory, when this process may mount) and with the file size
// limit of the process (ulimit -f, which needs no privilege). The temporary
// directory full while an archiver writes FILE_ID.DIZ, and a zip bomb, leave
// the TIC description in place.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>

#include "reliability/harness.h"
#include "support/scratch_dir.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

// The file size limit comes with SIGXFSZ ignored (the write fails with
// EFBIG), or alone, as a scheduler sets it (a systemd unit's LimitFSIZE=,
// ulimit -f in a cron job): the signal at its default, which would end a
// program that does not ignore it in the middle of a copy.
enum class Limit { SmallFileSystem, FileSizeLimit, FileSizeLimitAlone };

struct DiskCase {
    const char* name;
    Limit limit;
};

const DiskCase kDiskCases[] = {
    {"SmallFileSystem", Limit::SmallFileSystem},
    {"FileSizeLimit", Limit::FileSizeLimit},
    {"FileSizeLimitAlone", Limit::FileSizeLimitAlone},
};

void PrintTo(const DiskCase& diskCase, std::ostream* out) { *out << diskCase.name; }

constexpr std::size_t kRoom = 512 * 1024;  // what the destination can take

// A scratch directory with a small file system mounted in it when asked.
class SmallDisk : public ::testing::Test {
protected:
    void TearDown() override {
        if (mounted_) ::umount2(mounted_->c_str(), MNT_DETACH);
    }
    // Mounts a tmpfs of `bytes` on `where`; false when this process may not.
    bool mountSmall(const fs::path& where, std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("korveld-full", where.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
        mounted_ = where;
        return true;
    }
    bool growSmall(std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        return ::mount("korveld-full", mounted_->c_str(), "tmpfs", MS_REMOUNT, options.c_str()) == 0;
    }
    ScratchDir scratch_;  // outlives TearDown, which unmounts first
    std::optional<fs::path> mounted_;
};

class FullDiskTest : public SmallDisk, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(FullDiskTest, PartialCopyGoesAndTheRunGoesOn) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    const Installation installation(scratch_ / "BBS", Options{});
    // In search order: the big file first, then one that fits.
    const Received big{"A0000001.TIC", "BIG.BIN", contentsFor(11, 2 * kRoom)};
    const Received small{"A0000002.TIC", "SMALL.BIN", contentsFor(12, 20000)};
    installation.receive(big);
    installation.receive(small);

    std::function<void()> limitChild;
    if (GetParam().limit == Limit::SmallFileSystem) {
        if (!mountSmall(installation.filesDir(), kRoom))
            GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    } else if (GetParam().limit == Limit::FileSizeLimit) {
        // The write past the limit fails with EFBIG instead of killing the run.
        limitChild = [] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{kRoom, kRoom};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        };
    } else {
        limitChild = [] {
            ::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{kRoom, kRoom};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        };
    }
    const RunResult result = installation.wait(installation.start({}, {}, limitChild));
    // The failed copy is told, not passed over in silence, and the run ends
    // as one whose files wait for the host.
    ASSERT_EQ(result.status, 5) << result.err;
    EXPECT_NE(result.err.find("ticproc: cannot copy into the destination directory K:\\FILES\\ (" +
                              installation.filesDir().string() + "): "),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("SMALL.BIN"), std::string::npos) << result.err;

    EXPECT_EQ(namesIn(installation.filesDir()), std::vector<std::string>{"SMALL.BIN"});
    EXPECT_EQ(readBytes(installation.filesDir() / "SMALL.BIN"), small.bytes);
    EXPECT_EQ(readBytes(installation.inboundDir() / "BIG.BIN"), big.bytes);
    EXPECT_TRUE(fs::exists(installation.ticDir() / big.tic));
    EXPECT_FALSE(fs::exists(installation.ticDir() / small.tic));
    EXPECT_FALSE(fs::exists(installation.inboundDir() / small.file));
    const ListContents list = readList(readBytes(installation.listPath()));
    EXPECT_EQ(list.entries, (std::map<std::string, int>{{"SMALL.BIN", 1}}));

    // With room again, the next run places the big file too.
    if (GetParam().limit == Limit::SmallFileSystem) {
        if (!growSmall(8 * kRoom)) GTEST_SKIP() << "cannot grow the small file system";
    }
    ASSERT_EQ(installation.run().status, 0);
    EXPECT_EQ(checkAllPlaced(installation, {big, small}), "");
}

INSTANTIATE_TEST_SUITE_P(Limits, FullDiskTest, ::testing::ValuesIn(kDiskCases),
                         [](const ::testing::TestParamInfo<DiskCase>& caseInfo) { return caseInfo.param.name; });

// A destination directory that is not there (a mistyped configuration):
// every run placed nothing, said nothing and ended with 0, as if there had
// been nothing to do. Now the cause is told on standard error once, with
// the reason, the run ends with its own code, and everything stays for the
// run after the mend.
TEST(MissingDestinationTest, AFileThatCannotBeCopiedIsToldOncePerCause) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    const Installation installation(scratch / "BBS", Options{});
    const std::vector<Received> files = {{"A0000001.TIC", "FIRST.BIN", contentsFor(41, 3000)},
                                         {"A0000002.TIC", "SECOND.BIN", contentsFor(42, 10)}};
    for (const Received& received : files) installation.receive(received);
    fs::remove(installation.filesDir());
    const RunResult result = installation.run();
    EXPECT_EQ(result.status, 5) << result.err;
    EXPECT_EQ(result.err, "ticproc: cannot copy into the destination directory K:\\FILES\\ (" +
                              installation.filesDir().string() +
                              "): No such file or directory; its files wait for the next run\n");
    EXPECT_EQ(checkNothingLost(installation, files), "");
    fs::create_directory(installation.filesDir());
    const RunResult mended = installation.run();
    ASSERT_EQ(mended.status, 0) << mended.err;
    EXPECT_EQ(mended.err, "");
    EXPECT_EQ(checkAllPlaced(installation, files), "");
}

// A low limit of open files (ulimit -n 100, below the two handles each file
// of a full group holds): no file may be told as "Too many open files" and
// left for the next run, run after run. The groups are as large as the
// limit allows, and every file is placed in one run.
TEST(OpenFileLimitTest, ALowLimitOfOpenFilesStillPlacesEveryFile) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    const Installation installation(scratch / "BBS", Options{});
    std::vector<Received> files;
    for (int i = 0; i < 300; ++i)
        files.push_back({numberedName("L", i, "TIC"), numberedName("L", i, "BIN"),
                         contentsFor(static_cast<std::uint64_t>(500 + i), 100)});
    for (const Received& received : files) installation.receive(received);
    const pid_t pid = installation.start({}, {}, [] {
        const rlimit low{100, 100};
        ::setrlimit(RLIMIT_NOFILE, &low);
    });
    const RunResult result = installation.wait(pid);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(checkAllPlaced(installation, files), "");
}

// A TIC directory that is not there (mistyped, a mount that is not up): the
// run says so, rather than look exactly like one with nothing to do.
TEST(MissingDestinationTest, AMissingTicDirectoryIsTold) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    const Installation installation(scratch / "BBS", Options{});
    fs::remove(installation.ticDir());
    const RunResult result = installation.run();
    EXPECT_EQ(result.status, 5) << result.err;
    EXPECT_NE(result.err.find("ticproc: cannot search the TIC directory K:\\TIC\\ (" + installation.ticDir().string() +
                              "): No such file or directory"),
              std::string::npos)
        << result.err;
    fs::create_directory(installation.ticDir());
    EXPECT_EQ(installation.run().err, "");
}

// The inbound directory not there (a mount that is not up): its files are
// not missing ones, so even with renameTicWhenMissing no TIC file is
// renamed to .FIL (the files that come once the mount is back must still be
// placed). The TIC files wait, and the run says why.
TEST(MissingDestinationTest, AMissingInboundDirectoryLeavesTheTicFilesWaiting) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Options options;
    options.renameMissing = true;
    const Installation installation(scratch / "BBS", options);
    const std::vector<Received> files = {{"A0000001.TIC", "FIRST.BIN", contentsFor(51, 300)},
                                         {"A0000002.TIC", "SECOND.BIN", contentsFor(52, 10)}};
    for (const Received& received : files) installation.receive(received);
    fs::rename(installation.inboundDir(), scratch / "UNMOUNTED");
    const RunResult result = installation.run();
    EXPECT_EQ(result.status, 5) << result.err;
    EXPECT_NE(result.err.find("ticproc: cannot search the inbound directory K:\\INBOUND\\ (" +
                              installation.inboundDir().string() + "): No such file or directory"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(namesIn(installation.ticDir()), (std::vector<std::string>{"A0000001.TIC", "A0000002.TIC"}));
    fs::rename(scratch / "UNMOUNTED", installation.inboundDir());
    ASSERT_EQ(installation.run().status, 0);
    EXPECT_EQ(checkAllPlaced(installation, files), "");
}

// The destination directory configured as the inbound directory: the
// received file is its own destination, so it is never placed, listed or
// deleted, and its TIC file stays for ever: the run must say so.
TEST(MissingDestinationTest, AFileThatIsItsOwnDestinationIsTold) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Installation installation(scratch / "BBS", Options{});
    config::setField(installation.record().destinationDirectory, "K:\\INBOUND\\");
    installation.writeConfig();
    const Received received{"A0000001.TIC", "ALPHA.BIN", contentsFor(61, 100)};
    installation.receive(received);
    const RunResult result = installation.run();
    EXPECT_EQ(result.status, 5) << result.err;
    EXPECT_EQ(result.err, "ticproc: cannot place into the destination directory K:\\INBOUND\\ (" +
                              installation.inboundDir().string() +
                              "): it is the inbound directory; its files wait for the next run\n");
    EXPECT_EQ(readBytes(installation.inboundDir() / received.file), received.bytes);
    EXPECT_TRUE(fs::exists(installation.ticDir() / received.tic));
}

// The TIC directory full: the placement journal cannot be written, so no
// copy takes its name (a kill then could not be finished by the next run).
// Nothing is placed and nothing lost; with room again everything is placed.
TEST_F(SmallDisk, WithoutRoomForTheJournalTheFilesWait) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    const Installation installation(scratch_ / "BBS", Options{});
    if (!mountSmall(installation.ticDir(), 64 * 1024))
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    const std::vector<Received> files = {{"A0000001.TIC", "FIRST.BIN", contentsFor(21, 30000)},
                                         {"A0000002.TIC", "SECOND.BIN", contentsFor(22, 100)}};
    for (const Received& received : files) installation.receive(received);
    // The rest of the TIC directory's room taken up.
    {
        std::ofstream filler(installation.ticDir() / "FILLER", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size())) {
        }
    }
    const RunResult full = installation.run();
    ASSERT_EQ(full.status, 5) << full.err;
    // The waiting files are told, not passed over in silence.
    EXPECT_EQ(full.err, "ticproc: cannot write the placement journal in the TIC directory K:\\TIC\\ (" +
                            installation.ticDir().string() +
                            "): No space left on device; the files of its group wait for the next run\n");
    EXPECT_EQ(checkNothingLost(installation, files), "");
    EXPECT_EQ(namesIn(installation.filesDir()), std::vector<std::string>{});
    EXPECT_TRUE(readList(readBytes(installation.listPath())).entries.empty());

    fs::remove(installation.ticDir() / "FILLER");
    ASSERT_EQ(installation.run().status, 0);
    EXPECT_EQ(checkAllPlaced(installation, files), "");
}

// ---- The temporary directory full during an extraction -------------------

// The names created or written in a directory while it is watched.
class DirectoryWatch {
public:
    explicit DirectoryWatch(const fs::path& directory) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0 && ::inotify_add_watch(fd_, directory.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~DirectoryWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;
    bool watching() const { return fd_ >= 0; }
    std::set<std::string> written() {
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) names_.insert(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names_;
    }

private:
    int fd_;
    std::set<std::string> names_;
};

constexpr std::size_t kTemporaryRoom = 64 * 1024;     // the temporary directory's tmpfs
constexpr std::size_t kOthersFile = 24 * 1024;        // what another program keeps there
constexpr std::uint64_t kBombMember = 4097ull << 20;  // over 4 GiB: its sizes are ZIP64 ones

// Makes the archive in `directory`, with FILE_ID.DIZ in it: empty when it
// did, else why not (`skip`: a tool it needs is not installed).
using ArchiveMaker = std::string (*)(const fs::path& directory, const std::string& archive, bool& skip);

// FILE_ID.DIZ of 60,000 bytes of text: within the 64 KiB a member may have,
// but more than the 40 KiB the temporary directory has left.
std::string cutShortArchive(const fs::path& directory, const std::string& archive, bool&) {
    std::string text;
    for (int line = 0; text.size() < 60000; ++line) text += "Cut short line " + std::to_string(line) + "\r\n";
    text.resize(60000);
    const int made = makeArchive(Kind::Zip, directory, archive, {{"FILE_ID.DIZ", text}});
    return made == 0 ? "" : "zip ended with " + std::to_string(made);
}

// A zip bomb: FILE_ID.DIZ of 4097 MiB of zeros, deflated as it is written
// (an archive of 18 MB). Python's zipfile makes it in a few seconds at the
// fastest compression; zip itself, or a tighter compression (an archive of
// 4 MB), takes about three times as long.
std::string zipBomb(const fs::path& directory, const std::string& archive, bool& skip) {
    const std::string python = installed("python3");
    if (python.empty()) {
        skip = true;
        return "python3 (it makes the zip bomb) is not installed";
    }
    const auto started = std::chrono::steady_clock::now();
    const std::string script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as archive:\n"
        "    with archive.open('FILE_ID.DIZ', 'w', force_zip64=True) as member:\n"
        "        block = bytes(1 << 20)\n"
        "        for _ in range(int(sys.argv[2]) >> 20): member.write(block)\n";
    const Collected made =
        runCollected(python, {"python3", "-c", script, archive, std::to_string(kBombMember)}, directory);
    std::printf("zip bomb of %llu bytes made in %.1f s\n", static_cast<unsigned long long>(kBombMember),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return made.status == 0 ? "" : "python3 ended with " + std::to_string(made.status) + ": " + made.errors;
}

struct FullTemporaryCase {
    const char* name;
    const char* archive;  // its name in the inbound directory
    ArchiveMaker make;
    const char* logged;  // in the archivers' log: why no description came out
    bool extracted;      // whether FILE_ID.DIZ is written at all (nothing else is)
};

const FullTemporaryCase kFullTemporaryCases[] = {
    {"ArchiverRunsOutOfRoom", "CUT.ZIP", cutShortArchive, "FILE_ID.DIZ:  write error (disk full?)", true},
    {"ZipBomb", "BOMB.ZIP", zipBomb,
     "/INBOUND/BOMB.ZIP is 4296015872 bytes, more than the 65536 a member may have: nothing extracted", false},
};

void PrintTo(const FullTemporaryCase& c, std::ostream* out) { *out << c.name; }

class FullTemporaryDirectoryTest : public SmallDisk, public ::testing::WithParamInterface<FullTemporaryCase> {};

// The temporary directory a 64 KiB tmpfs, holding another program's file:
// unzip runs out of room and leaves a cut-short FILE_ID.DIZ (exit code 50),
// and a zip bomb would fill the directory. Neither may become the
// description (the TIC and inbound files are deleted after the listing, so
// nothing could repair it): the bomb is refused before anything is
// extracted, and in both cases the archive is placed and listed once with
// its TIC description.
TEST_P(FullTemporaryDirectoryTest, TheTicDescriptionStays) {
    const FullTemporaryCase& c = GetParam();
    if (const std::string why = whyNoZipRun(); !why.empty()) GTEST_SKIP() << why;
    Installation installation(scratch_ / "BBS", Options{});
    installation.takeZipDescriptions();
    installation.writeConfig();
    const fs::path temp = installation.root() / "TEMP";
    if (!mountSmall(temp, kTemporaryRoom))
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    const std::string others = contentsFor(71, kOthersFile);
    installation.writeFile(temp / "OTHERS.TMP", others);

    bool skip = false;
    if (const std::string why = c.make(installation.inboundDir(), c.archive, skip); !why.empty()) {
        if (skip) GTEST_SKIP() << why;
        FAIL() << "cannot make " << c.archive << ": " << why;
    }
    const Received received{"A0000001.TIC", c.archive, readBytes(installation.inboundDir() / c.archive)};
    installation.writeFile(installation.ticDir() / received.tic, ticFor(received));

    DirectoryWatch watch(temp);
    ASSERT_TRUE(watch.watching()) << std::strerror(errno);
    const fs::path log = scratch_ / "ARCHIVERS.LOG";
    const RunResult result = installation.runWithTicCmd({"KORVELD_ARCHIVER_LOG=" + log.string()});
    ASSERT_FALSE(result.timedOut) << "the run hung";
    ASSERT_EQ(result.status, 0) << result.err;

    const std::string archivers = readBytes(log);
    EXPECT_NE(archivers.find(c.logged), std::string::npos) << archivers;
    EXPECT_EQ(watch.written(), c.extracted ? std::set<std::string>{"FILE_ID.DIZ"} : std::set<std::string>{})
        << archivers;
    const std::string listed = readBytes(installation.listPath());
    const std::string entryStart = listed.substr(0, 400);
    EXPECT_NE(listed.find("Test file " + received.file), std::string::npos) << "no TIC description\n" << entryStart;
    EXPECT_EQ(listed.find("Cut short line"), std::string::npos) << entryStart;
    EXPECT_EQ(checkAllPlaced(installation, {received}), "");
    // Nothing of the extraction is left; the other program's file is untouched.
    EXPECT_EQ(namesIn(temp), std::vector<std::string>{"OTHERS.TMP"});
    EXPECT_TRUE(readBytes(temp / "OTHERS.TMP") == others);
}

INSTANTIATE_TEST_SUITE_P(Archives, FullTemporaryDirectoryTest, ::testing::ValuesIn(kFullTemporaryCases),
                         [](const ::testing::TestParamInfo<FullTemporaryCase>& caseInfo) {
                             return caseInfo.param.name;
                         });

// The list's disk full for two runs: run 1 places the copies (journal
// pending) but cannot list them; run 2, the disk still full, cannot finish
// the journal and must not take the placed copies for duplicates (.EXT),
// which would leave them unlisted for ever. Run 1 and run 2 stop with the
// list's message and exit code, run 2 before it reads any TIC file, and
// run 3, with room, lists each file once.
// The list is held at the file size limit of the runs (ulimit -f).
TEST(ListDiskFullTest, PlacedFilesWaitForRoomAndAreListedOnce) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Options options;
    options.renameDuplicate = true;
    const Installation installation(scratch / "BBS", options);
    const std::vector<Received> files = {{"A0000001.TIC", "FIRST.BIN", contentsFor(31, 3000)},
                                         {"A0000002.TIC", "SECOND.BIN", contentsFor(32, 0)},
                                         {"A0000003.TIC", "THIRD.BIN", contentsFor(33, 20000)}};
    for (const Received& received : files) installation.receive(received);
    std::string earlier;
    while (earlier.size() < 64 * 1024) earlier += "OLD.BIN             1  01-01-95  An earlier entry\r\n";
    installation.writeFile(installation.listPath(), earlier);
    static rlim_t limit;
    limit = earlier.size();
    const auto listFull = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit at{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &at);
    };

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run) + " with the list full");
        const RunResult result = installation.wait(installation.start({}, {}, listFull));
        EXPECT_EQ(result.status, 1) << result.err;
        // The first run could not write its own entries, the second the
        // interrupted run's: each says which in its own words.
        const std::string said = run == 1 ? "ticproc: Cannot write to the new-files list (K:\\NEWFILES.TXT): "
                                          : "ticproc: Unable to open (K:\\NEWFILES.TXT): ";
        EXPECT_NE(result.err.find(said + installation.listPath().string() + ": "), std::string::npos) << result.err;
        if (run == 2) {
            EXPECT_NE(result.err.find("the entries of an interrupted run"), std::string::npos) << result.err;
        }
        EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
        EXPECT_EQ(readBytes(installation.listPath()), earlier);
        EXPECT_EQ(checkNothingLost(installation, files), "");
        for (const Received& received : files)
            EXPECT_TRUE(fs::exists(installation.ticDir() / received.tic)) << received.tic << " (.EXT: taken for a duplicate)";
    }
    const RunResult withRoom = installation.run();
    ASSERT_EQ(withRoom.status, 0) << withRoom.err;
    // (checkAllPlaced would take the earlier entries for strays.)
    EXPECT_EQ(checkNothingLost(installation, files), "");
    EXPECT_EQ(namesIn(installation.ticDir()), std::vector<std::string>{});
    EXPECT_EQ(namesIn(installation.inboundDir()), std::vector<std::string>{});
    EXPECT_EQ(namesIn(installation.filesDir()), (std::vector<std::string>{"FIRST.BIN", "SECOND.BIN", "THIRD.BIN"}));
    const std::string listed = readBytes(installation.listPath());
    EXPECT_TRUE(listed.starts_with(earlier));
    ListContents list = readList(listed);
    for (const Received& received : files) EXPECT_EQ(list.entries[received.file], 1) << received.file;
}

}  // namespace
}  // namespace korveld::test
