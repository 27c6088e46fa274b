// The links a TIC file must come from: FidoNet addresses and their
// wildcards, passwords compared as FTN passwords are, password files that
// only their owner may read, and the test of one TIC file.
#include "processor/links.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace processor {
namespace {

using korveld::test::ScratchDir;

// A text counts as an address only when zone, net and node are all there. A missing point reads as
// 0, blanks around the text are dropped, and a part may go up to 65535, so 65536 is refused.
TEST(FtnAddress, ReadsTheFourPartsAndRefusesTheRest) {
    const struct {
        const char* text;
        bool ok;
        FtnAddress address;
    } cases[] = {
        {"2:5020/1", true, {2, 5020, 1, 0}},
        {"  2:5020/1.7  ", true, {2, 5020, 1, 7}},
        {"1:123/456.0@fidonet", true, {1, 123, 456, 0}},
        {"65535:65535/65535.65535", true, {65535, 65535, 65535, 65535}},
        {"65536:1/1", false, {}},
        {"2:5020", false, {}},
        {"2:5020/", false, {}},
        {"2:5020/1.", false, {}},
        {"2:5020/1x", false, {}},
        {"2:5020/1@", false, {}},
        {"2:5020/1@fido net", false, {}},
        {"-2:5020/1", false, {}},
        {"2:5020/*", false, {}},
        {"000002:5020/1", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        // The nines make a part that parsing left unset show up: "2:5020/1" must give point 0, not
        // the 9 that was there before.
        FtnAddress address{9, 9, 9, 9};
        EXPECT_EQ(parseFtnAddress(c.text, address), c.ok) << c.text;
        // After a refusal only the return value is checked, so the empty address in those rows is
        // a filler.
        if (c.ok) {
            EXPECT_EQ(address.zone, c.address.zone) << c.text;
            EXPECT_EQ(address.net, c.address.net) << c.text;
            EXPECT_EQ(address.node, c.address.node) << c.text;
            EXPECT_EQ(address.point, c.address.point) << c.text;
        }
    }
}

// A star that ends the pattern covers the parts after it too, so "2:*" takes 2:1/1.1. A star with
// more text behind it covers its own part alone: "*:5020/1" still fixes net and node.
TEST(FtnPattern, WildcardsStandForTheirPartAndAllAfterIt) {
    const struct {
        const char* pattern;
        const char* address;
        bool matches;
    } cases[] = {
        {"2:5020/1", "2:5020/1", true},
        {"2:5020/1", "2:5020/1.0", true},
        {"2:5020/1", "2:5020/1.1", false},  // a point is a system of its own
        {"2:5020/1", "2:5020/10", false},
        {"2:5020/*", "2:5020/77.3", true},
        {"2:5020/*", "2:5021/1", false},
        {"2:*", "2:1/1.1", true},
        {"2:*", "3:1/1", false},
        {"*", "7:7/7.7", true},
        {"2:5020/1.*", "2:5020/1.9", true},
        {"*:5020/1", "4:5020/1", true},
        {"2:5020/1@fidonet", "2:5020/1@othernet", true},  // the domain plays no part
    };
    for (const auto& c : cases) {
        FtnPattern pattern;
        // Parsing has to succeed before matches() is asked, or its answer would say nothing about
        // the row.
        ASSERT_TRUE(pattern.parse(c.pattern)) << c.pattern;
        FtnAddress address;
        ASSERT_TRUE(parseFtnAddress(c.address, address)) << c.address;
        EXPECT_EQ(pattern.matches(address), c.matches) << c.pattern << " against " << c.address;
    }
    for (const char* wrong : {"", "2", "2:5020", "2:5020/x", "2:**", "2:5020/1.2.3", "2:5020/1 junk", "**"}) {
        FtnPattern pattern;
        EXPECT_FALSE(pattern.parse(wrong)) << wrong;
    }
}

TEST(Secret, ComparesWithoutRegardToCaseAndOnlyWhole) {
    const Secret secret("PaSsWoRd");
    EXPECT_TRUE(secret.matches("password"));
    EXPECT_TRUE(secret.matches("PASSWORD"));
    EXPECT_FALSE(secret.matches("passwor"));
    EXPECT_FALSE(secret.matches("password1"));
    EXPECT_FALSE(secret.matches(""));
    // The length 9 keeps the zero byte in the string. A comparison that stopped at the zero would
    // wrongly find the two equal.
    EXPECT_FALSE(secret.matches(std::string("password\0", 9)));
    EXPECT_FALSE(Secret().matches(""));  // no password matches nothing
}

TEST(PasswordFile, OnlyItsOwnerMayReadIt) {
    ScratchDir scratch;
    const auto make = [&](const char* name, const std::string& text, mode_t mode) {
        // The text goes in before chmod, because a file of mode 0400 no longer lets its owner open
        // it for writing. Setting the mode explicitly also keeps the umask out of the result.
        scratch.write(name, text);
        ::chmod((scratch / name).c_str(), mode);
        return (scratch / name).string();
    };
    const struct {
        const char* name;
        std::string text;
        mode_t mode;
        bool ok;
        // The expected start of the message; what follows it is left open.
        const char* why;
    } cases[] = {
        {"good", "  Secret1 \r\nsecond line\r\n", 0600, true, ""},
        {"readonly", "Secret1", 0400, true, ""},
        {"group", "Secret1\n", 0640, false, "may be read or written by others than its owner"},
        {"world", "Secret1\n", 0604, false, "may be read or written by others than its owner"},
        {"empty", "\r\n", 0600, false, "holds no password"},
        {"control", "Sec\x01ret\n", 0600, false, "holds a control byte"},
        {"long", std::string(200, 'x'), 0600, false, "holds a password longer than 128 bytes"},
    };
    for (const auto& c : cases) {
        Secret secret;
        std::string why;
        EXPECT_EQ(readPasswordFile(make(c.name, c.text, c.mode), secret, why), c.ok) << c.name;
        EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why) << c.name;
        // "Sec" begins the password in the good, readonly, group, world and control rows, so
        // finding it in the message would mean the password had leaked there.
        EXPECT_EQ(why.find("Sec"), std::string::npos) << c.name << ": the password is in the message";
        // The good row proves that only the first line counts, with its blanks and line end
        // removed. The group and world rows hold the same password, yet after the refusal the
        // secret must not match it.
        EXPECT_EQ(secret.matches("SECRET1"), c.ok) << c.name;
    }
    std::string why;
    Secret secret;
    // The link points to "good", which was accepted above, so the refusal can only come from its
    // being a link. If symlink() failed, the next check would pass merely because the name is
    // missing.
    ASSERT_EQ(::symlink((scratch / "good").c_str(), (scratch / "link").c_str()), 0);
    EXPECT_FALSE(readPasswordFile((scratch / "link").string(), secret, why));
    EXPECT_FALSE(readPasswordFile((scratch / "missing").string(), secret, why));
    EXPECT_FALSE(readPasswordFile(scratch.path().string(), secret, why));
    // secretFileTrouble() gives the reason as text, and an empty text means that the file's mode
    // is acceptable.
    EXPECT_EQ(secretFileTrouble(make("group2", "x", 0640)).empty(), false);
    EXPECT_EQ(secretFileTrouble(make("own", "x", 0600)), "");
}

// A star may stand for no characters at all, as "*" against an empty name shows. A question mark
// needs exactly one, so "N?DE" does not take NDE.
TEST(AreaPattern, MatchesTheWholeNameWithoutRegardToCase) {
    EXPECT_TRUE(areaPatternMatch("NODEDIFF", "nodediff"));
    EXPECT_FALSE(areaPatternMatch("NODEDIFF", "NODEDIFF2"));
    EXPECT_TRUE(areaPatternMatch("FIDO*", "FIDO.NEWS"));
    EXPECT_TRUE(areaPatternMatch("*", ""));
    EXPECT_TRUE(areaPatternMatch("N?DE*", "NODELIST"));
    EXPECT_FALSE(areaPatternMatch("N?DE", "NDE"));
}

// The checks run in order: sender address, link, password, area. 2:5020/100.1 with "hub" for OTHER
// falls to the net link, where both password and area are wrong, and the verdict is WrongPassword.
TEST(CheckLink, PlacesOnlyFromALinkWithItsPasswordAndItsAreas) {
    std::vector<Link> links(3);
    links[0].address = "2:5020/*";
    // The address text and the parsed pattern are separate fields, so filling in the address alone
    // would not set the pattern.
    ASSERT_TRUE(links[0].pattern.parse(links[0].address));
    links[0].password = Secret("net");
    links[0].areas = {"NET*"};
    links[1].address = "2:5020/100";
    ASSERT_TRUE(links[1].pattern.parse(links[1].address));
    links[1].password = Secret("hub");
    links[1].areas = {"*"};
    links[2].address = "1:*";
    ASSERT_TRUE(links[2].pattern.parse(links[2].address));
    links[2].password = Secret("zone");
    links[2].areas = {"NODEDIFF", "INFO"};
    const struct {
        const char* from;
        const char* password;
        const char* area;
        LinkVerdict verdict;
    } cases[] = {
        {"2:5020/1", "NET", "NETNEWS", LinkVerdict::Allowed},
        {"2:5020/1", "net", "OTHER", LinkVerdict::AreaRefused},
        {"2:5020/1", "hub", "NETNEWS", LinkVerdict::WrongPassword},
        {"2:5020/100", "hub", "OTHER", LinkVerdict::Allowed},  // the more specific link
        {"2:5020/100", "net", "NETNEWS", LinkVerdict::WrongPassword},
        {"2:5020/100.1", "hub", "OTHER", LinkVerdict::WrongPassword},  // a point of it is net's
        {"1:1/1", "zone", "info", LinkVerdict::Allowed},
        {"1:1/1", "", "INFO", LinkVerdict::WrongPassword},
        {"3:1/1", "zone", "INFO", LinkVerdict::UnknownLink},
        {"", "zone", "INFO", LinkVerdict::NoSender},
        {"somebody", "zone", "INFO", LinkVerdict::NoSender},
        {"Harbour Hub, 1:1/1", "zone", "INFO", LinkVerdict::Allowed},
    };
    for (const auto& c : cases) {
        // Reset for each row, so that a pointer from an earlier row cannot pass for this one's
        // answer.
        const Link* sender = nullptr;
        EXPECT_EQ(checkLink(links, c.from, c.password, c.area, &sender), c.verdict)
            << c.from << " " << c.password << " " << c.area;
        // The sender is given out once its password is right, even if the area is then refused.
        // With a wrong password it stays null although a link matched the address.
        EXPECT_EQ(sender != nullptr, c.verdict == LinkVerdict::Allowed || c.verdict == LinkVerdict::AreaRefused)
            << c.from;
        const std::string text = linkVerdictText(c.verdict, c.from, c.area);
        // The search minds case, so the area NETNEWS does not count as the password "net". New
        // rows should keep lower-case net, hub and zone out of their address and area.
        for (const char* password : {"net", "hub", "zone"}) EXPECT_EQ(text.find(password), std::string::npos) << text;
    }
    // The escape byte must come out as the four visible characters \x1B, so that a sender's text
    // cannot clear the screen of whoever reads the message.
    EXPECT_EQ(linkVerdictText(LinkVerdict::UnknownLink, "2:1/1\x1b[2J", ""),
              "it comes from \"2:1/1\\x1B[2J\", which is no configured link");
}

}  // namespace
}  // namespace processor
