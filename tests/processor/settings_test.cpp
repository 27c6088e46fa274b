// korveld.toml read on its own: every key, and each way a file is broken
// with the line and column where it is.
#include "processor/settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "dos/host.h"
#include "processor_fixture.h"

namespace korveld::test {
namespace {

// Binary mode passes the line ends on as they are stored. A file that cannot be opened gives an
// empty string, and the test that uses it would then fail at its count of areas.
std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SettingsTest : public ProcessorTest {
protected:
    // The two directories must exist before a test parses, because parseSettings looks up each
    // area's directory on disk and refuses one that is not there.
    void SetUp() override {
        ProcessorTest::SetUp();
        std::filesystem::create_directories(scratch() / "AREAS" / "ONE");
        std::filesystem::create_directories(scratch() / "AREAS" / "TWO");
    }
};

TEST_F(SettingsTest, EveryKeyIsRead) {
    processor::Settings settings;
    processor::SettingsProblem problem;
    // Backslashes are escaped twice, once for C++ and once for TOML: four in this source are two
    // in the TOML text and one in the value read.
    const std::string text =
        "unknown_areas = \"create\"\n"
        "areas_root = \"C:\\\\AREAS\"\n"
        "[[area]]\n"
        "name = \"[HBR] Newsletter\"\n"
        "directory = \"c:\\\\areas\\\\one\\\\\"\n"  // a DOS path, in any letter case
        "[[area]]\n"
        "name = \"NODEDIFF\"\n"
        "directory = \"" +
        (scratch() / "AREAS" / "TWO").string() +
        "\"\n"
        "[log]\n"
        "file = \"C:\\\\TICPROC.LOG\"\n"
        "syslog = true\n";
    ASSERT_TRUE(processor::parseSettings(text, settings, problem)) << processor::settingsProblemText(problem);
    EXPECT_TRUE(settings.present);
    EXPECT_EQ(settings.unknownAreas, processor::UnknownAreas::Create);
    // The root comes back with a closing backslash it was not given, so a name can be appended
    // directly. The first area's directory ends in one already and gets no second; the host path
    // of the second area gets a slash instead.
    EXPECT_EQ(settings.areasRoot, "C:\\AREAS\\");
    ASSERT_EQ(settings.areas.size(), 2u);
    // The key is the name in upper case, which is why "Nodediff" and "NODEDIFF" count as one area
    // in the broken cases below.
    EXPECT_EQ(settings.areas[0].key, "[HBR] NEWSLETTER");
    // The lower-case spelling finds AREAS/ONE on disk, yet the value stays as the file wrote it.
    EXPECT_EQ(settings.areas[0].directory, "c:\\areas\\one\\");
    EXPECT_EQ(settings.areas[1].directory, (scratch() / "AREAS" / "TWO").string() + "/");
    EXPECT_EQ(settings.log.file, "C:\\TICPROC.LOG");
    EXPECT_TRUE(settings.log.syslog);
    // A host path names its directory as it is spelt.
    const std::string lower =
        "[[area]]\nname = \"A\"\ndirectory = \"" + (scratch() / "AREAS" / "two").string() + "\"\n";
    // Only AREAS/TWO was made, so the lower-case host path leads nowhere and the file is refused,
    // while the DOS path above was found in the wrong case.
    EXPECT_FALSE(processor::parseSettings(lower, settings, problem));
}

// The expected text is only a prefix, so a case can stop where the wording is not its concern:
// "2:" leaves even the column open for an error that toml++ words itself.
struct BrokenCase {
    const char* what;
    std::string text;
    const char* expected;  // "LINE:COLUMN: start of what is wrong"
};

TEST_F(SettingsTest, ABrokenFileSaysWhereAndWhat) {
    // The link and the plain file are made first, so that their cases fail for what they are and
    // not for a missing directory.
    std::filesystem::create_directory_symlink("/etc", scratch() / "AREAS" / "ETC");
    scratch().write("AREAS/FILE", "not a directory");
    // Lines and columns count from 1. An unknown key is reported where the key starts, a bad value
    // where the value starts: in unknown_areas = "drop" the key takes 13 columns and " = " three
    // more, so the value is at 17. An area without a directory has no value to point at and is
    // reported at its header, 1:1.
    const BrokenCase cases[] = {
        {"TOML that is none", "unknown_areas = \n", "1:17: "},
        // toml++ quotes the bytes it saw: they must come out escaped.
        {"TOML that quotes a raw escape", "[log]\nsyslog = fal\x1b[2J\n", "2:"},
        {"an unknown key", "unknown_area = \"reject\"\n", "1:1: unknown key \"unknown_area\""},
        {"an unknown key in an area", "[[area]]\nname = \"A\"\ndirectroy = \"C:\\\\AREAS\\\\ONE\"\n",
         "3:1: unknown key \"directroy\" in an area"},
        {"an unknown key in [log]", "[log]\nsyslg = true\n", "2:1: unknown key \"syslg\" in [log]"},
        {"a wrong type", "[log]\nsyslog = \"yes\"\n", "2:10: syslog must be true or false"},
        {"a name that is a number", "[[area]]\nname = 12\ndirectory = \"C:\\\\AREAS\\\\ONE\"\n",
         "2:8: name must be a string"},
        {"an unknown word", "unknown_areas = \"drop\"\n", "1:17: unknown_areas must be"},
        {"create without a root", "unknown_areas = \"create\"\n", "1:17: unknown_areas = \"create\" needs areas_root"},
        {"a directory that is not there", "[[area]]\nname = \"A\"\ndirectory = \"C:\\\\AREAS\\\\NONE\"\n",
         "3:13: directory \"C:\\AREAS\\NONE\" is not there"},
        {"a directory that is a file", "[[area]]\nname = \"A\"\ndirectory = \"C:\\\\AREAS\\\\FILE\"\n",
         "3:13: directory \"C:\\AREAS\\FILE\" is not a directory"},
        {"a directory that is a link to /etc", "[[area]]\nname = \"A\"\ndirectory = \"C:\\\\AREAS\\\\ETC\"\n",
         "3:13: directory \"C:\\AREAS\\ETC\" is a symbolic link"},
        {"a directory with ..", "[[area]]\nname = \"A\"\ndirectory = \"C:\\\\AREAS\\\\ONE\\\\..\\\\..\\\\..\"\n",
         "3:13: directory \"C:\\AREAS\\ONE\\..\\..\\..\" holds a \"..\" component"},
        {"two areas of one name",
         "[[area]]\nname = \"Nodediff\"\ndirectory = \"C:\\\\AREAS\\\\ONE\"\n"
         "[[area]]\nname = \"NODEDIFF\"\ndirectory = \"C:\\\\AREAS\\\\TWO\"\n",
         "5:8: area \"NODEDIFF\" is named already at line 2"},
        {"an area without a directory", "[[area]]\nname = \"A\"\n", "1:1: an area without a directory"},
        {"an empty name", "[[area]]\nname = \"  \"\ndirectory = \"C:\\\\AREAS\\\\ONE\"\n",
         "2:8: name \"  \" is no area name"},
        {"area as a table", "[area]\nname = \"A\"\n", "1:1: area must be a list of tables"},
        {"a control byte in a path", "[log]\nfile = \"C:\\\\A\\u001b]0;X\\u0007\"\n", "2:8: file "},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both are new for each case, so nothing from the case before can stand in for a result.
        processor::Settings settings;
        processor::SettingsProblem problem;
        ASSERT_FALSE(processor::parseSettings(c.text, settings, problem)) << c.text;
        EXPECT_FALSE(settings.present);
        const std::string text = processor::settingsProblemText(problem);
        EXPECT_TRUE(text.starts_with(std::string("korveld.toml:") + c.expected)) << text;
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << "outside bytes reach the terminal raw";
    }
}

// The example the package ships is a whole settings file.
TEST_F(SettingsTest, TheShippedExampleIsValid) {
    const std::string text = readFile(KORVELD_EXAMPLE_SETTINGS);
    processor::Settings settings;
    processor::SettingsProblem problem;
    // This test makes none of the directories the example names, and by default a missing one
    // refuses the file, as the broken cases show; hence the false.
    ASSERT_TRUE(processor::parseSettings(text, settings, problem, false)) << processor::settingsProblemText(problem);
    EXPECT_EQ(settings.unknownAreas, processor::UnknownAreas::Create);
    EXPECT_EQ(settings.areas.size(), 5u);
    EXPECT_EQ(settings.areas[4].directory, "C:\\BBS\\FILES\\HAM\\");
    // Its file echoes: a listing for every area, one link, the nodelist's
    // replacement, keep and hook.
    EXPECT_EQ(settings.echoDefaults.listing, processor::ListingFormat::FilesBbs);
    // An assertion that stops the test, since the next line indexes the list.
    ASSERT_EQ(settings.links.size(), 1u);
    EXPECT_EQ(settings.links[0].areas.size(), 4u);
    // The area's own echo settings are laid over the defaults: replace, keep and hook are the
    // nodelist's, while the listing still comes through from the defaults.
    const processor::EchoSettings nodelist = processor::resolveEcho(settings.echoDefaults, settings.areas[1].echo);
    EXPECT_EQ(nodelist.replace, processor::ReplaceMode::SameName);
    EXPECT_EQ(nodelist.keep, 4u);
    EXPECT_EQ(nodelist.listing, processor::ListingFormat::FilesBbs);
    EXPECT_EQ(nodelist.hook.timeoutSeconds, 300);
    // The next area resolves to no hook, so the nodelist's hook has not spread to it.
    EXPECT_TRUE(processor::resolveEcho(settings.echoDefaults, settings.areas[2].echo).hook.argv.empty());
}

TEST_F(SettingsTest, FoundInAnyLetterCaseAndAbsentIsNoSettings) {
    processor::Settings settings;
    processor::SettingsProblem problem;
    // No file is a result of its own, distinct from Broken.
    EXPECT_EQ(processor::readSettings(settings, problem), processor::SettingsRead::Absent);
    EXPECT_FALSE(settings.present);
    scratch().write("Korveld.Toml", "unknown_areas = \"reject\"\n");
    const dos::Host freshHost;  // nothing known yet of what the test wrote
    EXPECT_EQ(processor::readSettings(settings, problem), processor::SettingsRead::Read);
    EXPECT_EQ(settings.unknownAreas, processor::UnknownAreas::Reject);
}

// A settings file that is a pipe, a directory or 10 MB: refused at once,
// nothing waited on.
TEST_F(SettingsTest, APipeADirectoryAndAHugeFileAreRefused) {
    processor::Settings settings;
    processor::SettingsProblem problem;
    std::optional<dos::Host> host;  // each made anew: nothing known yet of what the test wrote
    // Opening a pipe that nobody writes to would block, so a reader that did not check the file
    // type first would hang here.
    ASSERT_EQ(::mkfifo((scratch() / "korveld.toml").c_str(), 0644), 0);
    host.emplace();
    EXPECT_EQ(processor::readSettings(settings, problem), processor::SettingsRead::Broken);
    EXPECT_EQ(processor::settingsProblemText(problem), "korveld.toml:1:1: cannot be read: not an ordinary file");
    // The pipe goes before the next write, which would otherwise open it and wait for a reader.
    std::filesystem::remove(scratch() / "korveld.toml");
    // 10 << 20 is 10485760 bytes, all '#', which TOML reads as one long comment. Only the size can
    // be the reason for refusing it.
    scratch().write("korveld.toml", std::string(10 << 20, '#'));
    host.reset();
    host.emplace();
    EXPECT_EQ(processor::readSettings(settings, problem), processor::SettingsRead::Broken);
    EXPECT_EQ(processor::settingsProblemText(problem), "korveld.toml:1:1: is larger than 1 MiB: no settings file is");
}

// Separators, control bytes and wildcards become underscores, as does a leading dot or one right
// after a kept dot; outer blanks and closing dots are dropped. So "../../etc" gives "_._.__ETC",
// and ".." becomes "_." and then "_". A name of blanks alone gives an empty string.
TEST(AreaDirectoryName, NeverLeavesTheRootNorHidesNorHoldsControlBytes) {
    const struct {
        const char* area;
        const char* name;
    } cases[] = {
        {"nodediff", "NODEDIFF"},     {"[HBR] Newsletter", "[HBR] NEWSLETTER"},
        {"../../etc", "_._.__ETC"},   {"..", "_"},
        {".HIDDEN", "_HIDDEN"},       {"A/B\\C:D", "A_B_C_D"},
        {"X\x1b]0;Y\x07", "X_]0;Y_"}, {"*.*", "_._"},
        {"TRAILING. ", "TRAILING"},   {"   ", ""},
        {"  .HIDDEN", "_HIDDEN"},     {" ..", "_"},
    };
    for (const auto& c : cases) EXPECT_EQ(processor::areaDirectoryName(c.area), c.name) << c.area;
    // Long names are cut to 64 characters.
    EXPECT_EQ(processor::areaDirectoryName(std::string(100, 'A')).size(), 64u);
}

}  // namespace
}  // namespace korveld::test
