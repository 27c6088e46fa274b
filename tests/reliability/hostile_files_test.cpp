// Hostile TIC files and configurations: any bytes, NULs, no line ends, huge
// lines, a 50 MB TIC file of garbage, TIC "files" that are pipes, links to
// devices or directories, KORVELD.CFG of any length and content. The run
// ends normally, in bounded memory, and the files named by the good lines
// among them are placed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <random>

#include "reliability/harness.h"
#include "support/scratch_dir.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string randomBytes(std::uint64_t seed, std::size_t size) {
    std::string bytes = contentsFor(seed, size);
    bytes[0] = static_cast<char>(seed);
    return bytes;
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

struct HostileTic {
    const char* what;
    const char* places;  // the file it names and that is placed, or nullptr
    std::function<std::string()> bytes;
};

// The cases' bytes are made one at a time and dropped once written, so that
// the memory of this process does not count as the run's.
std::vector<HostileTic> hostileTics() {
    const auto words = [] { return repeated("word ", 200'000); };  // a megabyte of description
    return {
        {"random bytes", nullptr, [] { return randomBytes(1, 64 * 1024); }},
        {"NUL bytes", nullptr, [] { return std::string(64 * 1024, '\0'); }},
        {"no line end at all", nullptr, [] { return std::string(1 << 20, 'A'); }},
        {"1 MiB line, then a FILE line", "LONGLINE.BIN",
         [] { return std::string(1 << 20, 'A') + "\r\nFILE LONGLINE.BIN\r\n"; }},
        {"last line without its end", "NOEND.BIN", [] { return "AREA X\r\nFILE NOEND.BIN"s; }},
        {"LF line ends", "LFONLY.BIN", [] { return "AREA X\nFILE LFONLY.BIN\nDESC unix\n"s; }},
        {"CR line ends only", nullptr, [] { return "AREA X\rFILE LONECR.BIN\rDESC mac\r"s; }},
        {"FILE value of 2047 characters", nullptr, [] { return "FILE " + std::string(2042, 'F') + "\r\n"; }},
        {"tail of a long line looks like a FILE line", nullptr,
         [] { return std::string(2047, 'x') + "FILE TAIL.BIN\r\n"; }},
        {"1 MiB DESC line", "BIGDESC.BIN", [words] { return "DESC " + words() + "\r\nFILE BIGDESC.BIN\r\n"; }},
        {"3000 long LDESC lines", "MANYLDSC.BIN",
         [] {
             return repeated("LDESC " + std::string(300, 'L') + " " + std::string(1500, 'M') + "\r\n", 3000) +
                    "FILE MANYLDSC.BIN\r\n";
         }},
        {"nested LDESC words", "NESTED.BIN",
         [] { return "LDESC " + repeated("LDESC ", 300) + "x\r\nFILE NESTED.BIN\r\n"; }},
        {"a million empty lines", "EMPTIES.BIN", [] { return repeated("\r\n", 1'000'000) + "FILE EMPTIES.BIN\r\n"; }},
        {"NULs inside lines", "NULS.BIN", [] { return "AREA \0X\r\nDESC \0\0\r\nFILE NULS.BIN\r\n"s; }},
        {"control bytes in the description", "CONTROL.BIN",
         [] { return "DESC \x1b[2J\a\b\x1a text\r\nFILE CONTROL.BIN\r\n"s; }},
        {"50 MB of garbage", nullptr, [] { return randomBytes(2, 50'000'000); }},
    };
}

TEST(HostileTicTest, EveryTicFileIsReadToItsEndWithoutHarm) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    Options options;
    options.renameMissing = true;
    // What one run takes when it reads nearly nothing: the measure for the
    // memory of the run over the huge TIC files.
    const Installation idle(scratch / "IDLE", options);
    idle.writeFile(idle.ticDir() / "ONE.TIC", "FILE NONE.BIN\r\n");
    const RunResult idleRun = idle.run();
    ASSERT_EQ(idleRun.status, 0);

    const Installation installation(scratch / "BBS", options);
    const std::vector<HostileTic> tics = hostileTics();
    for (std::size_t i = 0; i < tics.size(); ++i) {
        const std::string name = numberedName("T", i, "TIC");
        installation.writeFile(installation.ticDir() / name, tics[i].bytes());
    }
    for (const char* name : {"LONGLINE.BIN", "NOEND.BIN", "LFONLY.BIN", "LONECR.BIN", "TAIL.BIN", "BIGDESC.BIN",
                             "MANYLDSC.BIN", "NESTED.BIN", "EMPTIES.BIN", "NULS.BIN", "CONTROL.BIN"})
        installation.writeFile(installation.inboundDir() / name, std::string("received ") + name);
    // TIC names that are no ordinary files: never opened, never renamed.
    ::mkfifo((installation.ticDir() / "PIPE.TIC").c_str(), 0644);
    fs::create_symlink("/dev/zero", installation.ticDir() / "ZERO.TIC");
    fs::create_directories(installation.ticDir() / "DIR.TIC");
    // The last one in search order shows that the run went on to the end.
    installation.writeFile(installation.ticDir() / "Z0000001.TIC", "AREA LAST\r\nFILE LAST.BIN\r\nDESC last\r\n");
    installation.writeFile(installation.inboundDir() / "LAST.BIN", "last");

    const RunResult result = installation.wait(installation.start(), sanitizedBuild() ? 600 : 120);
    ASSERT_FALSE(result.timedOut) << "the run hung";
    ASSERT_EQ(result.status, 0) << result.err;
    // Lines are read piece by piece: a 50 MB TIC file never sits in memory.
    EXPECT_LT(result.maxRssKb, idleRun.maxRssKb + 24 * 1024) << "idle run: " << idleRun.maxRssKb << " KiB";

    std::map<std::string, int> expected{{"LAST.BIN", 1}};
    for (std::size_t i = 0; i < tics.size(); ++i) {
        const std::string fil = numberedName("T", i, "FIL");
        if (tics[i].places) {
            expected[tics[i].places] = 1;
            EXPECT_TRUE(fs::exists(installation.filesDir() / tics[i].places)) << tics[i].what;
        } else {
            EXPECT_TRUE(fs::exists(installation.ticDir() / fil)) << tics[i].what << ": not treated as missing";
        }
    }
    const ListContents list = readList(readBytes(installation.listPath()));
    EXPECT_EQ(list.entries, expected);
    EXPECT_EQ(list.problem, "");
    EXPECT_TRUE(list.endsWithLineEnd);
    EXPECT_TRUE(fs::exists(installation.inboundDir() / "LONECR.BIN"));
    EXPECT_TRUE(fs::exists(installation.inboundDir() / "TAIL.BIN"));
    for (const char* odd : {"PIPE.TIC", "ZERO.TIC", "DIR.TIC"})
        EXPECT_TRUE(fs::exists(installation.ticDir() / odd) || fs::is_symlink(installation.ticDir() / odd)) << odd;
    RecordProperty("hostileTicFiles", static_cast<int>(tics.size() + 3));
}

struct HostileConfiguration {
    const char* what;
    std::function<void(const fs::path&)> lay;  // makes KORVELD.CFG in the directory
};

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<HostileConfiguration> hostileConfigurations() {
    const auto bytes = [](std::string content) {
        return [content](const fs::path& dir) { writeBytes(dir / "KORVELD.CFG", content); };
    };
    std::vector<HostileConfiguration> cases = {
        {"empty", bytes("")},
        {"one byte", bytes("K")},
        {"832 random bytes", bytes(randomBytes(3, 832))},
        {"833 bytes of 0xFF", bytes(std::string(833, '\xff'))},
        {"every field full, no NUL", bytes(std::string(833, 'A'))},
        {"10 MB of random bytes", bytes(randomBytes(4, 10'000'000))},
        {"a directory", [](const fs::path& dir) { fs::create_directories(dir / "KORVELD.CFG"); }},
        {"a link to itself", [](const fs::path& dir) { fs::create_symlink("KORVELD.CFG", dir / "KORVELD.CFG"); }},
    };
    for (std::uint64_t seed = 10; seed < 30; ++seed) cases.push_back({"833 random bytes", bytes(randomBytes(seed, 833))});
    return cases;
}

TEST(HostileConfigurationTest, AnyConfigurationEndsTheRunNormally) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    const std::vector<HostileConfiguration> cases = hostileConfigurations();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Installation installation(scratch / ("CFG" + std::to_string(i)), Options{});
        fs::remove(installation.root() / "KORVELD.CFG");
        cases[i].lay(installation.root());
        const RunResult result = installation.wait(installation.start(), sanitizedBuild() ? 600 : 120);
        EXPECT_FALSE(result.timedOut) << cases[i].what;
        // 0, or 1 when the list named by the bytes cannot be opened.
        EXPECT_TRUE(result.status == 0 || result.status == 1) << cases[i].what << ": status " << result.status
                                                               << "\n" << result.err;
    }
    RecordProperty("hostileConfigurations", static_cast<int>(cases.size()));
}

}  // namespace
}  // namespace korveld::test
