// The command tail: the template cut into words, placeholders expanded only
// where they begin a word, the 127-character limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/archive_kind.h"
#include "processor/archive.h"

namespace {

// Tests what is decided before an archiver starts: how buildCommandTail turns a template into a
// command tail, which file names fileNameFitsCommand lets through, and which archive kind a first
// byte stands for. The tail cases are rows of one table, holding the template, the values for its
// placeholders and the expected outcome. One loop runs them, and a failing row prints itself
// through operator<<. The other two tests keep their cases in their own bodies.
struct TailCase {
    const char* name;
    std::string command;
    std::string inbound;
    std::string file;
    std::string temp;
    int result;
    std::string tail;
};

// The quotes make blanks and empty values visible in a failure message, since several rows turn on
// just those.
std::ostream& operator<<(std::ostream& out, const TailCase& c) {
    return out << c.name << ": \"" << c.command << "\" inbound \"" << c.inbound << "\" file \"" << c.file
               << "\" temp \"" << c.temp << "\"";
}

// Parentheses matter here: in braces, 120 and 'X' would make a string of two characters.
const std::string kLong(120, 'X');

const TailCase kTailCases[] = {
    {"zip default", "PKUNZIP.EXE %1 %2 %3", "C:\\INBOUND\\", "NEWFILE.ZIP", "C:\\TEMP\\", processor::kTailBuilt,
     "/c PKUNZIP.EXE C:\\INBOUND\\NEWFILE.ZIP FILE_ID.DIZ C:\\TEMP "},
    {"arj default: text after a placeholder stays", "ARJ.EXE e %1 %3\\ %2", "C:\\INBOUND\\", "NEWFILE.ARJ",
     "C:\\TEMP\\", processor::kTailBuilt, "/c ARJ.EXE e C:\\INBOUND\\NEWFILE.ARJ C:\\TEMP\\ FILE_ID.DIZ "},
    {"placeholder inside a word is kept", "UNZIP -d%3 %1x -o%2", "C:\\IN\\", "A.ZIP", "C:\\T\\",
     processor::kTailBuilt, "/c UNZIP -d%3 C:\\IN\\A.ZIPx -o%2 "},
    {"first word is never replaced", "%1 %2", "C:\\IN\\", "A.ZIP", "C:\\T\\", processor::kTailBuilt,
     "/c %1 FILE_ID.DIZ "},
    {"runs of blanks are one separator", "ARJ.EXE   e", "", "", "", processor::kTailBuilt, "/c ARJ.EXE e "},
    {"leading blanks make no empty word", "  ARJ.EXE e  ", "", "", "", processor::kTailBuilt, "/c ARJ.EXE e "},
    {"a tab belongs to its word", "ARJ\te %2", "", "", "", processor::kTailBuilt, "/c ARJ\te FILE_ID.DIZ "},
    {"one-word template", "UNPACK.EXE", "C:\\IN\\", "A.ZIP", "C:\\T\\", processor::kTailBuilt, "/c UNPACK.EXE "},
    {"%2 with text after it", "X %2.BAK", "", "", "", processor::kTailBuilt, "/c X FILE_ID.DIZ.BAK "},
    {"empty temporary directory gives an empty %3", "X %3\\ %3", "C:\\IN\\", "A.ZIP", "", processor::kTailBuilt,
     "/c X \\  "},
    {"a lone percent sign is a word like any other", "X % %4 %%1", "", "", "", processor::kTailBuilt,
     "/c X % %4 %%1 "},
    {"empty template: nothing to run", "", "C:\\IN\\", "A.ZIP", "C:\\T\\", processor::kTailNoCommand, ""},
    {"blanks only: nothing to run", "    ", "", "", "", processor::kTailNoCommand, ""},
    // "/c " (3) + "X " (2) + 120 + "A.ZIP" (5) + " " = 131: more than 127.
    {"too long after expansion: not run", "X %1", kLong, "A.ZIP", "C:\\T\\", processor::kTailTooLong, ""},
    // 3 + 2 + 116 + 5 + 1 = 127 exactly: still run.
    {"exactly 127 characters", "X %1", std::string(116, 'D'), "A.ZIP", "", processor::kTailBuilt,
     "/c X " + std::string(116, 'D') + "A.ZIP "},
    // One more and the trailing blank no longer fits.
    {"128 characters", "X %1", std::string(117, 'D'), "A.ZIP", "", processor::kTailTooLong, ""},
};

TEST(CommandTail, Table) {
    for (const TailCase& c : kTailCases) {
        // The function takes a writable char pointer, so the const row hands over a copy.
        std::string copy = c.command;
        char tail[processor::kCommandTailSize];
        // The filler exposes a tail that was never written: refused rows expect an empty string,
        // so the terminator must be set for them too.
        std::memset(tail, '#', sizeof tail);
        const int result = processor::buildCommandTail(copy.data(), {c.inbound, c.file, c.temp}, tail);
        EXPECT_EQ(result, c.result) << c;
        EXPECT_EQ(std::string(tail), c.tail) << c;
        EXPECT_LE(std::strlen(tail), processor::kCommandTailSize - 1) << c;
    }
}

TEST(CommandTail, FileNamesThatMayReachACommand) {
    struct NameCase {
        const char* name;
        const char* inbound;
        bool fits;
    };
    // The directory is part of a case because the answer can depend on it, as the two rows for
    // -RF.ZIP show.
    const NameCase cases[] = {
        {"NEWFILE.ZIP", "C:\\IN\\", true},
        {"-RF.ZIP", "C:\\IN\\", true},    // behind a directory a dash is harmless
        {"-RF.ZIP", "", false},           // alone it would be a switch
        {"A[1].ZIP", "C:\\IN\\", false},  // a wildcard class to some archivers
        {"A B.ZIP", "C:\\IN\\", false},
        {"A>B.ZIP", "C:\\IN\\", false},
        {"A|B", "C:\\IN\\", false},
        {"A%1", "C:\\IN\\", false},
        {"..", "C:\\IN\\", false},
        {"..\\X.ZIP", "C:\\IN\\", false},
        {"X\"Y", "C:\\IN\\", false},
        {"", "C:\\IN\\", false},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(processor::fileNameFitsCommand(c.name, c.inbound), c.fits) << c.name << " in " << c.inbound;
}

TEST(CommandTail, SignatureBytes) {
    // An unknown byte gives a null kind; the word "none" lets both outcomes be compared as text.
    const auto labelOf = [](unsigned byte) {
        const config::ArchiveKind* kind = config::archiveKindOfSignature(static_cast<unsigned char>(byte));
        return kind ? std::string(kind->label) : std::string("none");
    };
    EXPECT_EQ(labelOf(0x50), "ZIP");
    EXPECT_EQ(labelOf(0x60), "ARJ");
    EXPECT_EQ(labelOf(0x22), "LHA");
    EXPECT_EQ(labelOf(0x1A), "ARC");
    // 0x21 and 0x23 lie on either side of LHA's 0x22, so an inexact match would show. The message
    // gives the byte in decimal, 0x4B as 75.
    for (unsigned byte : {0x00u, 0x21u, 0x23u, 0x4Bu, 0x70u, 0xFFu}) EXPECT_EQ(labelOf(byte), "none") << byte;
}

}  // namespace
