/*
 * Builds the surroundings of a processor test and runs the processor inside the test's own
 * process. SetUp maps the drive, makes the directories and writes the configuration record to
 * disk; a test that changes the record afterwards has to write it again before run(). Each run
 * gets a new Run object, kept afterwards for the test to look at.
 */
#include "processor_fixture.h"

#include <algorithm>
#include <filesystem>

#include "dos/host.h"
#include "dos/path.h"
#include "support/installation.h"

namespace korveld::test {

dos::Date sampleDate() { return dos::Date{1995, 3, 7, 2}; }

std::string crlfLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void ProcessorTest::SetUp() {
    drives_.emplace('C', scratch_.path());
    makeInstallationDirectories(scratch_.path());
    here_ = std::make_unique<CurrentDir>(scratch_.path());
    // The defaults come first, so that the paths and flags set below them stand.
    config::setDefaults(record_);
    nameInstallationPaths(record_, 'C');
    record_.deleteTicAfterPlacing = 1;
    record_.deleteInboundAfterPlacing = 1;
    writeConfig();
}

void ProcessorTest::TearDown() {
    // Undone in reverse order of SetUp.
    here_.reset();
    drives_.reset();
}

void ProcessorTest::writeConfig() {
    scratch_.write("KORVELD.CFG", std::string_view(reinterpret_cast<const char*>(&record_), sizeof record_));
}

std::vector<std::string> ProcessorTest::namesIn(std::string_view directory) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_ / directory))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, and tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

int ProcessorTest::run(std::vector<std::string> arguments, ui::TestBackend** backend,
                       const processor::RunHooks& hooks) {
    std::vector<const char*> argv{"ticproc"};
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    auto testBackend = std::make_unique<ui::TestBackend>();
    // Taken before the move below, which passes on ownership but leaves the object at its address.
    if (backend) *backend = testBackend.get();
    const dos::Host freshHost;  // nothing known yet of what the test wrote
    // Stored before execute(), so that hooks can already use lastRun().
    run_ = std::make_unique<processor::Run>(variant_);
    return run_->execute(static_cast<int>(argv.size()), argv.data(), std::move(testBackend), hooks);
}

}  // namespace korveld::test
