// ticcmd: the program lookup, the DOS argument mapping, the exit code, and
// the listings of the host archivers it reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "archive_tools.h"
#include "dos/path.h"
#include "support/scratch_dir.h"
#include "tools/ticcmd/archivers.h"
#include "dos/child.h"
#include "tools/ticcmd/lookup.h"

namespace {

using korveld::test::ScratchDir;

// Writes each argument on a line of ARGS.TXT in its current directory and
// ends with the code in EXITCODE (0 without it).
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > ARGS.TXT\n"
    "[ -f EXITCODE ] && exit $(cat EXITCODE)\n"
    "exit 0\n";

class TiccmdTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        std::filesystem::create_directories(scratch_ / "BIN");
        std::filesystem::create_directories(scratch_ / "WORK");
        ::setenv("KORVELD_DRIVES", ("C=" + scratch_.path().string()).c_str(), 1);
        dos::reloadDriveMap();
    }
    void TearDown() override {
        ::setenv("PATH", savedPath_.c_str(), 1);
        ::unsetenv("KORVELD_DRIVES");
        dos::reloadDriveMap();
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

TEST(TiccmdRequest, ReadsTheDosArgumentsForWhatTheyMean) {
    ScratchDir scratch;
    scratch.write("IN/A.ZIP", "PK");
    std::filesystem::create_directories(scratch / "TEMP");
    ::setenv("KORVELD_DRIVES", ("C=" + scratch.path().string()).c_str(), 1);
    dos::reloadDriveMap();
    const std::string root = scratch.path().string();
    struct Case {
        ticcmd::Archiver archiver;
        std::vector<std::string> args;
        int code;
        std::vector<std::string> members;
        std::string directory;  // below the scratch directory
    };
    const Case cases[] = {
        {ticcmd::Archiver::Zip, {"C:\\IN\\A.ZIP", "FILE_ID.DIZ", "C:\\TEMP"}, 0, {"FILE_ID.DIZ"}, "TEMP"},
        {ticcmd::Archiver::Arj, {"e", "C:\\IN\\A.ZIP", "C:\\TEMP\\", "FILE_ID.DIZ"}, 0, {"FILE_ID.DIZ"}, "TEMP"},
        {ticcmd::Archiver::Lha, {"-x", "E", "C:\\IN\\A.ZIP", "C:\\TEMP\\", "FILE_ID.DIZ"}, 0, {"FILE_ID.DIZ"}, "TEMP"},
        {ticcmd::Archiver::Arc, {"C:\\in\\a.zip", "C:\\temp", "*.DIZ", "/o"}, 0, {"*.DIZ"}, "TEMP"},
        {ticcmd::Archiver::Arj, {"l", "C:\\IN\\A.ZIP"}, 2, {}, ""},                    // not an extraction
        {ticcmd::Archiver::Zip, {"C:\\IN\\NONE.ZIP", "FILE_ID.DIZ", "C:\\TEMP"}, 9, {}, ""},
        {ticcmd::Archiver::Zip, {"C:\\IN\\A.ZIP", "FILE_ID.DIZ", "C:\\NOTEMP"}, 2, {}, ""},  // never elsewhere
        {ticcmd::Archiver::Zip, {"C:\\IN\\A.ZIP", "C:\\TEMP", "C:\\IN\\"}, 2, {}, ""},
        {ticcmd::Archiver::Zip, {}, 2, {}, ""},
    };
    for (const Case& c : cases) {
        ticcmd::ExtractRequest request;
        std::string error;
        const int code = ticcmd::readRequest(c.archiver, c.args, request, error);
        EXPECT_EQ(code, c.code) << c.args.size() << " " << error;
        if (code != 0 || c.code != 0) continue;
        EXPECT_EQ(request.archive, root + "/IN/A.ZIP");
        EXPECT_EQ(request.members, c.members);
        EXPECT_EQ(request.directory, root + "/" + c.directory);
    }
    ::unsetenv("KORVELD_DRIVES");
    dos::reloadDriveMap();
}

TEST(TiccmdNames, KnownArchiversAndPatterns) {
    EXPECT_EQ(ticcmd::knownArchiver("PKUNZIP.EXE"), ticcmd::Archiver::Zip);
    EXPECT_EQ(ticcmd::knownArchiver("pkunzip"), ticcmd::Archiver::Zip);
    EXPECT_EQ(ticcmd::knownArchiver("Arj.Exe"), ticcmd::Archiver::Arj);
    EXPECT_EQ(ticcmd::knownArchiver("LHA.EXE"), ticcmd::Archiver::Lha);
    EXPECT_EQ(ticcmd::knownArchiver("PKXARC.COM"), ticcmd::Archiver::Arc);
    EXPECT_EQ(ticcmd::knownArchiver("C:\\UTIL\\PKUNZIP.EXE"), ticcmd::Archiver::None);
    EXPECT_EQ(ticcmd::knownArchiver("PKZIP.EXE"), ticcmd::Archiver::None);

    EXPECT_TRUE(ticcmd::matchesPattern("FILE_ID.DIZ", "file_id.diz"));
    EXPECT_TRUE(ticcmd::matchesPattern("*.diz", "FILE_ID.DIZ"));
    EXPECT_TRUE(ticcmd::matchesPattern("FILE_??.DIZ", "FILE_ID.DIZ"));
    EXPECT_TRUE(ticcmd::matchesPattern("DOCS\\FILE_ID.DIZ", "docs/file_id.diz"));
    EXPECT_FALSE(ticcmd::matchesPattern("FILE_ID.DIZ", "docs/file_id.diz"));
    EXPECT_FALSE(ticcmd::matchesPattern("FILE_ID.DIZ", "FILE_ID.DIZ.BAK"));
}

using Listed = std::vector<std::pair<std::string, std::uint64_t>>;
Listed listed(const std::vector<ticcmd::ArchiveEntry>& entries) {
    Listed out;
    for (const ticcmd::ArchiveEntry& entry : entries) out.emplace_back(entry.name, entry.size);
    return out;
}

TEST(TiccmdListings, NamesAndSizesAsTheHostArchiversListThem) {
    const char* lhasa =
        " PERMSSN    UID  GID      SIZE  RATIO     STAMP           NAME\n"
        "---------- ----------- ------- ------ ------------ --------------------\n"
        "[generic]              12582912   0.0% Dec 22 03:18 big.bin\n"
        "[MS-DOS]                     26 100.0% Dec 22  1995 file_id.diz\n"
        "-rw-r--r--  1000/1000        7 100.0% Jan  2 10:00 a name with blanks Dec 22 03:18 x\n"
        "---------- ----------- ------- ------ ------------ --------------------\n"
        " Total         3 files 12582940   0.0% Dec 22 03:18\n";
    EXPECT_EQ(listed(ticcmd::listedEntriesLhasa(lhasa)),
              (Listed{{"big.bin", 12582912}, {"file_id.diz", 26}, {"a name with blanks Dec 22 03:18 x", 7}}));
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
    EXPECT_EQ(listed(ticcmd::listedEntriesArj(arj)), (Listed{{"FILE_ID.DIZ", 26}, {"docs/file_id.diz", 70000}}));
    const char* arc =
        "Name          Length    Date     \n"
        "============  ========  =========\n"
        "FILE_ID.DIZ         26  22 Dec 26\n"
        "README.TXT           7  22 Dec 26\n"
        "        ====  ========\n"
        "Total      2        33\n";
    EXPECT_EQ(listed(ticcmd::listedEntriesArc(arc)), (Listed{{"FILE_ID.DIZ", 26}, {"README.TXT", 7}}));
}

// A member name of 60,000 characters in a listing: read in linear time, no
// recursion (the regular expressions the listings were read with overflowed
// the stack on such a line).
TEST(TiccmdListings, AHugeMemberNameIsReadWithoutRecursion) {
    const std::string name(60000, 'a');
    const std::string lhasa =
        "---------- ----------- ------- ------ ------------ --------------------\n"
        "[generic]                   26 100.0% Dec 22 03:18 " + name + "\n"
        "---------- ----------- ------- ------ ------------ --------------------\n";
    EXPECT_EQ(listed(ticcmd::listedEntriesLhasa(lhasa)), (Listed{{name, 26}}));
    const std::string arj = "001) " + name + "\n 11 UNIX             26         26 1.000\n";
    EXPECT_EQ(listed(ticcmd::listedEntriesArj(arj)), (Listed{{name, 26}}));
}

}  // namespace
