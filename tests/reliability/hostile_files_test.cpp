// Hostile TIC files and configurations: any bytes, NULs, no line ends, huge
// lines, a 50 MB TIC file of garbage, TIC "files" that are pipes, links to
// devices or directories, KORVELD.CFG of any length and content. The run
// ends normally, in bounded memory, and the files named by the good lines
// among them are placed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <random>

#include "reliability/harness.h"
#include "support/scratch_dir.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace std::string_view_literals;

std::string randomBytes(std::uint64_t seed, std::size_t size) {
    std::string bytes = contentsFor(seed, size);
    bytes[0] = static_cast<char>(seed);
    return bytes;
}

// Writes `piece` `times` times: the big cases are written as they are made,
// piece by piece.
void repeated(std::ostream& out, std::string_view piece, std::size_t times) {
    for (std::size_t i = 0; i < times; ++i) out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

void randomTo(std::ostream& out, std::uint64_t seed, std::size_t size) {
    for (std::size_t done = 0; done < size; done += 1 << 20) {
        const std::string chunk = randomBytes(seed + done, std::min<std::size_t>(1 << 20, size - done));
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
}

struct HostileTic {
    const char* what;
    const char* places;  // the file it names and that is placed, or nullptr
    std::function<void(std::ostream&)> write;
};

std::function<void(std::ostream&)> text(std::string bytes) {
    return [bytes](std::ostream& out) { out << bytes; };
}

std::vector<HostileTic> hostileTics() {
    return {
        {"random bytes", nullptr, [](std::ostream& out) { randomTo(out, 1, 64 * 1024); }},
        {"NUL bytes", nullptr, [](std::ostream& out) { repeated(out, "\0"sv, 64 * 1024); }},
        {"no line end at all", nullptr, [](std::ostream& out) { repeated(out, "A", 1 << 20); }},
        {"1 MiB line, then a FILE line", "LONGLINE.BIN",
         [](std::ostream& out) {
             repeated(out, "A", 1 << 20);
             out << "\r\nFILE LONGLINE.BIN\r\n";
         }},
        {"last line without its end", "NOEND.BIN", text("AREA X\r\nFILE NOEND.BIN")},
        {"LF line ends", "LFONLY.BIN", text("AREA X\nFILE LFONLY.BIN\nDESC unix\n")},
        {"CR line ends only", nullptr, text("AREA X\rFILE LONECR.BIN\rDESC mac\r")},
        {"FILE value of 2047 characters", nullptr, text("FILE " + std::string(2042, 'F') + "\r\n")},
        {"tail of a long line looks like a FILE line", nullptr, text(std::string(2047, 'x') + "FILE TAIL.BIN\r\n")},
        {"1 MiB DESC line", "BIGDESC.BIN",
         [](std::ostream& out) {
             out << "DESC ";
             repeated(out, "word ", 200'000);
             out << "\r\nFILE BIGDESC.BIN\r\n";
         }},
        {"3000 long LDESC lines", "MANYLDSC.BIN",
         [](std::ostream& out) {
             repeated(out, "LDESC " + std::string(300, 'L') + " " + std::string(1500, 'M') + "\r\n", 3000);
             out << "FILE MANYLDSC.BIN\r\n";
         }},
        {"nested LDESC words", "NESTED.BIN",
         [](std::ostream& out) {
             repeated(out, "LDESC ", 301);
             out << "x\r\nFILE NESTED.BIN\r\n";
         }},
        {"a million empty lines", "EMPTIES.BIN",
         [](std::ostream& out) {
             repeated(out, "\r\n", 1'000'000);
             out << "FILE EMPTIES.BIN\r\n";
         }},
        {"NULs inside lines", "NULS.BIN", text("AREA \0X\r\nDESC \0\0\r\nFILE NULS.BIN\r\n"s)},
        {"control bytes in the description", "CONTROL.BIN", text("DESC \x1b[2J\a\b\x1a text\r\nFILE CONTROL.BIN\r\n")},
        {"50 MB of garbage", nullptr, [](std::ostream& out) { randomTo(out, 2, 50'000'000); }},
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
    // Written by a child process: the memory that making them takes never
    // belongs to this process, whose size a forked run starts with.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        for (std::size_t i = 0; i < tics.size(); ++i) {
            std::ofstream out(installation.ticDir() / numberedName("T", i, "TIC"), std::ios::binary | std::ios::trunc);
            tics[i].write(out);
        }
        ::_exit(0);
    }
    int writerStatus = 0;
    ASSERT_EQ(::waitpid(writer, &writerStatus, 0), writer);
    ASSERT_TRUE(WIFEXITED(writerStatus) && WEXITSTATUS(writerStatus) == 0);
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
    bool opens = true;  // false: "Cannot open (KORVELD.CFG)" and exit code 2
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
        {"a directory", [](const fs::path& dir) { fs::create_directories(dir / "KORVELD.CFG"); }, false},
        {"a link to itself", [](const fs::path& dir) { fs::create_symlink("KORVELD.CFG", dir / "KORVELD.CFG"); },
         false},
        // A pipe: the open waited for a writer for ever.
        {"a pipe", [](const fs::path& dir) { ::mkfifo((dir / "KORVELD.CFG").c_str(), 0644); }, false},
        {"a link to a device", [](const fs::path& dir) { fs::create_symlink("/dev/zero", dir / "KORVELD.CFG"); },
         false},
    };
    for (std::uint64_t seed = 10; seed < 30; ++seed) cases.push_back({"833 random bytes", bytes(randomBytes(seed, 833))});
    return cases;
}

TEST(HostileConfigurationTest, AnyConfigurationEndsTheRunWithACodeOfItsOwn) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    ScratchDir scratch;
    const std::vector<HostileConfiguration> cases = hostileConfigurations();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Installation installation(scratch / ("CFG" + std::to_string(i)), Options{});
        fs::remove(installation.root() / "KORVELD.CFG");
        cases[i].lay(installation.root());
        const RunResult result = installation.wait(installation.start(), sanitizedBuild() ? 600 : 120);
        EXPECT_FALSE(result.timedOut) << cases[i].what;
        // 0, or 1 when the list named by the bytes cannot be opened, 5 when
        // the directories it names are not there; 2 when there is no
        // configuration to read.
        if (cases[i].opens)
            EXPECT_TRUE(result.status == 0 || result.status == 1 || result.status == 5)
                << cases[i].what << ": status " << result.status << "\n"
                << result.err;
        else
            EXPECT_TRUE(result.status == 2 && result.out.starts_with("Cannot open (KORVELD.CFG): "))
                << cases[i].what << ": status " << result.status << "\n" << result.out;
    }
    RecordProperty("hostileConfigurations", static_cast<int>(cases.size()));
}

}  // namespace
}  // namespace korveld::test
