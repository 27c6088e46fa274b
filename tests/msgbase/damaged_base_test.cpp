// Damaged bases: whatever the bytes say, opening and every request end
// cleanly, nothing is read outside the data (the sanitizers watch), and a
// damaged text never comes back as another message's text.

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "msgbase/base_fixture.h"
#include "msgbase/format.h"
#include "msgbase/message_base.h"
#include "support/scratch_dir.h"

namespace {

using korveld::test::buildImage;
using korveld::test::peek16;
using korveld::test::poke16;
using korveld::test::poke32;
using msgbase::MessageBase;
using msgbase::ReadMode;
namespace format = msgbase::format;

const std::vector<msgbase::BaseText> kTexts = {
    {35, "Save the configuration?"}, {83, "Yes"}, {84, "No"}, {0x2000, "Paths\\nA help page"},
};

std::size_t entryAt(std::size_t i) { return format::kIndexOffset + i * format::kEntrySize; }

// Asks for every number the base should hold and some it should not.
void requestAll(MessageBase& base) {
    for (const auto& t : kTexts) {
        const char* text = base.text(t.number);
        ASSERT_NE(text, nullptr);
        (void)base.wholeText(t.number);
        msgbase::HelpPage page;
        (void)base.helpPage(t.number, page);
    }
    EXPECT_STREQ(base.text(1), msgbase::kNoBaseText);
}

TEST(DamagedBase, TruncatedAtEveryLength) {
    const std::string image = buildImage(kTexts);
    korveld::test::ScratchDir dir;
    for (std::size_t length = 0; length < image.size(); ++length) {
        const std::string cut = image.substr(0, length);
        SCOPED_TRACE("length " + std::to_string(length));
        for (ReadMode mode : {ReadMode::OnDemand, ReadMode::InMemory}) {
            MessageBase fromMemory;
            const int code = fromMemory.openImage(cut);
            if (code == 0) fromMemory.setReadMode(mode);
            if (length < format::kIndexOffset + kTexts.size() * format::kEntrySize) {
                EXPECT_NE(code, 0) << "header, model or index cut off";
            }
            requestAll(fromMemory);
        }
        dir.write("CUT.HLP", cut);
        MessageBase fromFile;
        const int code = fromFile.openFile((dir / "CUT.HLP").string(), ReadMode::OnDemand);
        if (code == 0) requestAll(fromFile);
        MessageBase loaded;
        if (loaded.openFile((dir / "CUT.HLP").string(), ReadMode::InMemory) == 0) {
            requestAll(loaded);
        } else {
            EXPECT_STREQ(loaded.text(35), msgbase::kNoBaseText);
        }
    }
}

struct Patch {
    const char* what;
    std::size_t at;
    bool wide;
    std::uint32_t value;
};

// Entries and tables that point past the data. Entry 0 is message 35.
TEST(DamagedBase, OffsetsAndLengthsPastTheEnd) {
    const std::string image = buildImage(kTexts);
    const Patch patches[] = {
        {"text offset past the end", entryAt(0) + 8, true, 0xFFFFFFF0u},
        {"text offset at the end", entryAt(0) + 8, true, static_cast<std::uint32_t>(image.size())},
        {"stored length past the end", entryAt(0) + 4, false, 0xFFFF},
        {"text length far beyond the data", entryAt(0) + 2, false, 0xFFFF},
        {"block number past the blocks", entryAt(0) + 12, false, 0x7777},
        {"offset in block past the block", entryAt(0) + 14, false, 0xFFF0},
        {"message count past the file", format::kCountAt, false, 0xFFFF},
        {"block count past the file", format::kBlockCountAt, false, 0xFFFF},
        {"block table past the file", format::kBlockTableAt, true, 0xFFFFFFFFu},
        {"block table at the end", format::kBlockTableAt, true, static_cast<std::uint32_t>(image.size())},
        {"model total of zero", format::kModelOffset + 2 * 257, false, 0},
        {"model total too large for 16-bit coding", format::kModelOffset + 2 * 257, false, 0xFFFF},
        {"model word falling", format::kModelOffset + 2 * 120, false, 0xFFFF},
    };
    for (const auto& p : patches) {
        std::string bad = image;
        if (p.wide) {
            poke32(bad, p.at, p.value);
        } else {
            poke16(bad, p.at, static_cast<std::uint16_t>(p.value));
        }
        for (ReadMode mode : {ReadMode::OnDemand, ReadMode::InMemory}) {
            SCOPED_TRACE(std::string(p.what) + (mode == ReadMode::InMemory ? ", in memory" : ", on demand"));
            MessageBase base;
            if (base.openImage(bad) == 0) base.setReadMode(mode);
            requestAll(base);
            // Whatever came of it, message 83 is never shown for 35.
            if (base.isOpen()) {
                EXPECT_STRNE(base.text(35), "Yes");
            }
        }
    }
}

TEST(DamagedBase, ABlockTableThatLies) {
    const std::string image = buildImage(kTexts);
    const std::uint32_t tableAt = korveld::test::peek32(image, format::kBlockTableAt);
    std::string bad = image;
    poke16(bad, tableAt, static_cast<std::uint16_t>(peek16(image, tableAt) + 500));  // more than the base holds
    MessageBase loaded;
    EXPECT_EQ(loaded.openImage(bad), 0) << "read on demand, the table is not needed";
    EXPECT_STREQ(loaded.text(84), "No");
    EXPECT_EQ(loaded.setReadMode(ReadMode::InMemory), msgbase::kErrorCannotOpen);
    EXPECT_STREQ(loaded.text(84), "No") << "a failed switch keeps the base as it was";

    // A table that gives the block fewer bytes than its texts need.
    std::string shortBlock = image;
    poke16(shortBlock, tableAt, 3);
    MessageBase base;
    ASSERT_EQ(base.openImage(shortBlock), 0);
    ASSERT_EQ(base.setReadMode(ReadMode::InMemory), 0);
    EXPECT_STREQ(base.text(84), msgbase::kNoBaseText);
    EXPECT_EQ(base.lastError(), msgbase::kErrorCannotOpen);
}

TEST(DamagedBase, GarbageInTheCompressedTextStaysWithinTheText) {
    std::string image = buildImage(kTexts);
    const std::uint32_t offset = korveld::test::peek32(image, entryAt(0) + 8);
    const std::uint16_t stored = peek16(image, entryAt(0) + 4);
    for (std::size_t i = 0; i < stored; ++i) image[offset + i] = static_cast<char>(0xA5 ^ (i * 37));
    MessageBase base;
    ASSERT_EQ(base.openImage(image), 0);
    const std::string text = base.text(35);
    EXPECT_LE(text.size(), 23u);
    EXPECT_STREQ(base.text(83), "Yes");
}

// Error 254: a base whose header claims every message number there is (its
// file long enough for such an index, the rest of it zeros) needs some 2 MB
// for its index; opened with the address space held just above what the
// process has (the undamaged base still opens under it), the index does not
// fit. The open fails with 254, no base is open, and every text is the
// substitute text, as when no base is there.
// In a child process: the limit must not reach the test program.
TEST(DamagedBase, AnIndexThatDoesNotFitInMemoryIsError254) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer ends the program at a failed allocation instead of failing it";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer ends the program at a failed allocation instead of failing it";
#endif
#endif
    std::string image = buildImage(kTexts);
    korveld::test::ScratchDir dir;
    dir.write("SMALL.HLP", image);
    const std::string small = (dir / "SMALL.HLP").string();
    poke16(image, format::kCountAt, 0xFFFF);
    image.resize(format::kIndexOffset + 0xFFFF * format::kEntrySize, '\0');
    dir.write("HUGE.HLP", image);
    const std::string path = (dir / "HUGE.HLP").string();
    {
        MessageBase roomy;
        EXPECT_EQ(roomy.openFile(path, ReadMode::OnDemand), 0) << "with memory enough the index is read";
    }

    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
        // The address space in use now, and half a megabyte more: room for
        // small allocations, none for a megabyte of index.
        unsigned long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        if (pages == 0) ::_exit(2);
        ::malloc_trim(0);  // no free heap left over to take the index in
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = pages * static_cast<unsigned long>(::sysconf(_SC_PAGESIZE)) + 512 * 1024;
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        MessageBase sound;  // the undamaged base still opens under the limit
        if (sound.openFile(small, ReadMode::OnDemand) != 0 || std::strcmp(sound.text(83), "Yes") != 0) ::_exit(4);
        const auto shared = std::make_shared<MessageBase>();
        MessageBase& base = *shared;
        const int code = base.openFile(path, ReadMode::OnDemand);
        if (code != msgbase::kErrorNoMemory) ::_exit(code);
        const bool noBase = !base.isOpen() && base.lastError() == msgbase::kErrorNoMemory &&
                            std::strcmp(base.text(35), msgbase::kNoBaseText) == 0 &&
                            msgbase::textSource(shared)(35) == msgbase::kNoBaseText;
        ::_exit(noBase ? msgbase::kErrorNoMemory : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), msgbase::kErrorNoMemory)
        << "0: the index fitted; 1: a base is left open or a text is not the substitute text; "
           "4: the undamaged base did not open under the limit";
}

}  // namespace
