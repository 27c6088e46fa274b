// Two ticproc runs started together on the same directories (a cron job that
// overlaps the mailer's event) give the same result as one run: each file
// placed once, one list entry each, with the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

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
// A date is NN-NN-NN or NN/NN/NN.
std::string withoutDates(std::string line) {
    const auto digits = [&](std::size_t at) { return std::isdigit(static_cast<unsigned char>(line[at])) != 0; };
    const auto separator = [&](std::size_t at) { return line[at] == '-' || line[at] == '/'; };
    for (std::size_t at = 0; at + 8 <= line.size(); ++at) {
        if (digits(at) && digits(at + 1) && separator(at + 2) && digits(at + 3) && digits(at + 4) &&
            separator(at + 5) && digits(at + 6) && digits(at + 7)) {
            line.replace(at, 8, "DATE");
            at += 3;
        }
    }
    return line;
}

std::vector<std::string> entriesOf(const std::string& list) {
    std::vector<std::string> entries;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find("\r\n", at);
        end = end == std::string::npos ? list.size() : end + 2;
        const std::string line = withoutDates(list.substr(at, end - at));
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
        const std::string name = std::string("C").append(std::to_string(trial)).append("F").append(std::to_string(100 + i));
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
                         [](const ::testing::TestParamInfo<OverlapCase>& caseInfo) { return caseInfo.param.name; });


// Each entry of a list of archives carries the description from its own
// archive's FILE_ID.DIZ; empty when so, else the first entry that does not.
std::string descriptionsMismatched(const Installation& installation, std::size_t expected) {
    const std::string list = readBytes(installation.listPath());
    const ListContents contents = readList(list);
    if (contents.headers.size() != expected)
        return std::to_string(contents.headers.size()) + " entries, expected " + std::to_string(expected);
    for (const std::string& header : contents.headers) {
        const std::string name = header.substr(0, header.find('.'));
        if (header.find("Description of " + name + " only") == std::string::npos) return header;
    }
    return {};
}

// Lays out `count` ZIP archives, each with a FILE_ID.DIZ that names it, and
// their TIC files.
void receiveArchives(Installation& installation, const std::string& prefix, int count) {
    installation.takeZipDescriptions();
    installation.writeConfig();
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(100 + i);
        ASSERT_EQ(makeArchive(Kind::Zip, installation.inboundDir(), name + ".ZIP",
                              {{"README12.TXT", contentsFor(i, 1000 + 5000 * i)},
                               {"FILE_ID.DIZ", "Description of " + name + " only\r\n"}}),
                  0);
        installation.writeFile(installation.ticDir() / (name + ".TIC"),
                               "Area ARCHIVES\r\nFile " + name + ".ZIP\r\nDesc from the TIC\r\n");
    }
}

// Two runs at once on archives: every extraction goes through a temporary
// directory, and a FILE_ID.DIZ of one run must never become the description
// of the other run's file. Both on one TIC directory, and on two TIC
// directories that share one temporary directory.
TEST(ConcurrencyArchiveTest, TwoRunsTogetherKeepEachArchivesDescription) {
    if (const std::string why = whyNoZipRun(); !why.empty()) GTEST_SKIP() << why;
    ScratchDir scratch;
    const std::vector<std::string> comspec = {"COMSPEC=" + ticcmdProgram().string()};
    const fs::path sharedTemp = scratch / "SHARED-TEMP";
    fs::create_directories(sharedTemp);
    constexpr int kArchives = 20;
    const int trials = sanitizedBuild() ? 2 : 5;
    for (int trial = 0; trial < trials; ++trial) {
        const std::string round = std::to_string(trial);
        Installation one(scratch / ("ONE" + round), Options{});
        receiveArchives(one, "P" + round + "A", kArchives);
        const pid_t first = one.start({}, comspec);
        const pid_t second = one.start({}, comspec);
        ASSERT_EQ(one.wait(first).status, 0);
        ASSERT_EQ(one.wait(second).status, 0);
        EXPECT_EQ(descriptionsMismatched(one, kArchives), "") << "one TIC directory, trial " << trial;

        Installation left(scratch / ("LEFT" + round), Options{});
        Installation right(scratch / ("RIGHT" + round), Options{});
        for (Installation* installation : {&left, &right}) {
            config::setField(installation->record().tempDirectory, sharedTemp.string() + "/");
            installation->writeConfig();
        }
        receiveArchives(left, "Q" + round + "A", kArchives);
        receiveArchives(right, "R" + round + "A", kArchives);
        const pid_t leftRun = left.start({}, comspec);
        const pid_t rightRun = right.start({}, comspec);
        ASSERT_EQ(left.wait(leftRun).status, 0);
        ASSERT_EQ(right.wait(rightRun).status, 0);
        EXPECT_EQ(descriptionsMismatched(left, kArchives), "") << "shared temporary directory, trial " << trial;
        EXPECT_EQ(descriptionsMismatched(right, kArchives), "") << "shared temporary directory, trial " << trial;
        for (const Installation* installation : {&one, &left, &right}) fs::remove_all(installation->root());
    }
    RecordProperty("trials", trials);
}

}  // namespace
}  // namespace korveld::test
