// The file-echo keys of korveld.toml: their values and types, where a wrong
// one is refused, an area's own values over the defaults, and links whose
// passwords never appear in a problem.
#include "processor/echo_keys.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "support/scratch_dir.h"

namespace processor {
namespace {

using korveld::test::ScratchDir;

// Reads every key of a one-table text; the first problem's text, or "".
std::string readAll(const std::string& text, EchoValues& values) {
    // The parsed nodes keep their line and column, which is where the positions in the problems
    // come from.
    const toml::table table = toml::parse(text);
    // A toml++ table is walked in the order of its sorted keys, not as written, so with several
    // wrong keys the first in that order would be reported.
    for (auto&& [key, value] : table) {
        KeyProblem problem;
        const KeyRead read = readEchoKey(key.str(), value, values, problem);
        if (read == KeyRead::Wrong)
            return std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " + problem.what;
        if (read == KeyRead::NotEcho) return "not an echo key: " + std::string(key.str());
    }
    KeyProblem problem;
    // Rules between keys can only be judged once all are read: "keep" is visited before
    // "keep_mask", so its need for a mask cannot be decided inside the loop.
    if (!checkEchoValues(values, problem))
        return std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " + problem.what;
    return "";
}

// First a text with valid keys, each read back, then texts with one fault each and the exact
// problem expected.
TEST(EchoKeys, ValuesAndTheirProblems) {
    EchoValues values;
    EXPECT_EQ(readAll("replace = \"same-name\"\nkeep = 4\nkeep_mask = \"NODELIST.*\"\nlisting = \"files.bbs\"\n"
                      "listing_prefix = \"| \"\nexec = [\"/usr/bin/nlcomp\", \"{path}\"]\nexec_timeout = 5\n"
                      "long_names = true\n",
                      values),
              "");
    EXPECT_EQ(*values.replace, ReplaceMode::SameName);
    EXPECT_EQ(*values.keep, 4u);
    EXPECT_EQ(*values.listing, ListingFormat::FilesBbs);
    EXPECT_EQ(*values.listingPrefix, "| ");
    EXPECT_EQ(values.exec->size(), 2u);
    EXPECT_EQ(*values.execTimeout, 5);
    EXPECT_TRUE(*values.longNames);

    // Columns count from 1 and point at the value: "replace = " is 10 characters, so its value is
    // at 11. For a fault inside a list they point at the element, so "{file}" after ["/bin/x", is
    // at 19. The "colour" text is put together by readAll itself, as an unknown key is no
    // KeyProblem.
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"replace = \"always\"", "1:11: replace must be \"never\", \"honor\" or \"same-name\", not \"always\""},
        {"replace = 1", "1:11: replace must be a string"},
        {"keep = -1", "1:8: keep must be a whole number from 0 to 100000"},
        {"keep = 3", "1:8: keep needs keep_mask (which files it counts)"},
        {"keep_mask = \"..\\\\*\"", "1:13: keep_mask \"..\\*\" is no name pattern: it holds a path separator"},
        {"listing = \"FILES.BBS\"",
         "1:11: listing must be \"none\", \"files.bbs\" or \"descript.ion\", not \"FILES.BBS\""},
        {"listing_prefix = \"\\u001b\"",
         "1:18: listing_prefix \"\\x1B\" holds a control byte or is longer than 40 bytes"},
        {"exec = \"/bin/true\"", "1:8: exec must be a list of strings"},
        {"exec = []", "1:8: exec must name a program: [\"/path/program\", \"{path}\", ...]"},
        {"exec = [\"true\"]", "1:9: exec: the program must be an absolute path"},
        {"exec = [\"/bin/x\", \"{file}\"]",
         "1:19: exec: unknown placeholder in \"{file}\" (known: {path}, {name}, "
         "{area}, {size}, {description_file})"},
        {"exec_timeout = 0", "1:16: exec_timeout must be a whole number from 1 to 86400"},
        {"long_names = \"yes\"", "1:14: long_names must be true or false"},
        {"colour = 1", "not an echo key: colour"},
    };
    for (const auto& c : cases) {
        // New for each case, so that no value carries over; a keep_mask left from another text
        // would satisfy "keep = 3".
        EchoValues wrong;
        EXPECT_EQ(readAll(c.text, wrong), c.problem) << c.text;
    }
}

TEST(EchoKeys, AnAreasOwnValuesOverTheDefaults) {
    EchoValues defaults, own;
    ASSERT_EQ(readAll("replace = \"honor\"\nlisting = \"descript.ion\"\nexec = [\"/bin/true\"]\n", defaults), "");
    ASSERT_EQ(readAll("listing = \"files.bbs\"\nkeep = 2\nkeep_mask = \"NODELIST.*\"\n", own), "");
    // Resolved key by key: listing is set in both and the area's own wins, replace and exec come
    // from the defaults, and keep with its mask from the area alone.
    const EchoSettings echo = resolveEcho(defaults, own);
    EXPECT_EQ(echo.replace, ReplaceMode::Honor);
    EXPECT_EQ(echo.listing, ListingFormat::FilesBbs);
    EXPECT_EQ(echo.keep, 2u);
    EXPECT_EQ(echo.keepMask, "NODELIST.*");
    EXPECT_EQ(echo.hook.argv, std::vector<std::string>{"/bin/true"});
    // Neither text sets exec_timeout, so the built-in value applies.
    EXPECT_EQ(echo.hook.timeoutSeconds, kDefaultHookTimeoutSeconds);
    EXPECT_FALSE(echo.plain());
    // With nothing set on either side the result is plain; a single key on one side can be enough
    // to end that.
    EXPECT_TRUE(resolveEcho({}, {}).plain());
}

// Reads one link at a time. The settings file is really written, because whether a password may
// stand in it depends on that file's permissions.
class LinkKeysTest : public ::testing::Test {
protected:
    ScratchDir scratch;

    // The table is parsed from the text in memory, and the file on disk supplies only the mode.
    // The text must hold a [[link]] table, since the pointers to it are not checked. The result is
    // the problem with its line, or "" when the link was read.
    std::string readOne(const std::string& text, Link& link, mode_t settingsMode = 0600) {
        scratch.write("korveld.toml", text);
        ::chmod((scratch / "korveld.toml").c_str(), settingsMode);
        const toml::table table = toml::parse(text);
        KeyProblem problem;
        if (!readLink(*table.get("link")->as_array()->get(0), true, (scratch / "korveld.toml").string(), link, problem))
            return std::to_string(problem.line) + ": " + problem.what;
        return "";
    }
};

TEST_F(LinkKeysTest, APasswordOnlyWhereOnlyItsOwnerMayReadIt) {
    Link link;
    EXPECT_EQ(readOne("[[link]]\naddress = \"2:5020/*\"\npassword = \"Hush\"\nareas = [\"NODE*\"]\n", link), "");
    // Passwords are compared without regard to case: "Hush" matches "HUSH".
    EXPECT_TRUE(link.password.matches("HUSH"));
    EXPECT_EQ(link.areas, std::vector<std::string>{"NODE*"});

    // The same kind of link as before, now in a 0644 file: the mode alone makes the difference.
    const std::string inWorldReadable =
        readOne("[[link]]\naddress = \"2:5020/*\"\npassword = \"Hush\"\nareas = [\"*\"]\n", link, 0644);
    EXPECT_NE(inWorldReadable.find("a password is written here, and this file may be read or written by others"),
              std::string::npos)
        << inWorldReadable;

    scratch.write("links.pw", "Quiet\n");
    ::chmod((scratch / "links.pw").c_str(), 0600);
    // The settings file may be 0644 here, because it only names the password's file, which is
    // itself 0600.
    EXPECT_EQ(readOne("[[link]]\naddress = \"1:*\"\npassword_file = \"" + (scratch / "links.pw").string() +
                          "\"\nareas = [\"*\"]\n",
                      link, 0644),
              "");
    // The file holds "Quiet" and a newline, so the line end is not part of the password.
    EXPECT_TRUE(link.password.matches("quiet"));
    ::chmod((scratch / "links.pw").c_str(), 0640);
    // Mode 0640 is already too open: reading by the group is enough for a refusal.
    const std::string shared = readOne(
        "[[link]]\naddress = \"1:*\"\npassword_file = \"" + (scratch / "links.pw").string() + "\"\nareas = [\"*\"]\n",
        link, 0644);
    EXPECT_NE(shared.find("may be read or written by others than its owner"), std::string::npos) << shared;

    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"[[link]]\naddress = \"2:5020\"\npassword = \"Hush\"\nareas = [\"*\"]\n",
         "2: address \"2:5020\" is no FidoNet address (zone:net/node.point, parts may be *)"},
        {"[[link]]\naddress = \"2:5020/1\"\nareas = [\"*\"]\n", "1: a link without a password or password_file"},
        {"[[link]]\naddress = \"2:5020/1\"\npassword = \"Hush\"\n", "1: a link without areas"},
        {"[[link]]\naddress = \"2:5020/1\"\npassword = \"Hush\"\npassword_file = \"/x\"\nareas = [\"*\"]\n",
         "4: a link has a password or a password_file, not both"},
        {"[[link]]\naddress = \"2:5020/1\"\npassword = \"Hu\\u0007sh\"\nareas = [\"*\"]\n",
         "3: password is empty, holds a control byte or is longer than 128 bytes"},
        {"[[link]]\naddress = \"2:5020/1\"\npassword = \"Hush\"\nareas = [\"*\"]\npasword = \"x\"\n",
         "5: unknown key \"pasword\" in a link (address, password, password_file, areas)"},
    };
    for (const auto& c : cases) {
        const std::string problem = readOne(c.text, link);
        EXPECT_EQ(problem, c.problem) << c.text;
        // A problem may name the key but must not quote its value, neither the good password nor,
        // below, the one with the raw control byte.
        EXPECT_EQ(problem.find("Hush"), std::string::npos) << problem;
        EXPECT_EQ(problem.find("Hu\x07sh"), std::string::npos) << problem;
    }
}

}  // namespace
}  // namespace processor
