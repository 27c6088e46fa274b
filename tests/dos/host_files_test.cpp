// Files named by host paths, and the ways a child program reaches a file
// its caller opened.

#include "dos/host_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dos/child.h"
#include "dos/dos.h"
#include "dos/private_link.h"
#include "support/environment.h"
#include "support/scratch_dir.h"

using korveld::test::CurrentDir;
using korveld::test::ScratchDir;

namespace {

namespace fs = std::filesystem;

// Host paths go to the calls under test exactly as spelled, and a mismatch shows in the return
// value, in errno or in what is left on disk. Each test runs on its own fixture object, so it
// starts with its own scratch directory, fills it, makes the call and then looks at the directory
// again by other means. Where a test checks errno, it does so right after the failing call, before
// another call can change it. Tests that need /proc or an ordinary user's permissions skip the
// rest where those are lacking.
class HostFilesTest : public ::testing::Test {
protected:
    ScratchDir dir;
    // Returns a new string, so a c_str() taken from it inside a call lasts until that full
    // expression ends; a path needed for longer has to be kept in a variable, as the log test
    // does.
    std::string at(const char* name) const { return (dir / name).string(); }
};

TEST_F(HostFilesTest, StatusNamesHostPathsAndFollowsLinksUnlessRefused) {
    dir.write("Base.Msg", "base");
    fs::create_symlink("Base.Msg", dir / "link.msg");
    fs::create_directory(dir / "texts");
    dos::EntryStatus st;
    ASSERT_EQ(dos::hostStatus(at("Base.Msg").c_str(), st), 0);
    EXPECT_TRUE(st.ordinary);
    EXPECT_EQ(st.size, 4);
    ASSERT_EQ(dos::hostStatus(at("link.msg").c_str(), st), 0);
    EXPECT_TRUE(st.ordinary);
    EXPECT_FALSE(st.link);
    // With Refuse the link itself is described: it is neither ordinary nor a directory, although
    // its target is an ordinary file.
    ASSERT_EQ(dos::hostStatus(at("link.msg").c_str(), st, dos::Links::Refuse), 0);
    EXPECT_FALSE(st.ordinary);
    EXPECT_FALSE(st.directory);
    EXPECT_TRUE(st.link);
    ASSERT_EQ(dos::hostStatus(at("texts").c_str(), st), 0);
    EXPECT_TRUE(st.directory);
    // A host path: no case matching, and a backslash is part of a name.
    EXPECT_EQ(dos::hostStatus(at("BASE.MSG").c_str(), st), -1);
    // The backslash does not separate, so this asks the scratch directory's parent for one entry
    // whose name ends in "\Base.Msg".
    EXPECT_EQ(dos::hostStatus((dir.path().string() + "\\Base.Msg").c_str(), st), -1);
    EXPECT_EQ(dos::hostStatus(nullptr, st), -1);
}

TEST_F(HostFilesTest, ExecutableIsAnOrdinaryFileThisProcessMayRun) {
    dir.write("unzip", "#!/bin/sh\n");
    dir.write("readme", "text");
    fs::permissions(dir / "unzip", fs::perms(0755));
    // The target is relative and resolves from the link's own directory, so the current directory
    // plays no part.
    fs::create_symlink("unzip", dir / "unzip.lnk");
    fs::create_directory(dir / "bin");
    EXPECT_TRUE(dos::isExecutable(at("unzip").c_str()));
    EXPECT_TRUE(dos::isExecutable(at("unzip.lnk").c_str()));
    EXPECT_FALSE(dos::isExecutable(at("readme").c_str()));
    // A directory normally carries execute bits too, where they mean search, so the permission
    // alone must not be enough.
    EXPECT_FALSE(dos::isExecutable(at("bin").c_str()));
    EXPECT_FALSE(dos::isExecutable(at("none").c_str()));
}

TEST_F(HostFilesTest, AccessIsWhatThisProcessMayDo) {
    dir.write("list.txt", "");
    fs::create_directory(dir / "in");
    EXPECT_EQ(dos::hostAccess(at("list.txt").c_str(), dos::kMayRead | dos::kMayWrite), 0);
    EXPECT_EQ(dos::hostAccess(at("in").c_str(), dos::kMayRead | dos::kMayWrite | dos::kMaySearch), 0);
    EXPECT_EQ(dos::hostAccess(at("none").c_str(), dos::kMayRead), ENOENT);
    // Asking for no right at all still tests that the name exists. The error number is the return
    // value itself, not -1 with errno.
    EXPECT_EQ(dos::hostAccess(at("none").c_str(), 0), ENOENT);
    // Permission bits do not hold root back, so the EACCES check below would fail; the checks
    // above have already run by then.
    if (::geteuid() == 0) GTEST_SKIP() << "root may read and write any file";
    fs::permissions(dir / "list.txt", fs::perms::owner_read);
    EXPECT_EQ(dos::hostAccess(at("list.txt").c_str(), dos::kMayRead), 0);
    EXPECT_EQ(dos::hostAccess(at("list.txt").c_str(), dos::kMayWrite), EACCES);
}

TEST_F(HostFilesTest, RemoveTakesALinkItselfAndNeverADirectory) {
    dir.write("target", "kept");
    fs::create_symlink("target", dir / "planted");
    fs::create_directory(dir / "sub");
    // The link goes and the file it names keeps its content; following the link would have removed
    // "target" instead.
    EXPECT_EQ(dos::removeHost(at("planted").c_str()), 0);
    EXPECT_FALSE(fs::is_symlink(dir / "planted"));
    EXPECT_EQ(dir.read("target"), "kept");
    EXPECT_EQ(dos::removeHost(at("sub").c_str()), -1);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(fs::is_directory(dir / "sub"));
    EXPECT_EQ(dos::removeHost(at("none").c_str()), -1);
    EXPECT_EQ(dos::removeHost(at("target").c_str()), 0);
    EXPECT_FALSE(dir.exists("target"));
}

TEST_F(HostFilesTest, RenameNeverReplaces) {
    dir.write("file_id.diz", "new");
    dir.write("FILE_ID.DIZ", "there first");
    // The two spellings are two separate files here. A plain rename() would silently replace the
    // second, so both contents are checked after the refusal.
    EXPECT_EQ(dos::renameNoReplace(at("file_id.diz").c_str(), at("FILE_ID.DIZ").c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(dir.read("file_id.diz"), "new");
    EXPECT_EQ(dir.read("FILE_ID.DIZ"), "there first");
    EXPECT_EQ(dos::renameNoReplace(at("file_id.diz").c_str(), at("File_Id.Diz").c_str()), 0);
    EXPECT_EQ(dir.read("File_Id.Diz"), "new");
    EXPECT_FALSE(dir.exists("file_id.diz"));
}

TEST_F(HostFilesTest, AbsolutePathsResolveDotsByName) {
    CurrentDir here(dir.path());
    // Read back from the system instead of taken from dir.path(), which may spell the same
    // directory differently if a link lies on the way.
    const std::string base = fs::current_path().string();
    EXPECT_EQ(dos::absoluteHostPath("."), base + "/");
    // "." drops out and ".." takes "b" with it, leaving a/c. Nothing is looked up on disk, so
    // neither "a" nor "b" has to exist.
    EXPECT_EQ(dos::absoluteHostPath("a/./b/../c"), base + "/a/c");
    EXPECT_EQ(dos::absoluteHostPath("/srv/bbs/../in"), "/srv/in");
    EXPECT_EQ(dos::absoluteHostPath("/srv/bbs/"), "/srv/bbs/");
}

TEST_F(HostFilesTest, AChildReadsASharedFileByItsHandlePath) {
    dir.write("archive.zip", "PK members");
    const dos::Handle h = dos::openHost(at("archive.zip").c_str(), dos::Access::Read, dos::Links::Refuse);
    ASSERT_NE(h, dos::kNoHandle);
    const std::string path = dos::handlePath(h);
    if (path.empty()) GTEST_SKIP() << "no /proc: an open file has no path here";
    // The name may go: the open file is what the child reads.
    fs::rename(dir / "archive.zip", dir / "moved.zip");
    std::string seen;
    dos::ChildSetup collect;
    collect.output = dos::kChildCollect;
    // The child's output lands in this local string, which must outlive both runs.
    collect.collected = &seen;
    // Closed at a child's start unless shared.
    EXPECT_NE(dos::shellStatus(dos::runChild("/bin/cat", {"cat", path}, collect)), 0);
    ASSERT_EQ(dos::shareWithChildren(h), 0);
    EXPECT_EQ(dos::shellStatus(dos::runChild("/bin/cat", {"cat", path}, collect)), 0);
    // An exact match, so the failed first run must have left nothing in the string either.
    EXPECT_EQ(seen, "PK members");
    dos::close(h);
    EXPECT_EQ(dos::shareWithChildren(h), -1);
}

TEST_F(HostFilesTest, APrivateLinkLeadsToTheOpenFileAndGoesWithItsObject) {
    // The private directory is made under TMPDIR; pointing it at the scratch directory lets the
    // test plant leftovers beside it and see them go.
    korveld::test::EnvironmentGuard tmp("TMPDIR", dir.path().string());
    dir.write("in/odd name.a01", "ARJ bytes");
    const dos::Handle h = dos::openHost(at("in/odd name.a01").c_str(), dos::Access::Read);
    ASSERT_NE(h, dos::kNoHandle);
    if (dos::handlePath(h).empty()) GTEST_SKIP() << "no /proc: the link leads to the file's name here";
    // A directory left by a run that is gone goes; one of a run that lives
    // stays.
    fs::create_directories(dir / "ticcmd-999999999-AbCdEf");
    dir.write("ticcmd-999999999-AbCdEf/archive.arj", "");
    // The parent process is still running, so a directory bearing its id counts as in use.
    const std::string living = "ticcmd-" + std::to_string(::getppid()) + "-AbCdEf";
    fs::create_directories(dir / living);
    // Declared outside the block so that the path can still be checked once the link object is
    // gone.
    std::string linkPath;
    {
        dos::PrivateLink link(h, at("in/odd name.a01"), "ticcmd", "archive.arj");
        linkPath = link.path();
        ASSERT_FALSE(linkPath.empty());
        EXPECT_EQ(fs::path(linkPath).filename(), "archive.arj");
        // Two steps up: from the link to its private directory, then to the scratch directory.
        EXPECT_EQ(fs::path(linkPath).parent_path().parent_path(), dir.path());
        EXPECT_EQ(
            fs::path(linkPath).parent_path().filename().string().rfind("ticcmd-" + std::to_string(::getpid()) + "-", 0),
            0u);
        EXPECT_TRUE(fs::is_symlink(linkPath));
        fs::remove(dir / "in/odd name.a01");  // the open file stays readable by the link
        std::ifstream through(linkPath, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(through), {}), "ARJ bytes");
        EXPECT_FALSE(dir.exists("ticcmd-999999999-AbCdEf"));
        EXPECT_TRUE(dir.exists(living));
    }
    // The whole private directory must go, not just the link in it.
    EXPECT_FALSE(fs::exists(fs::path(linkPath).parent_path()));
    dos::close(h);
}

TEST_F(HostFilesTest, ALogIsAppendedToAndNeverAnythingButAFile) {
    const std::string log = at("archiver.log");
    dos::Handle h = dos::openLog(log.c_str());
    ASSERT_NE(h, dos::kNoHandle);
    EXPECT_EQ(dos::writeLog(h, "one\n"), 4);
    dos::close(h);
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    h = dos::openLog(log.c_str());
    ASSERT_NE(h, dos::kNoHandle);
    EXPECT_EQ(dos::writeLog(h, "two\n"), 4);
    // Writing without a handle reports failure and does no harm; "lost" must not turn up in the
    // content read below.
    EXPECT_EQ(dos::writeLog(dos::kNoHandle, "lost\n"), -1);
    dos::close(h);
    // Another mode for a new log, where its owner wants the group to read.
    const dos::Handle shared = dos::openLog(at("shared.log").c_str(), 0640);
    ASSERT_NE(shared, dos::kNoHandle);
    dos::close(shared);
    EXPECT_EQ(fs::status(dir / "shared.log").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(dir.read("archiver.log"), "one\ntwo\n");
    // Never through a link, never a pipe (whose open would wait for a
    // reader), a directory or a device.
    fs::create_symlink("archiver.log", dir / "link.log");
    ASSERT_EQ(::mkfifo(at("pipe.log").c_str(), 0600), 0);
    fs::create_directory(dir / "dir.log");
    EXPECT_EQ(dos::openLog(at("link.log").c_str()), dos::kNoHandle);
    EXPECT_EQ(errno, ELOOP);
    const struct {
        std::string path;
        int error;
    } refused[] = {
        {at("pipe.log"), ENXIO},  // no reader: the open that would wait fails at once
        {at("dir.log"), EISDIR},
        {"/dev/null", dos::kErrorNotOrdinaryFile},
    };
    for (const auto& r : refused) {
        // A fifo and a directory already fail in the open, but a device such as /dev/null opens
        // normally, so it takes a check of the file type to refuse it.
        EXPECT_EQ(dos::openLog(r.path.c_str()), dos::kNoHandle) << r.path;
        EXPECT_EQ(errno, r.error) << r.path;
    }
    EXPECT_EQ(dos::openLog(""), dos::kNoHandle);
    EXPECT_EQ(dos::openLog(nullptr), dos::kNoHandle);
    // Unchanged after the refusals, including the attempt through link.log, which leads to this
    // very file.
    EXPECT_EQ(dir.read("archiver.log"), "one\ntwo\n");
}

}  // namespace
