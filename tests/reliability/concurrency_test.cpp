// Two ticproc runs started together on the same directories (a cron job that
// overlaps the mailer's event) give the same result as one run: each file
// placed once, one list entry each, with the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "reliability/harness.h"
#include "support/scratch_dir.h"

namespace korveld::test {
namespace {

namespace fs = std::filesystem;

struct OverlapCase {
    const char* name;
    bool renameDuplicate;
};

const OverlapCase kOverlapCases[] = {
    {"DuplicatesDeleted", false},
    {"DuplicatesRenamed", true},
};

void PrintTo(const OverlapCase& overlap, std::ostream* out) { *out << overlap.name; }

// The list's entries, each with its continuation lines, dates blanked out
// (two runs may straddle midnight), in name order.
std::vector<std::string> entriesOf(const std::string& list) {
    static const std::regex kDate("[0-9]{2}[-/][0-9]{2}[-/][0-9]{2}");
    std::vector<std::string> entries;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find("\r\n", at);
        end = end == std::string::npos ? list.size() : end + 2;
        const std::string line = std::regex_replace(list.substr(at, end - at), kDate, "DATE");
        if (line.starts_with(' ') && !entries.empty())
            entries.back() += line;
        else
            entries.push_back(line);
        at = end;
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<Received> someFiles(int trial) {
    std::vector<Received> files;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "C" + std::to_string(trial) + "F" + std::to_string(100 + i);
        const std::size_t size = i % 8 == 0 ? 1'500'000 : static_cast<std::size_t>(i) * 997;
        files.push_back({name + ".TIC", name + ".BIN", contentsFor(1000 * trial + i, size)});
    }
    return files;
}

class ConcurrencyTest : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(ConcurrencyTest, TwoRunsTogetherGiveTheResultOfOne) {
    if (ticprocProgram().empty()) GTEST_SKIP() << "no ticproc in this build";
    Options options;
    options.renameDuplicate = GetParam().renameDuplicate;
    ScratchDir scratch;
    const int trials = sanitizedBuild() ? 4 : 12;
    for (int trial = 0; trial < trials; ++trial) {
        const std::vector<Received> files = someFiles(trial);
        const Installation alone(scratch / ("ALONE" + std::to_string(trial)), options);
        const Installation together(scratch / ("TOGETHER" + std::to_string(trial)), options);
        for (const Received& received : files) {
            alone.receive(received);
            together.receive(received);
        }
        ASSERT_EQ(alone.run().status, 0);
        ASSERT_EQ(checkAllPlaced(alone, files), "");

        const pid_t first = together.start();
        const pid_t second = together.start();
        const RunResult firstResult = together.wait(first);
        const RunResult secondResult = together.wait(second);
        ASSERT_EQ(firstResult.status, 0) << firstResult.err;
        ASSERT_EQ(secondResult.status, 0) << secondResult.err;
        ASSERT_EQ(checkAllPlaced(together, files), "") << "trial " << trial;
        ASSERT_EQ(entriesOf(readBytes(together.listPath())), entriesOf(readBytes(alone.listPath())))
            << "trial " << trial;
        fs::remove_all(alone.root());
        fs::remove_all(together.root());
    }
    RecordProperty("trials", trials);
}

INSTANTIATE_TEST_SUITE_P(Options, ConcurrencyTest, ::testing::ValuesIn(kOverlapCases),
                         [](const ::testing::TestParamInfo<OverlapCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korveld::test
