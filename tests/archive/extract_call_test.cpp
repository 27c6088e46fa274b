// extractArchiveDescription on its own, with a stand-in interpreter that
// records what reaches it: the exact arguments, and the cases in which
// nothing may run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/config.h"
#include "processor/archive.h"
#include "processor/run_state.h"
#include "processor_fixture.h"

namespace korveld::test {
namespace {

// Runs extractArchiveDescription with a shell script as its command interpreter and checks what
// arrives there. The script writes its arguments to ARGS.TXT, one on a line, and recorded() reads
// them back, so an empty list means that nothing ran. The fixture prepares a Run of its own, and
// the tests change its fields before each call. As the record outlives a call, it has to be
// removed before the next one.
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > ARGS.TXT\n"
    "exit 3\n";

class ExtractCallTest : public ProcessorTest {
protected:
    void SetUp() override {
        ProcessorTest::SetUp();
        scratch().write("RECORDER", kRecorder);
        std::filesystem::permissions(scratch() / "RECORDER", std::filesystem::perms::owner_all);
        // The defaults supply the archiver commands that the expected arguments are built from.
        // They come first, so that they do not overwrite the directories set below.
        config::setDefaults(extracting_.record);
        config::setField(extracting_.record.inboundDirectory, "C:\\INBOUND\\");
        config::setField(extracting_.record.tempDirectory, "C:\\TEMP\\");
        extracting_.commandInterpreter = "C:\\RECORDER";
    }
    std::vector<std::string> recorded() const {
        std::vector<std::string> lines;
        const std::string text = scratch().read("ARGS.TXT");
        // Each argument ends in a newline, so an empty one is kept as an empty line: "/c\ne\n"
        // gives "/c" and "e", and the search from position 5 finds no more.
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
        return lines;
    }

    processor::Run extracting_;
};

TEST_F(ExtractCallTest, WhatReachesTheInterpreterAndWhenNothingDoes) {
    struct Case {
        const char* name;
        unsigned char signature;
        const char* file;
        bool fileNamed;
        std::string inbound;
        std::uint16_t swapType;
        std::vector<std::string> args;  // empty: nothing may run
    };
    // The directory is 3 + 110 + 1 = 114 characters. With "/c " (3) and "PKUNZIP.EXE " (12) the
    // tail is already at 129, over the limit of 127 before the file name is added.
    const std::string longInbound = "C:\\" + std::string(110, 'D') + "\\";
    // Each case with no arguments differs from a working one in what its name says. Swap types 1
    // and 2 stop the run, while 0, 3 and 4 let it through.
    const Case cases[] = {
        {"zip", 0x50, "NEWFILE.ZIP", true, "C:\\INBOUND\\", 0,
         {"/c", "PKUNZIP.EXE", "C:\\INBOUND\\NEWFILE.ZIP", "FILE_ID.DIZ", "C:\\TEMP"}},
        {"arj", 0x60, "NEWFILE.ARJ", true, "C:\\INBOUND\\", 3,
         {"/c", "ARJ.EXE", "e", "C:\\INBOUND\\NEWFILE.ARJ", "C:\\TEMP\\", "FILE_ID.DIZ"}},
        {"lha", 0x22, "NEWFILE.LZH", true, "C:\\INBOUND\\", 4,
         {"/c", "LHA.EXE", "e", "C:\\INBOUND\\NEWFILE.LZH", "C:\\TEMP\\", "FILE_ID.DIZ"}},
        {"arc", 0x1A, "NEWFILE.ARC", true, "C:\\INBOUND\\", 0,
         {"/c", "PKXARC.COM", "C:\\INBOUND\\NEWFILE.ARC", "FILE_ID.DIZ", "C:\\TEMP"}},
        {"no kind", 0x41, "NEWFILE.ZIP", true, "C:\\INBOUND\\", 0, {}},
        {"a name of another TIC file", 0x50, "NEWFILE.ZIP", false, "C:\\INBOUND\\", 0, {}},
        {"wildcard brackets", 0x50, "NEW[1].ZIP", true, "C:\\INBOUND\\", 0, {}},
        {"a switch for a name", 0x50, "-D.ZIP", true, "", 0, {}},
        {"a command separator", 0x50, "A&B.ZIP", true, "C:\\INBOUND\\", 0, {}},
        {"too long a command", 0x50, "NEWFILE.ZIP", true, longInbound, 0, {}},
        {"swap type E", 0x50, "NEWFILE.ZIP", true, "C:\\INBOUND\\", 1, {}},
        {"swap type X", 0x50, "NEWFILE.ZIP", true, "C:\\INBOUND\\", 2, {}},
    };
    for (const Case& c : cases) {
        // Without this, the record of an earlier case would pass for a run in a case where nothing
        // may start.
        std::filesystem::remove(scratch() / "ARGS.TXT");
        // A leftover is planted for every case, because it must be gone afterwards even when no
        // archiver is started.
        scratch().write("TEMP/FILE_ID.DIZ", "an earlier archive's description");
        processor::TicState& state = extracting_.tic;
        state.signatureByte = c.signature;
        config::setField(state.fileName, c.file);
        state.flags.fileNamed = c.fileNamed;
        extracting_.options.swapType = c.swapType;
        // Set anew each time, since one case empties the directory and another makes it very long.
        config::setField(extracting_.record.inboundDirectory, c.inbound);

        processor::extractArchiveDescription(extracting_);

        EXPECT_EQ(recorded(), c.args) << c.name;
        EXPECT_FALSE(scratch().exists("TEMP/FILE_ID.DIZ")) << c.name;  // never taken for this archive
        EXPECT_FALSE(scratch().exists("TICSWAP.SWP")) << c.name;
    }
}

TEST_F(ExtractCallTest, AnEmptyTemporaryDirectoryAndAMissingInterpreter) {
    config::setField(extracting_.record.tempDirectory, "");
    processor::TicState& state = extracting_.tic;
    // The ARJ template writes a backslash after %3, so the empty directory still leaves an
    // argument to look at: a lone backslash.
    state.signatureByte = 0x60;
    config::setField(state.fileName, "NEWFILE.ARJ");
    state.flags.fileNamed = true;
    processor::extractArchiveDescription(extracting_);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"/c", "ARJ.EXE", "e", "C:\\INBOUND\\NEWFILE.ARJ", "\\",
                                                    "FILE_ID.DIZ"}));

    // The call above did run the recorder, so its record must go before the absence of one can
    // prove anything.
    std::filesystem::remove(scratch() / "ARGS.TXT");
    extracting_.commandInterpreter = "COMMAND.COM";  // not in the current directory
    // The signature and file name are still those that worked above; only the interpreter has
    // changed.
    processor::extractArchiveDescription(extracting_);
    EXPECT_FALSE(scratch().exists("ARGS.TXT"));
    EXPECT_FALSE(scratch().exists("TICSWAP.SWP"));
}

}  // namespace
}  // namespace korveld::test
