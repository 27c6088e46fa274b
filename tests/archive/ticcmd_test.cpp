// ticcmd: the program lookup, the DOS argument mapping, the exit code, and
// what it reads of an archive: its headers and the host archivers' listings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "archive_tools.h"
#include "config/archive_extraction.h"
#include "config/archive_members.h"
#include "dos/child.h"
#include "dos/path.h"
#include "support/drive_mapping.h"
#include "support/scratch_dir.h"
#include "tools/ticcmd/lookup.h"

namespace {

using korveld::test::DriveMapping;
using korveld::test::ScratchDir;

// Writes each argument on a line of ARGS.TXT in its current directory and
// ends with the code in EXITCODE (0 without it).
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > ARGS.TXT\n"
    "[ -f EXITCODE ] && exit $(cat EXITCODE)\n"
    "exit 0\n";

// ticcmd's argument vector: its name, then the arguments.
std::vector<std::string> prepend(std::vector<std::string> args) {
    args.insert(args.begin(), "ticcmd");
    return args;
}

// The CRC-16 (polynomial 0xA001) of an LHA member's data.
unsigned lhaCrc16(const std::string& bytes) {
    unsigned crc = 0;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// Appends `value` as `bytes` little-endian bytes.
void putLittleEndian(std::string& to, unsigned long long value, int bytes) {
    for (int i = 0; i < bytes; ++i) to += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An LHA archive of one stored (-lh0-) member with a level-2 header, whose
// name may be as long as a header allows.
std::string lhaLevel2(const std::string& name, const std::string& data) {
    const auto crc16 = lhaCrc16;
    std::string header;
    const auto put = [&](unsigned long long value, int bytes) { putLittleEndian(header, value, bytes); };
    put(0, 2);  // the header's size, set below
    header += "-lh0-";
    put(data.size(), 4);
    put(data.size(), 4);
    put(1766000000, 4);  // a time stamp of 2025
    header += '\x20';
    header += '\x02';  // level 2
    put(crc16(data), 2);
    header += 'U';
    put(name.size() + 3, 2);  // the file name header: type, name, next size
    header += '\x01';
    header += name;
    put(0, 2);  // no further header
    header[0] = static_cast<char>(header.size() & 0xFF);
    header[1] = static_cast<char>((header.size() >> 8) & 0xFF);
    return header + data + std::string(1, '\0');
}

// The same member with a level-3 header (four-byte sizes).
std::string lhaLevel3(const std::string& name, const std::string& data) {
    const auto crc16 = lhaCrc16;
    std::string header;
    const auto put = [&](unsigned long long value, int bytes) { putLittleEndian(header, value, bytes); };
    put(4, 2);  // the word size
    header += "-lh0-";
    put(data.size(), 4);
    put(data.size(), 4);
    put(1766000000, 4);
    header += '\x20';
    header += '\x03';  // level 3
    put(crc16(data), 2);
    header += 'M';                // made on MS-DOS
    put(0, 4);                    // the header's size, set below
    put(1 + name.size() + 4, 4);  // the file name header: type, name, next size
    header += '\x01';
    header += name;
    put(0, 4);  // no further header
    for (int i = 0; i < 4; ++i) header[24 + i] = static_cast<char>((header.size() >> (8 * i)) & 0xFF);
    return header + data + std::string(1, '\0');
}

class TiccmdTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        std::filesystem::create_directories(scratch_ / "BIN");
        std::filesystem::create_directories(scratch_ / "WORK");
        drives_.emplace('C', scratch_.path());
    }
    void TearDown() override {
        ::setenv("PATH", savedPath_.c_str(), 1);
        drives_.reset();
    }
    void writeProgram(std::string_view relative, std::string_view text = kRecorder) const {
        scratch_.write(relative, text);
        std::filesystem::permissions(scratch_ / relative, std::filesystem::perms::owner_all);
    }
    // Runs ticcmd with the arguments after its name, in WORK.
    int ticcmd(std::vector<std::string> args) const {
        args.insert(args.begin(), "ticcmd");
        return korveld::test::runCollected(korveld::test::ticcmdPath(), args, scratch_ / "WORK").status;
    }

    ScratchDir scratch_;
    std::string savedPath_;
    std::optional<korveld::test::DriveMapping> drives_;
};

TEST_F(TiccmdTest, FindsProgramsAlongPathWithoutRegardToCase) {
    std::filesystem::create_directories(scratch_ / "BIN2");
    writeProgram("BIN/Mytool");
    writeProgram("BIN/other.exe");
    writeProgram("BIN2/other");
    writeProgram("BIN2/second");
    scratch_.write("BIN/plain", "not executable");
    const std::string path = (scratch_ / "BIN").string() + ":" + (scratch_ / "BIN2").string();
    struct Case {
        const char* program;
        const char* found;  // below the scratch directory; "" for none
    };
    const Case cases[] = {
        {"Mytool", "BIN/Mytool"},   {"MYTOOL", "BIN/Mytool"},     {"mytool.EXE", "BIN/Mytool"},
        {"MYTOOL.COM", "BIN/Mytool"}, {"OTHER", "BIN/other.exe"}, {"other.com", "BIN/other.exe"},
        {"SECOND.EXE", "BIN2/second"}, {"PLAIN", ""},              {"MISSING", ""},
        {"MYTOOL.BAT", ""},          {"BIN/Mytool", ""},
    };
    for (const Case& c : cases) {
        const std::string expected = *c.found ? (scratch_ / c.found).string() : "";
        EXPECT_EQ(ticcmd::findOnPath(c.program, path), expected) << c.program;
    }
}

TEST_F(TiccmdTest, RunsTheProgramWithDosPathsMappedAndPassesItsExitCodeOn) {
    writeProgram("BIN/pkview");
    std::filesystem::create_directories(scratch_ / "inbound");
    scratch_.write("inbound/new.zip", "PK");
    scratch_.write("WORK/EXITCODE", "7");
    ::setenv("PATH", ((scratch_ / "BIN").string() + ":" + savedPath_).c_str(), 1);
    EXPECT_EQ(ticcmd({"/c", "PKVIEW.EXE", "C:\\INBOUND\\NEW.ZIP", "C:\\TEMP\\", "FILE_ID.DIZ", "$HOME;x", "-o"}), 7);
    const std::string root = scratch_.path().string();
    EXPECT_EQ(scratch_.read("WORK/ARGS.TXT"),
              root + "/inbound/new.zip\n" + root + "/TEMP/\nFILE_ID.DIZ\n$HOME;x\n-o\n");
}

TEST_F(TiccmdTest, DosPathArgumentsStayInsideTheirDrive) {
    writeProgram("BIN/pkview");
    ::setenv("PATH", (scratch_ / "BIN").c_str(), 1);
    EXPECT_EQ(ticcmd({"/c", "PKVIEW", "C:\\..\\..\\etc\\passwd", "C:\\TEMP\\..\\..\\", "C:\\.."}), 0);
    const std::string root = scratch_.path().string();
    EXPECT_EQ(scratch_.read("WORK/ARGS.TXT"), root + "/etc/passwd\n" + root + "/\n" + root + "\n");
}

TEST_F(TiccmdTest, CommandLinesItCannotRun) {
    ::setenv("PATH", (scratch_ / "BIN").c_str(), 1);
    EXPECT_EQ(ticcmd({"/c", "NOSUCH.EXE", "x"}), dos::kExitNotFound);
    EXPECT_EQ(ticcmd({"/c"}), 0);          // nothing to run
    EXPECT_EQ(ticcmd({"ARJ.EXE", "e"}), 2);  // no /c
    EXPECT_EQ(ticcmd({}), 2);
    // The default commands without their host archiver.
    scratch_.write("A.ZIP", "PK");
    EXPECT_EQ(ticcmd({"/C", "PKUNZIP.EXE", "C:\\A.ZIP", "FILE_ID.DIZ", "C:\\WORK"}), dos::kExitNotFound);
}

// Its messages show outside bytes (a received file's name, a command word)
// escaped: an escape sequence in a name never reaches a terminal or a log.
TEST_F(TiccmdTest, ItsMessagesEscapeOutsideText) {
    ::setenv("PATH", (scratch_ / "BIN").c_str(), 1);
    const auto errorsOf = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "ticcmd");
        return korveld::test::runCollected(korveld::test::ticcmdPath(), args, scratch_ / "WORK").errors;
    };
    const std::string missingArchive = errorsOf({"/c", "PKUNZIP.EXE", "C:\\A\x1b]0;x\x07.ZIP", "FILE_ID.DIZ", "C:\\WORK"});
    EXPECT_NE(missingArchive.find("A\\x1B]0;x\\x07.ZIP"), std::string::npos) << missingArchive;
    const std::string missingProgram = errorsOf({"/c", "NO\x1b[2JSUCH.EXE"});
    EXPECT_NE(missingProgram.find("NO\\x1B[2JSUCH.EXE: not found"), std::string::npos) << missingProgram;
    for (const std::string& text : {missingArchive, missingProgram})
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
}

// The default commands, run by ticcmd on real archives whose member is
// spelt in lower case: exactly FILE_ID.DIZ lands in the directory.
TEST_F(TiccmdTest, TheDefaultCommandsLandTheMemberAsAskedFor) {
    using korveld::test::Kind;
    struct Case {
        Kind kind;
        std::vector<std::string> args;  // after "/c"
    };
    const Case cases[] = {
        {Kind::Zip, {"PKUNZIP.EXE", "C:\\IN\\A.ZIP", "FILE_ID.DIZ", "C:\\OUT"}},
        {Kind::Arj, {"ARJ.EXE", "e", "C:\\IN\\A.ARJ", "C:\\OUT\\", "FILE_ID.DIZ"}},
        {Kind::Lha, {"LHA.EXE", "e", "C:\\IN\\A.LZH", "C:\\OUT\\", "FILE_ID.DIZ"}},
        {Kind::Arc, {"PKXARC.COM", "C:\\IN\\A.ARC", "FILE_ID.DIZ", "C:\\OUT"}},
    };
    std::filesystem::create_directories(scratch_ / "IN");
    int ran = 0;
    for (const Case& c : cases) {
        const korveld::test::KindInfo& info = korveld::test::kindInfo(c.kind);
        if (korveld::test::installed(info.maker).empty() || korveld::test::installed(info.reader).empty()) continue;
        ++ran;
        std::filesystem::remove_all(scratch_ / "OUT");
        std::filesystem::create_directories(scratch_ / "OUT");
        const std::string archive = std::string("A.") + info.ending;
        ASSERT_EQ(korveld::test::makeArchive(c.kind, scratch_ / "IN", archive,
                                             {{"file_id.diz", "lower case inside\r\n"}, {"OTHER.TXT", "x"}}),
                  0)
            << info.label;
        std::vector<std::string> args = {"/c"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(ticcmd(args), 0) << info.label;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch_ / "OUT"))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, (std::vector<std::string>{"FILE_ID.DIZ"})) << info.label;
        EXPECT_EQ(scratch_.read("OUT/FILE_ID.DIZ"), "lower case inside\r\n") << info.label;
    }
    if (ran == 0) GTEST_SKIP() << "none of the archivers is installed";
}

// The default commands for each kind of archive, extracting FILE_ID.DIZ
// from C:\IN\A.<ending> into C:\OUT.
std::vector<std::string> defaultCommand(korveld::test::Kind kind) {
    using korveld::test::Kind;
    switch (kind) {
        case Kind::Zip: return {"/c", "PKUNZIP.EXE", "C:\\IN\\A.ZIP", "FILE_ID.DIZ", "C:\\OUT"};
        case Kind::Arj: return {"/c", "ARJ.EXE", "e", "C:\\IN\\A.ARJ", "C:\\OUT\\", "FILE_ID.DIZ"};
        case Kind::Lha: return {"/c", "LHA.EXE", "e", "C:\\IN\\A.LZH", "C:\\OUT\\", "FILE_ID.DIZ"};
        case Kind::Arc: return {"/c", "PKXARC.COM", "C:\\IN\\A.ARC", "FILE_ID.DIZ", "C:\\OUT"};
    }
    return {};
}

// A member that does not come out whole is never reported as extracted:
// one over 64 KiB (a zip bomb) is refused before anything is written, and
// one cut short by a full disk (a file size limit stands in for it) ends
// ticcmd with a non-zero code, whichever archiver does the work.
TEST_F(TiccmdTest, AMemberThatDoesNotComeOutWholeFails) {
    using korveld::test::Kind;
    std::filesystem::create_directories(scratch_ / "IN");
    // Compressible text, so that the archives stay small.
    std::string big;
    while (big.size() < 70000) big += "A line of a description that is far too long for one.\r\n";
    const std::string middling = big.substr(0, 20000);
    int ran = 0;
    for (const Kind kind : {Kind::Zip, Kind::Arj, Kind::Lha, Kind::Arc}) {
        const korveld::test::KindInfo& info = korveld::test::kindInfo(kind);
        if (korveld::test::installed(info.maker).empty() || korveld::test::installed(info.reader).empty()) continue;
        ++ran;
        const std::string archive = std::string("A.") + info.ending;
        const auto outNames = [&] {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(scratch_ / "OUT"))
                names.push_back(entry.path().filename().string());
            return names;
        };
        // Too big: refused before extracting, whatever the disk.
        std::filesystem::remove_all(scratch_ / "OUT");
        std::filesystem::create_directories(scratch_ / "OUT");
        std::filesystem::remove(scratch_ / "IN" / archive);
        ASSERT_EQ(korveld::test::makeArchive(kind, scratch_ / "IN", archive, {{"FILE_ID.DIZ", big}}), 0) << info.label;
        const korveld::test::Collected bomb =
            korveld::test::runCollected(korveld::test::ticcmdPath(), prepend(defaultCommand(kind)), scratch_ / "WORK");
        EXPECT_EQ(bomb.status, config::kExitTooLarge) << info.label << bomb.errors;
        EXPECT_NE(bomb.errors.find("more than the 65536"), std::string::npos) << info.label << bomb.errors;
        EXPECT_TRUE(outNames().empty()) << info.label;

        // Cut short: a non-zero code, never 0.
        std::filesystem::remove(scratch_ / "IN" / archive);
        ASSERT_EQ(korveld::test::makeArchive(kind, scratch_ / "IN", archive, {{"FILE_ID.DIZ", middling}}), 0)
            << info.label;
        const korveld::test::Collected cut = korveld::test::runCollected(
            korveld::test::ticcmdPath(), prepend(defaultCommand(kind)), scratch_ / "WORK", {}, 4096);
        EXPECT_NE(cut.status, 0) << info.label << cut.errors;

        // With room, the same archive comes out whole.
        const korveld::test::Collected whole =
            korveld::test::runCollected(korveld::test::ticcmdPath(), prepend(defaultCommand(kind)), scratch_ / "WORK");
        EXPECT_EQ(whole.status, 0) << info.label << whole.errors;
        EXPECT_EQ(scratch_.read("OUT/FILE_ID.DIZ"), middling) << info.label;
    }
    if (ran == 0) GTEST_SKIP() << "none of the archivers is installed";
}

// A received text file that begins with "P" is no ZIP archive: ticcmd says
// so itself and starts no unzip, whose complaint would reach the sysop for
// every such file.
TEST_F(TiccmdTest, ATextFileIsNoZipArchive) {
    if (korveld::test::installed("unzip").empty()) GTEST_SKIP() << "unzip is not installed";
    scratch_.write("IN/A.ZIP", "Plain text that begins with P.\r\n");
    std::filesystem::create_directories(scratch_ / "OUT");
    const korveld::test::Collected run =
        korveld::test::runCollected(korveld::test::ticcmdPath(), prepend(defaultCommand(korveld::test::Kind::Zip)),
                                    scratch_ / "WORK");
    EXPECT_EQ(run.status, config::kExitNoArchive);
    EXPECT_NE(run.errors.find("not a ZIP archive"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("End-of-central-directory"), std::string::npos) << run.errors;
}

// Where nothing is left to do after unzip, ticcmd becomes unzip: one
// program per archive, not two. A stand-in unzip along PATH tells whose
// child it is.
TEST_F(TiccmdTest, ticcmdBecomesTheArchiverWhereNothingIsLeftToDo) {
    if (korveld::test::installed("zip").empty()) GTEST_SKIP() << "zip is not installed";
    std::filesystem::create_directories(scratch_ / "IN");
    std::filesystem::create_directories(scratch_ / "OUT");
    ASSERT_EQ(korveld::test::makeArchive(korveld::test::Kind::Zip, scratch_ / "IN", "A.ZIP",
                                         {{"FILE_ID.DIZ", "upper case inside\r\n"}}),
              0);
    writeProgram("BIN/unzip", "#!/bin/sh\necho $PPID > PARENT.TXT\n");
    ::setenv("PATH", ((scratch_ / "BIN").string() + ":" + savedPath_).c_str(), 1);
    EXPECT_EQ(ticcmd(defaultCommand(korveld::test::Kind::Zip)), 0);
    EXPECT_EQ(scratch_.read("WORK/PARENT.TXT"), std::to_string(::getpid()) + "\n");
}

// ticcmd ends with 0 when its member came out whole, whatever warning the
// archiver gave (its row's warning code: unzip's and arj's 1); an error, a
// signal or a member that is not whole is never 0, and never 1, which a
// caller would take for a warning. The archivers below are stand-ins along
// PATH that write the member (whole or cut) and end as the case says.
TEST_F(TiccmdTest, AWarningAfterAWholeMemberIsSuccess) {
    using korveld::test::Kind;
    std::filesystem::create_directories(scratch_ / "IN");
    const std::string member = "whole member\r\n";
    struct Case {
        Kind kind;
        const char* target;  // where the stand-in writes, from its arguments
        const char* bytes;   // what it writes there
        const char* end;     // how it ends
        int status;
    };
    const Case cases[] = {
        {Kind::Arj, "\"$4$5\"", "whole member\\r\\n", "exit 1", 0},  // arj's warning
        {Kind::Arj, "\"$4$5\"", "whole member\\r\\n", "exit 0", 0},
        {Kind::Arj, "\"$4$5\"", "whole member\\r\\n", "exit 3", 3},  // arj's CRC error
        {Kind::Arj, "\"$4$5\"", "cut", "exit 1", config::kExitNotWhole},
        {Kind::Arj, "\"$4$5\"", "whole member\\r\\n", "kill -KILL $$", 128 + SIGKILL},
        {Kind::Arc, "\"$3\"", "whole member\\r\\n", "exit 1", config::kExitNotWhole},  // arc's 1 is an error
        {Kind::Arc, "\"$3\"", "whole member\\r\\n", "exit 0", 0},
    };
    int ran = 0;
    for (const Case& c : cases) {
        const korveld::test::KindInfo& info = korveld::test::kindInfo(c.kind);
        if (korveld::test::installed(info.maker).empty()) continue;
        ++ran;
        const std::string archive = std::string("A.") + info.ending;
        std::filesystem::remove(scratch_ / "IN" / archive);
        ASSERT_EQ(korveld::test::makeArchive(c.kind, scratch_ / "IN", archive, {{"FILE_ID.DIZ", member}}), 0);
        std::filesystem::remove_all(scratch_ / "OUT");
        std::filesystem::create_directories(scratch_ / "OUT");
        std::filesystem::remove_all(scratch_ / "FAKE");
        std::filesystem::create_directories(scratch_ / "FAKE");
        writeProgram(std::string("FAKE/") + info.reader,
                     std::string("#!/bin/sh\nprintf '") + c.bytes + "' > " + c.target + "\n" + c.end + "\n");
        ::setenv("PATH", ((scratch_ / "FAKE").string() + ":" + savedPath_).c_str(), 1);
        const korveld::test::Collected run = korveld::test::runCollected(
            korveld::test::ticcmdPath(), prepend(defaultCommand(c.kind)), scratch_ / "WORK");
        ::setenv("PATH", savedPath_.c_str(), 1);
        EXPECT_EQ(run.status, c.status) << info.label << " " << c.end << " " << c.bytes << ": " << run.errors;
        if (c.status == 0) {
            EXPECT_EQ(scratch_.read("OUT/FILE_ID.DIZ"), member) << info.label;
        }
    }
    if (ran == 0) GTEST_SKIP() << "neither arj nor arc is installed";

    // The real unzip warns of bytes before the archive (a self-extracting
    // stub) and ends with 1 after a good extraction.
    if (korveld::test::installed("zip").empty() || korveld::test::installed("unzip").empty()) return;
    ASSERT_EQ(korveld::test::makeArchive(Kind::Zip, scratch_ / "IN", "PLAIN.ZIP", {{"FILE_ID.DIZ", member}}), 0);
    scratch_.write("IN/A.ZIP", "MZ a stub before the archive" + scratch_.read("IN/PLAIN.ZIP"));
    std::filesystem::remove_all(scratch_ / "OUT");
    std::filesystem::create_directories(scratch_ / "OUT");
    const korveld::test::Collected run =
        korveld::test::runCollected(korveld::test::ticcmdPath(), prepend(defaultCommand(Kind::Zip)), scratch_ / "WORK");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("extra bytes"), std::string::npos) << run.errors;
    EXPECT_EQ(scratch_.read("OUT/FILE_ID.DIZ"), member);
}

// --version answers at once, with no terminal and no other argument.
TEST_F(TiccmdTest, TellsItsVersionWithoutATerminal) {
    const korveld::test::Collected run =
        korveld::test::runCollected(korveld::test::ticcmdPath(), {"ticcmd", "--version"}, scratch_ / "WORK");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("ticcmd (Korveld) ", 0), 0u) << run.output;
    EXPECT_EQ(run.output.back(), '\n');
    EXPECT_TRUE(run.errors.empty()) << run.errors;
}

// An LHA member name of 60,000 characters (a level-2 header holds one)
// neither crashes ticcmd nor leaves a directory of its behind.
TEST_F(TiccmdTest, AHugeLhaMemberNameDoesNotCrashTicCmd) {
    if (korveld::test::installed("lhasa").empty()) GTEST_SKIP() << "lhasa is not installed";
    scratch_.write("IN/A.LZH", lhaLevel2(std::string(60000, 'N'), "stored bytes\r\n"));
    std::filesystem::create_directories(scratch_ / "OUT");
    std::filesystem::create_directories(scratch_ / "TMP");
    const korveld::test::Collected run = korveld::test::runCollected(
        korveld::test::ticcmdPath(), prepend(defaultCommand(korveld::test::Kind::Lha)), scratch_ / "WORK",
        {"TMPDIR=" + (scratch_ / "TMP").string()});
    EXPECT_EQ(run.status, config::kExitNoMember) << run.errors.substr(0, 300);
    EXPECT_TRUE(std::filesystem::is_empty(scratch_ / "TMP"));
    EXPECT_TRUE(std::filesystem::is_empty(scratch_ / "OUT"));
}

// The one private directory ticcmd still makes (a link of a plain name for
// arj, when the archive's own name has no ending) goes when ticcmd is done,
// also when the archiver crashes; directories of ticcmd runs that are gone
// are removed, those of a run still at work are not.
TEST_F(TiccmdTest, NoPrivateDirectoryIsLeftBehind) {
    std::filesystem::create_directories(scratch_ / "IN");
    std::filesystem::create_directories(scratch_ / "OUT");
    std::filesystem::create_directories(scratch_ / "TMP");
    scratch_.write("IN/NOENDING", "`\xEA not really an arj archive");
    // An arj that crashes at once.
    writeProgram("BIN/arj", "#!/bin/sh\nkill -SEGV $$\n");
    ::setenv("PATH", ((scratch_ / "BIN").string() + ":" + savedPath_).c_str(), 1);
    // A ticcmd that was killed (its process is gone), one of an older
    // version (no process in the name, two hours old), one still at work.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const auto tmp = scratch_ / "TMP";
    std::filesystem::create_directories(tmp / ("ticcmd-" + std::to_string(gone) + "-AbCdEf"));
    std::filesystem::create_symlink("/etc/passwd", tmp / ("ticcmd-" + std::to_string(gone) + "-AbCdEf") / "archive.arj");
    std::filesystem::create_directories(tmp / "ticcmd-XyZ123");
    std::filesystem::last_write_time(tmp / "ticcmd-XyZ123",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    const std::string live = "ticcmd-" + std::to_string(::getpid()) + "-LiVe01";
    std::filesystem::create_directories(tmp / live);

    const korveld::test::Collected run = korveld::test::runCollected(
        korveld::test::ticcmdPath(), {"ticcmd", "/c", "ARJ.EXE", "e", "C:\\IN\\NOENDING", "C:\\OUT\\", "FILE_ID.DIZ"},
        scratch_ / "WORK", {"TMPDIR=" + tmp.string()});
    EXPECT_EQ(run.status, 128 + SIGSEGV) << run.errors;  // the listing's crash, passed on
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(tmp)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{live}));
    EXPECT_TRUE(std::filesystem::exists("/etc/passwd"));
}

TEST(TiccmdRequest, ReadsTheDosArgumentsForWhatTheyMean) {
    ScratchDir scratch;
    scratch.write("IN/A.ZIP", "PK");
    std::filesystem::create_directories(scratch / "TEMP");
    const DriveMapping drive('C', scratch.path());
    const std::string root = scratch.path().string();
    const config::ArchiveKind& zip = config::kArchiveKinds[0];
    const config::ArchiveKind& arj = config::kArchiveKinds[1];
    const config::ArchiveKind& lha = config::kArchiveKinds[2];
    const config::ArchiveKind& arc = config::kArchiveKinds[3];
    struct Case {
        const config::ArchiveKind& kind;
        std::vector<std::string> args;
        int code;
        std::vector<std::string> members;
        std::string directory;  // below the scratch directory
    };
    const Case cases[] = {
        {zip, {"C:\\IN\\A.ZIP", "FILE_ID.DIZ", "C:\\TEMP"}, 0, {"FILE_ID.DIZ"}, "TEMP"},
        {arj, {"e", "C:\\IN\\A.ZIP", "C:\\TEMP\\", "FILE_ID.DIZ"}, 0, {"FILE_ID.DIZ"}, "TEMP"},
        {lha, {"-x", "E", "C:\\IN\\A.ZIP", "C:\\TEMP\\", "FILE_ID.DIZ"}, 0, {"FILE_ID.DIZ"}, "TEMP"},
        {arc, {"C:\\in\\a.zip", "C:\\temp", "*.DIZ", "/o"}, 0, {"*.DIZ"}, "TEMP"},
        {arj, {"l", "C:\\IN\\A.ZIP"}, 2, {}, ""},  // not an extraction
        {zip, {"C:\\IN\\NONE.ZIP", "FILE_ID.DIZ", "C:\\TEMP"}, 9, {}, ""},
        {zip, {"C:\\IN\\A.ZIP", "FILE_ID.DIZ", "C:\\NOTEMP"}, 2, {}, ""},  // never elsewhere
        {zip, {"C:\\IN\\A.ZIP", "C:\\TEMP", "C:\\IN\\"}, 2, {}, ""},
        {zip, {}, 2, {}, ""},
    };
    for (const Case& c : cases) {
        config::ExtractRequest request;
        std::string error;
        const int code = config::readRequest(c.kind, c.args, request, error);
        EXPECT_EQ(code, c.code) << c.args.size() << " " << error;
        if (code != 0 || c.code != 0) continue;
        EXPECT_EQ(request.archive, root + "/IN/A.ZIP");
        EXPECT_EQ(request.members, c.members);
        EXPECT_EQ(request.directory, root + "/" + c.directory);
    }
}

TEST(TiccmdNames, KnownArchiversAndPatterns) {
    const auto labelOf = [](std::string_view program) {
        const config::ArchiveKind* kind = config::archiveKindOfProgram(program);
        return kind ? std::string(kind->label) : std::string("none");
    };
    EXPECT_EQ(labelOf("PKUNZIP.EXE"), "ZIP");
    EXPECT_EQ(labelOf("pkunzip"), "ZIP");
    EXPECT_EQ(labelOf("Arj.Exe"), "ARJ");
    EXPECT_EQ(labelOf("LHA.EXE"), "LHA");
    EXPECT_EQ(labelOf("PKXARC.COM"), "ARC");
    EXPECT_EQ(labelOf("C:\\UTIL\\PKUNZIP.EXE"), "none");
    EXPECT_EQ(labelOf("PKZIP.EXE"), "none");

    EXPECT_TRUE(ticcmd::matchesPattern("FILE_ID.DIZ", "file_id.diz"));
    EXPECT_TRUE(ticcmd::matchesPattern("*.diz", "FILE_ID.DIZ"));
    EXPECT_TRUE(ticcmd::matchesPattern("FILE_??.DIZ", "FILE_ID.DIZ"));
    EXPECT_TRUE(ticcmd::matchesPattern("DOCS\\FILE_ID.DIZ", "docs/file_id.diz"));
    EXPECT_FALSE(ticcmd::matchesPattern("FILE_ID.DIZ", "docs/file_id.diz"));
    EXPECT_FALSE(ticcmd::matchesPattern("FILE_ID.DIZ", "FILE_ID.DIZ.BAK"));
}

using Listed = std::vector<std::pair<std::string, std::uint64_t>>;
Listed listed(const std::vector<config::ArchiveEntry>& entries) {
    Listed out;
    for (const config::ArchiveEntry& entry : entries) out.emplace_back(entry.name, entry.size);
    return out;
}

TEST(TiccmdListings, NamesAndSizesAsTheHostArchiversListThem) {
    const char* arj =
        "Sequence/Pathname/Comment/Chapters\n"
        "Rev/Host OS    Original Compressed Ratio DateTime modified Attributes/GUA BPMGS\n"
        "------------ ---------- ---------- ----- ----------------- -------------- -----\n"
        "001) FILE_ID.DIZ\n"
        " 11 UNIX             26         26 1.000 26-12-22 03:13:20 -rw-r--r-- ---   0  \n"
        "                                   DTA   26-12-22 07:49:01\n"
        "002) docs/file_id.diz\n"
        "  6 ATARI ST     70000      12345 0.176 26-12-22 03:13:20 -rw-r--r-- ---   0  \n"
        "------------ ---------- ---------- -----\n";
    EXPECT_EQ(listed(config::listedEntriesArj(arj)), (Listed{{"FILE_ID.DIZ", 26}, {"docs/file_id.diz", 70000}}));
    const char* arc =
        "Name          Length    Date     \n"
        "============  ========  =========\n"
        "FILE_ID.DIZ         26  22 Dec 26\n"
        "README.TXT           7  22 Dec 26\n"
        "        ====  ========\n"
        "Total      2        33\n";
    EXPECT_EQ(listed(config::listedEntriesArc(arc)), (Listed{{"FILE_ID.DIZ", 26}, {"README.TXT", 7}}));
    // A line of tabs alone below the rule ends the list (it once read a
    // word that was not there).
    const char* tabs =
        "Name          Length    Date     \n"
        "============  ========  =========\n"
        "FILE_ID.DIZ         26  22 Dec 26\n"
        "\t\t\n"
        "README.TXT           7  22 Dec 26\n";
    EXPECT_EQ(listed(config::listedEntriesArc(tabs)), (Listed{{"FILE_ID.DIZ", 26}}));
}

// The headers of an archive as the archiver names its members.
Listed headersOf(const std::filesystem::path& path, config::HeaderReader read, bool* readable = nullptr) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    config::ArchiveContents contents;
    const bool ok = fd >= 0 && read(fd, contents);
    if (fd >= 0) ::close(fd);
    if (readable) *readable = ok;
    return ok ? listed(contents.entries) : Listed{};
}

// The members read from an ARC or ARJ archive's own headers are those its
// archiver lists, names and sizes alike; a damaged archive is not read.
TEST(TiccmdDirectories, TheHeadersGiveWhatTheArchiverLists) {
    using korveld::test::Kind;
    ScratchDir scratch;
    const std::string big(5000, 'b');
    int ran = 0;
    for (const Kind kind : {Kind::Arc, Kind::Arj}) {
        const korveld::test::KindInfo& info = korveld::test::kindInfo(kind);
        if (korveld::test::installed(info.maker).empty()) continue;
        ++ran;
        const config::ArchiveKind& row = *config::archiveKindOfSignature(info.signature);
        const std::string archive = std::string("A.") + info.ending;
        ASSERT_EQ(korveld::test::makeArchive(kind, scratch.path(), archive,
                                             {{"file_id.diz", "lower case inside\r\n"}, {"BIG.BIN", big}}),
                  0);
        const std::string path = (scratch / archive).string();
        const std::vector<std::string> listArgs = config::listingArguments(row, path);
        const korveld::test::Collected listing =
            korveld::test::runCollected(korveld::test::installed(info.maker), listArgs, scratch.path(), {"LC_ALL=C"});
        ASSERT_EQ(listing.status, 0) << info.label;
        const Listed fromHeaders = headersOf(path, row.readHeaders);
        EXPECT_EQ(fromHeaders, listed(row.readListing(listing.output))) << info.label;
        // arc keeps its members sorted by name; arj in the order added.
        EXPECT_EQ(fromHeaders, kind == Kind::Arc
                                   ? (Listed{{"BIG.BIN", 5000}, {"README12.TXT", 23}, {"file_id.diz", 19}})
                                   : (Listed{{"README12.TXT", 23}, {"file_id.diz", 19}, {"BIG.BIN", 5000}}))
            << info.label;

        // Cut in the middle of a member: no directory.
        const std::string bytes = scratch.read(archive);
        scratch.write("CUT", bytes.substr(0, bytes.size() / 2));
        bool readable = true;
        headersOf(scratch / "CUT", row.readHeaders, &readable);
        EXPECT_FALSE(readable) << info.label;
    }
    if (ran == 0) GTEST_SKIP() << "neither arc nor arj is installed";
}

// LHA headers of each level name the members as lhasa does (it shows, and
// matches, the all-upper-case names of DOS in lower case) and give their
// sizes; lhasa extracts every member under the name the headers gave.
TEST(TiccmdDirectories, LhaHeadersNameTheMembersAsLhasaDoes) {
    if (korveld::test::installed("jlha").empty() || korveld::test::installed("lhasa").empty())
        GTEST_SKIP() << "jlha or lhasa is not installed";
    ScratchDir scratch;
    std::filesystem::create_directories(scratch / "MAKE");
    scratch.write("MAKE/FILE_ID.DIZ", "upper case name\r\n");
    scratch.write("MAKE/Mixed.Txt", "kept as it is");
    scratch.write("MAKE/BIG.BIN", std::string(5000, 'b'));
    const Listed expected{{"file_id.diz", 17}, {"Mixed.Txt", 13}, {"big.bin", 5000}};
    for (const char* level : {"0", "1", "2"}) {
        const std::string archive = std::string("L") + level + ".LZH";
        ASSERT_EQ(korveld::test::runQuietly(
                      {"jlha", std::string("a") + level + "q", "../" + archive, "FILE_ID.DIZ", "Mixed.Txt", "BIG.BIN"},
                      scratch / "MAKE"),
                  0);
        EXPECT_EQ(headersOf(scratch / archive, config::readLhaHeaders), expected) << "level " << level;
        const std::filesystem::path out = scratch / (std::string("OUT") + level);
        std::filesystem::create_directories(out);
        ASSERT_EQ(korveld::test::runQuietly({"lhasa", "efiw=" + out.string(), (scratch / archive).string(),
                                             "file_id.diz", "Mixed.Txt", "big.bin"},
                                            scratch.path()),
                  0);
        for (const auto& [name, size] : expected)
            EXPECT_EQ(std::filesystem::file_size(out / name), size) << "level " << level << " " << name;
    }
    // A level-2 header of another system keeps the name's case; one of
    // 60,000 characters is read whole.
    const std::string longName(60000, 'N');
    scratch.write("LONG.LZH", lhaLevel2(longName, "stored bytes\r\n"));
    EXPECT_EQ(headersOf(scratch / "LONG.LZH", config::readLhaHeaders), (Listed{{longName, 14}}));
    // Level 3 (four-byte sizes), made on MS-DOS: in lower case, as lhasa
    // extracts it.
    scratch.write("L3.LZH", lhaLevel3("FILE_ID.DIZ", "level three\r\n"));
    EXPECT_EQ(headersOf(scratch / "L3.LZH", config::readLhaHeaders), (Listed{{"file_id.diz", 13}}));
    std::filesystem::create_directories(scratch / "OUT3");
    ASSERT_EQ(korveld::test::runQuietly(
                  {"lhasa", "efiw=" + (scratch / "OUT3").string(), (scratch / "L3.LZH").string(), "file_id.diz"},
                  scratch.path()),
              0);
    EXPECT_EQ(scratch.read("OUT3/file_id.diz"), "level three\r\n");
    // Cut short, or no header at all: not read.
    const std::string bytes = scratch.read("L1.LZH");
    bool readable = true;
    for (const std::size_t cut : {std::size_t{1}, std::size_t{21}, std::size_t{30}, bytes.size() - 10}) {
        scratch.write("CUT.LZH", bytes.substr(0, cut));
        headersOf(scratch / "CUT.LZH", config::readLhaHeaders, &readable);
        EXPECT_FALSE(readable) << cut;
    }
    scratch.write("TEXT.LZH", "\"A text that starts with a quote.\r\n");
    headersOf(scratch / "TEXT.LZH", config::readLhaHeaders, &readable);
    EXPECT_FALSE(readable);
}

// The table: one row per kind, found by its signature byte, its DOS
// archiver and its record field, and the defaults of the record are its
// default commands.
TEST(ArchiveKinds, EachKindIsOneRow) {
    config::Record defaults;
    config::setDefaults(defaults);
    unsigned bits = 0;
    for (const config::ArchiveKind& kind : config::kArchiveKinds) {
        EXPECT_EQ(config::archiveKindOfSignature(kind.signature), &kind) << kind.label;
        EXPECT_EQ(config::archiveKindOfProgram(std::string(kind.dosProgram) + ".exe"), &kind) << kind.label;
        EXPECT_EQ(config::fieldText(defaults.*kind.command, config::kCommandSize), kind.defaultCommand) << kind.label;
        const std::string_view program = kind.defaultCommand.substr(0, kind.defaultCommand.find(' '));
        EXPECT_EQ(config::archiveKindOfProgram(program), &kind) << kind.label;
        EXPECT_EQ(bits & kind.bit, 0u) << kind.label;
        bits |= kind.bit;
    }
    EXPECT_EQ(bits, 15u);
    EXPECT_EQ(config::archiveKindOfSignature('M'), nullptr);
}

// A member name of 60,000 characters in a listing: read in linear time, no
// recursion (the regular expressions the listings were read with overflowed
// the stack on such a line).
TEST(TiccmdListings, AHugeMemberNameIsReadWithoutRecursion) {
    const std::string name(60000, 'a');
    const std::string arj = "001) " + name + "\n 11 UNIX             26         26 1.000\n";
    EXPECT_EQ(listed(config::listedEntriesArj(arj)), (Listed{{name, 26}}));
}

}  // namespace
