// The copy of a received file's bytes on real files: by the kernel, through
// the program's block with the CRC, and from another file system (where the
// kernel's copy may refuse and read and write take over). The CRC was
// computed outside the project (Python's zlib.crc32).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "processor/file_copy.h"
#include "processor/integrity.h"
#include "processor/placement.h"
#include "processor_fixture.h"
#include "support/pattern.h"

namespace korveld::test {
namespace {

// patternBytes(700000) has the CRC-32 0xAE4DE8CF.

class FileCopyTest : public ProcessorTest {};

TEST_F(FileCopyTest, EachWayGivesTheSameBytesAndTheCrcWhenWanted) {
    const std::string bytes = patternBytes(700000);
    writeInbound("BIG.BIN", bytes);
    // A second file system for the source where there is one (tmpfs): the
    // kernel's copy between two kinds of file system may be refused.
    std::string elsewhere;
    char shm[] = "/dev/shm/korveld-copy-XXXXXX";
    struct stat scratchStat {}, shmStat {};
    if (::mkdtemp(shm) != nullptr) {
        if (::stat(scratch().path().c_str(), &scratchStat) == 0 && ::stat(shm, &shmStat) == 0 &&
            scratchStat.st_dev != shmStat.st_dev) {
            elsewhere = shm;
            std::FILE* out = std::fopen((elsewhere + "/BIG.BIN").c_str(), "wb");
            ASSERT_NE(out, nullptr);
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
            std::fclose(out);
        }
    }
    struct Way {
        const char* what;
        std::string source;
        bool checked;
    };
    std::vector<Way> ways = {{"by the kernel", "C:\\INBOUND\\BIG.BIN", false},
                             {"checked, through the block", "C:\\INBOUND\\BIG.BIN", true}};
    if (!elsewhere.empty()) {
        ways.push_back({"from another file system", elsewhere + "/BIG.BIN", false});
        ways.push_back({"from another file system, checked", elsewhere + "/BIG.BIN", true});
    }
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        std::filesystem::remove(scratch() / "FILES" / "BIG.BIN");
        dos::forgetDirectoryCache();
        processor::StatedIntegrity stated;
        char crc[] = "AE4DE8CF";
        if (way.checked) processor::takeStatedCrc(stated, crc);
        processor::PendingCopy copy;
        processor::Copier copier;
        ASSERT_EQ(copier.start(way.source.c_str(), "C:\\FILES\\BIG.BIN", copy, way.checked ? &stated : nullptr),
                  processor::kCopied);
        EXPECT_EQ(copy.size, 700000);
        if (way.checked) {
            EXPECT_EQ(copy.crc, 0xAE4DE8CFu);
        }
        ASSERT_EQ(processor::finishCopy(copy), processor::kCopied);
        EXPECT_EQ(placedBytes("BIG.BIN"), bytes);
    }
    if (!elsewhere.empty()) std::filesystem::remove_all(elsewhere);
}

}  // namespace
}  // namespace korveld::test
