// The copy of a received file's bytes on real files: by the kernel, through
// the program's block with the CRC, and from another file system (where the
// kernel's copy may refuse and read and write take over). The CRC was
// computed outside the project (Python's zlib.crc32).
#include "processor/file_copy.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dos/host.h"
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
        const dos::Host freshHost;  // nothing known yet of what the test wrote
        processor::StatedIntegrity stated;
        char crc[] = "AE4DE8CF";
        if (way.checked) processor::takeStatedCrc(stated, crc);
        processor::PendingCopy copy;
        processor::Copier copier;
        ASSERT_EQ(copier.start(way.source.c_str(), "C:\\FILES\\BIG.BIN", copy, way.checked ? &stated : nullptr).outcome,
                  processor::CopyOutcome::Copied);
        EXPECT_EQ(copy.size, 700000);
        if (way.checked) {
            EXPECT_EQ(copy.crc, 0xAE4DE8CFu);
        }
        ASSERT_EQ(processor::finishCopy(copy).outcome, processor::CopyOutcome::Copied);
        EXPECT_EQ(placedBytes("BIG.BIN"), bytes);
    }
    if (!elsewhere.empty()) std::filesystem::remove_all(elsewhere);
}

// A long copy goes in pieces and tells how far it is: from 0 to the whole,
// never going back, in steps of a piece at most, by the kernel and through
// the block alike; a short copy is over before anyone could read it and
// tells nothing.
TEST_F(FileCopyTest, ALongCopyTellsItsProgressPieceByPiece) {
    const long long length = processor::kProgressFrom + processor::kProgressPiece / 2;
    const std::string bytes = patternBytes(static_cast<std::size_t>(length));
    writeInbound("LONG.BIN", bytes);
    writeInbound("SHORT.BIN", bytes.substr(0, 100000));
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "through the block" : "by the kernel");
        for (const char* name : {"LONG.BIN", "SHORT.BIN"}) {
            std::filesystem::remove(scratch() / "FILES" / name);
            const dos::Host freshHost;  // nothing known yet of what the test wrote
            processor::StatedIntegrity stated;
            char crc[] = "0";  // any CRC: the copy is thrown away when it is not the file's
            if (checked) processor::takeStatedCrc(stated, crc);
            std::vector<std::pair<long long, long long>> told;
            const processor::CopyProgress progress = [&](long long copied, long long all) {
                told.emplace_back(copied, all);
            };
            const std::string source = std::string("C:\\INBOUND\\") + name;
            const std::string target = std::string("C:\\FILES\\") + name;
            dos::EntryStatus opened;
            const dos::Handle in = dos::open(source.c_str(), dos::Access::Read, dos::Links::Refuse, opened);
            ASSERT_NE(in, dos::kNoHandle);
            processor::PendingCopy copy;
            processor::Copier copier;
            copier.startOpened(in, opened, target.c_str(), copy, checked ? &stated : nullptr, &progress);
            processor::abandonCopy(copy);
            if (std::string(name) == "SHORT.BIN") {
                EXPECT_TRUE(told.empty());
                continue;
            }
            ASSERT_GE(told.size(), 3u);
            EXPECT_EQ(told.front(), std::make_pair(0LL, length));
            EXPECT_EQ(told.back(), std::make_pair(length, length));
            for (std::size_t i = 1; i < told.size(); ++i) {
                EXPECT_GT(told[i].first, told[i - 1].first);
                EXPECT_LE(told[i].first - told[i - 1].first, processor::kProgressPiece);
                EXPECT_EQ(told[i].second, length);
            }
        }
    }
}

}  // namespace
}  // namespace korveld::test
