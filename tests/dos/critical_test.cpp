// Host errors that DOS raised as critical errors reach the installed handler.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include "dos/critical.h"
#include "dos/dos.h"
#include "support/scratch_dir.h"

namespace {

// Shared between the handler, which is a plain function, and the test bodies that check what it
// recorded.
int calls = 0;
dos::CriticalError seen;
dos::CriticalAction answer = dos::CriticalAction::Fail;

dos::CriticalAction recordingHandler(const dos::CriticalError& error) {
    ++calls;
    seen = error;
    return answer;
}

// Installs the recording handler before each test and puts the earlier one back afterwards, so a
// test may install a handler of its own without affecting the next.
class CriticalTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls = 0;
        previous = dos::setCriticalErrorHandler(recordingHandler);
    }
    void TearDown() override { dos::setCriticalErrorHandler(previous); }
    dos::CriticalHandler previous = nullptr;
};

// A read-only file system, mounted for the test; tests that need it skip
// where mounting is not allowed.
class ReadOnlyMount {
public:
    ReadOnlyMount() {
        // Mounting usually needs privileges. The result is kept so that a test can skip and the
        // destructor unmounts only what was mounted.
        ok_ = ::mount("korveld-ro", dir_.path().c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    }
    ~ReadOnlyMount() {
        // This body runs before dir_ is destroyed, so the mount is gone when the scratch
        // directory's own destructor runs.
        if (ok_) ::umount(dir_.path().c_str());
    }
    bool ok() const { return ok_; }
    std::string file(const char* name) const { return (dir_ / name).string(); }

private:
    korveld::test::ScratchDir dir_;
    bool ok_ = false;
};

TEST_F(CriticalTest, WriteProtectIsRaisedAndFailFails) {
    ReadOnlyMount disk;
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a read-only file system here";
    // Creating a file on a read-only file system is the write-protected disk.
    EXPECT_EQ(dos::createNew(disk.file("NEW.ZIP").c_str()), dos::kNoHandle);
    // One call only: the answer Fail ends the operation without another attempt.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.code, dos::CriticalCode::WriteProtected);
    EXPECT_TRUE(seen.writing);
    EXPECT_TRUE(seen.diskError);
}

TEST_F(CriticalTest, RetryRepeatsTheCall) {
    ReadOnlyMount disk;
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a read-only file system here";
    // Static, so that the lambda can use it without a capture; set to 0 separately because a
    // static keeps its value when the test is repeated in one process.
    static int retries;
    retries = 0;
    dos::setCriticalErrorHandler([](const dos::CriticalError&) {
        return ++retries == 1 ? dos::CriticalAction::Retry : dos::CriticalAction::Fail;
    });
    EXPECT_EQ(dos::makeDirectory(disk.file("BBS").c_str()), -1);
    // The first error makes the count 1 and answers Retry, the second makes it 2 and answers Fail.
    // A count of 2 therefore shows that the directory call was made again after Retry.
    EXPECT_EQ(retries, 2);
}

// A missing path is reported through the return value alone, and the handler is not called.
TEST_F(CriticalTest, OrdinaryFailuresAreNoCriticalErrors) {
    EXPECT_EQ(dos::open("/nonexistent/korveld/file", dos::Access::Read), dos::kNoHandle);
    EXPECT_EQ(calls, 0);
}

TEST_F(CriticalTest, WithoutAHandlerTheAnswerIsFail) {
    dos::setCriticalErrorHandler(nullptr);
    dos::CriticalError error;
    EXPECT_EQ(dos::raiseCriticalError(error), dos::CriticalAction::Fail);
}

TEST_F(CriticalTest, AnAnswerThatIsNotOfferedCountsAsFail) {
    answer = dos::CriticalAction::Ignore;
    dos::CriticalError error;
    // Ignore is not in this mask, so the handler's answer is turned into Fail. Once the bit is
    // added below, the same answer comes back unchanged.
    error.allowed = dos::kAllowFail | dos::kAllowRetry;
    EXPECT_EQ(dos::raiseCriticalError(error), dos::CriticalAction::Fail);
    error.allowed |= dos::kAllowIgnore;
    EXPECT_EQ(dos::raiseCriticalError(error), dos::CriticalAction::Ignore);
}

TEST_F(CriticalTest, AbortEndsTheProgram) {
    // The block runs in a child process, so neither the exit nor the replaced handler touches the
    // test run itself.
    EXPECT_EXIT(
        {
            dos::setCriticalErrorHandler([](const dos::CriticalError&) { return dos::CriticalAction::Abort; });
            dos::raiseCriticalError(dos::CriticalError{});
        },
        ::testing::ExitedWithCode(dos::kAbortExitCode), "");
}

}  // namespace
