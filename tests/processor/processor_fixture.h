#pragma once
// A processor set-up on a real scratch directory: drive C: mapped to it, the
// current directory there, a KORVELD.CFG naming C:\TIC\, C:\INBOUND\,
// C:\FILES\, C:\NEWFILES.TXT and C:\TEMP\ (all four directories made), and
// helpers to lay out TIC and received files and to run the processor.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "dos/dos.h"
#include "dos/path.h"
#include "processor/run.h"
#include "support/drive_mapping.h"
#include "support/kit_print.h"
#include "support/scratch_dir.h"
#include "ui/kit.h"
#include "ui/test_backend.h"

namespace korveld::test {

// 7 March 1995: a fixed date, so that list entries compare as whole lines.
dos::Date sampleDate();

// Lines joined with CR LF, each one ended by it.
std::string crlfLines(std::initializer_list<std::string_view> lines);

class ProcessorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The configuration written for the run; change it, then writeConfig().
    config::Record& configuration() { return record_; }
    void writeConfig();

    void writeTic(std::string_view name, std::string_view bytes) const { scratch_.write("TIC/" + std::string(name), bytes); }
    void writeInbound(std::string_view name, std::string_view bytes) const {
        scratch_.write("INBOUND/" + std::string(name), bytes);
    }
    bool ticThere(std::string_view name) const { return scratch_.exists("TIC/" + std::string(name)); }
    bool inboundThere(std::string_view name) const { return scratch_.exists("INBOUND/" + std::string(name)); }
    bool placed(std::string_view name) const { return scratch_.exists("FILES/" + std::string(name)); }
    std::string placedBytes(std::string_view name) const { return scratch_.read("FILES/" + std::string(name)); }
    std::string list() const { return scratch_.read("NEWFILES.TXT"); }
    bool listThere() const { return scratch_.exists("NEWFILES.TXT"); }
    // The names in a directory below the scratch directory, sorted.
    std::vector<std::string> namesIn(std::string_view directory) const;

    // Runs the processor in this process on a test backend, as a Run of
    // variant() (the sample date and kept outcomes unless a test chose
    // otherwise); `backend`
    // receives the backend's address.
    int run(std::vector<std::string> arguments = {}, ui::TestBackend** backend = nullptr,
            const processor::RunHooks& hooks = {});
    // What the next run() is made with.
    processor::RunVariant& variant() { return variant_; }
    // The run that run() made last (during it, in a hook, too).
    processor::Run& lastRun() { return *run_; }

    const ScratchDir& scratch() const { return scratch_; }

private:
    ScratchDir scratch_;
    std::optional<DriveMapping> drives_;
    std::unique_ptr<CurrentDir> here_;
    config::Record record_{};
    ui::Kit kit_;  // the runs' kit: what they leave in it ends with the test
    // Tests look at each TIC file's outcome.
    processor::RunVariant variant_ = [] {
        processor::RunVariant variant{sampleDate};
        variant.keepOutcomes = true;
        return variant;
    }();
    std::unique_ptr<processor::Run> run_;
};

}  // namespace korveld::test
