// How a failure of the host is told: the DOS path, the host path it leads
// to, the host's reason, and what the drive map says about a path the host
// did not find.
#include "processor/host_problem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "dos/host.h"
#include "dos/path.h"
#include "support/drive_mapping.h"
#include "support/environment.h"
#include "support/scratch_dir.h"

namespace processor {
namespace {

using korveld::test::EnvironmentGuard;
using korveld::test::ScratchDir;

// A host reads the map once, when it is made: each case sets it and makes
// a host of its own.
struct Map {
    explicit Map(const std::optional<std::string>& value) : guard("KORVELD_DRIVES", value) {}
    EnvironmentGuard guard;
    dos::Host host;  // made after the environment holds the map
};

TEST(HostProblem, TheDriveMapExplainsAPathTheHostDidNotFind) {
    ScratchDir scratch;
    const std::string there = scratch.path().string();
    const std::string gone = (scratch / "not-mounted").string();
    const struct {
        std::optional<std::string> map;
        const char* path;
        std::string note;
    } cases[] = {
        {"K=" + there, "K:\\TIC\\", ""},
        {"K=" + gone, "K:\\TIC\\", "drive K: is " + gone + ", which does not exist"},
        {"k=" + gone, "k:\\TIC\\", "drive K: is " + gone + ", which does not exist"},
        {std::nullopt, "K:\\TIC\\", "drive K: is not in KORVELD_DRIVES (not set), so it is the host's root /"},
        {"C=" + there, "K:\\TIC\\",
         "drive K: is not in KORVELD_DRIVES (which names others), so it is the host's root /"},
        {"K=/", "K:\\TIC\\", ""},             // mapped onto the root on purpose
        {std::nullopt, "/srv/bbs/tic/", ""},  // a host path names no drive
        {std::nullopt, "TIC\\", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " with " + c.map.value_or("no map"));
        const Map map(c.map);
        EXPECT_EQ(driveNote(c.path), c.note);
    }
}

TEST(HostProblem, ALineNamesThePathsTheReasonAndWhatWaits) {
    ScratchDir scratch;
    const std::string gone = (scratch / "not-mounted").string();
    {
        const Map map("K=" + scratch.path().string());
        EXPECT_EQ(hostProblemText({"cannot copy into the destination directory", "K:\\FILES\\", EACCES,
                                   "2 files wait for the next run", ""}),
                  "cannot copy into the destination directory K:\\FILES\\ (" + scratch.path().string() +
                      "/FILES): " + std::strerror(EACCES) + "; 2 files wait for the next run");
    }
    {
        const Map map("K=" + gone);
        EXPECT_EQ(hostProblemText({"cannot search the TIC directory", "K:\\TIC\\", ENOENT, "", ""}),
                  "cannot search the TIC directory K:\\TIC\\ (" + gone + "/TIC): " + std::strerror(ENOENT) +
                      "; drive K: is " + gone + ", which does not exist");
        // The drive map explains only what the host did not find.
        EXPECT_EQ(hostProblemText({"cannot search the TIC directory", "K:\\TIC\\", EACCES, "", ""}).find("drive K:"),
                  std::string::npos);
    }
    // Outside bytes are escaped.
    const Map none(std::nullopt);
    const std::string text = hostProblemText({"cannot read", "/srv/in/A\x1B]0;X\x07", EIO, "", ""});
    EXPECT_EQ(text.find('\x1B'), std::string::npos) << text;
    EXPECT_NE(text.find("A\\x1B]0;X\\x07"), std::string::npos) << text;
}

}  // namespace
}  // namespace processor
