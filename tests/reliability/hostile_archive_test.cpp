// Hostile archives through the real extraction: ZIP archives made with the
// real zip, taken apart by ticcmd and unzip, whose FILE_ID.DIZ is a link to
// a file outside (or to an endless device), megabytes of random bytes, one
// endless line, or nothing but NULs. The description never shows what lies
// outside, the run never hangs, the entries keep their layout, and nothing
// of the extraction is left in the temporary directory.
#include <gtest/gtest.h>

#include "reliability/harness.h"
#include "support/scratch_dir.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

struct HostileArchive {
    const char* what;
    const char* archive;  // its name in the inbound directory
    Member diz;           // its FILE_ID.DIZ
};

TEST(HostileArchiveTest, DescriptionsFromArchivesStayInsideAndInShape) {
    if (const std::string why = whyNoZipRun(); !why.empty()) GTEST_SKIP() << why;
    ScratchDir scratch;
    Installation installation(scratch / "BBS", Options{});
    installation.takeZipDescriptions();
    installation.writeConfig();
    const fs::path secret = scratch / "SECRET";
    installation.writeFile(secret, "TOP SECRET 4711\r\n");

    const std::vector<HostileArchive> archives = {
        {"FILE_ID.DIZ a link to a file outside", "LINK.ZIP", Member::link("FILE_ID.DIZ", secret)},
        {"FILE_ID.DIZ a link to an endless device", "ZERO.ZIP", Member::link("FILE_ID.DIZ", "/dev/zero")},
        {"5 MB of random bytes", "RANDOM.ZIP", {"FILE_ID.DIZ", contentsFor(9, 5'000'000)}},
        {"one endless line", "LINE.ZIP", {"FILE_ID.DIZ", std::string(1 << 20, 'W')}},
        {"NULs and end-of-file bytes", "NULS.ZIP", {"FILE_ID.DIZ", std::string(4096, '\0') + "\x1a\r\n\x1a"}},
        {"a plain description", "PLAIN.ZIP", {"FILE_ID.DIZ", "Plain words from the archive\r\n"}},
    };
    for (std::size_t i = 0; i < archives.size(); ++i) {
        ASSERT_EQ(makeArchive(Kind::Zip, installation.inboundDir(), archives[i].archive, {archives[i].diz}), 0)
            << archives[i].what;
        installation.writeFile(installation.ticDir() / numberedName("Z", i, "TIC"),
                               "Area HOSTILE\r\nFile " + std::string(archives[i].archive) +
                                   "\r\nDesc From the TIC file\r\n");
    }

    const RunResult result = installation.runWithTicCmd();
    ASSERT_FALSE(result.timedOut) << "the run hung";
    ASSERT_EQ(result.status, 0) << result.err;

    const std::string listBytes = readBytes(installation.listPath());
    EXPECT_EQ(listBytes.find("SECRET"), std::string::npos) << listBytes;
    EXPECT_NE(listBytes.find("Plain words from the archive"), std::string::npos) << "no extraction ran";
    const ListContents list = readList(listBytes);
    EXPECT_EQ(list.problem, "");
    EXPECT_TRUE(list.endsWithLineEnd);
    for (const HostileArchive& archive : archives) {
        EXPECT_EQ(list.entries.count(archive.archive), 1u) << archive.what;
        EXPECT_TRUE(fs::exists(installation.filesDir() / archive.archive)) << archive.what;
    }
    EXPECT_EQ(namesIn(installation.root() / "TEMP"), std::vector<std::string>{});
    RecordProperty("hostileArchives", static_cast<int>(archives.size()));
}

}  // namespace
}  // namespace korveld::test
