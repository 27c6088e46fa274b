#pragma once
// ticproc's own extraction. Where the run's command interpreter is the
// ticcmd installed beside ticproc and the command names one of the DOS
// archivers of the table (config/archive_kind.h), ticproc takes the steps
// ticcmd would take (config/archive_extraction.h) itself: it lists the
// archive's members from its headers, chooses, starts the host archiver as
// its one child (through the spawn: the swap record, the swap types and
// the children's log as for the interpreter) and lands the member. One
// program start per archive, not two; each host archiver is found along
// PATH once per run. Where ticcmd would do more (the archiver's listing,
// a private link for an archive without a plain name), ticcmd is run as
// before.
//
// What ticcmd would have written on its standard error goes to the
// children's log (KORVELD_ARCHIVER_LOG), or nowhere.

#include <cstdint>
#include <iterator>
#include <string>

#include "config/archive_kind.h"

namespace processor {

class OwnExtraction {
public:
    // Decides, once a run, whether `interpreter` (a DOS path, as the spawn
    // takes it) is the ticcmd installed beside this program.
    void resolve(const std::string& interpreter);
    bool ours() const noexcept { return ours_; }

    enum class Result {
        NotOurs,    // not a command it takes: the interpreter is to run it
        Extracted,  // every member asked for came out whole
        Failed,     // refused, or the archiver failed: no description
    };
    // Takes the command tail ("/c PROGRAM ARGS ...") as ticcmd would.
    Result extract(const char* commandTail, const char* swapFile, std::uint16_t swapType,
                   std::string_view logStamp = {}) noexcept;

    // What the sysop is to be told once a run (a host archiver that is not
    // installed: no archive of its kind gets a description), then empty.
    std::string takeProblem() noexcept { return std::move(problem_); }

private:
    // The row's host program along PATH, found on first use; empty when
    // it is not installed.
    const std::string& hostProgram(const config::ArchiveKind& kind);

    bool ours_ = false;
    std::string interpreter_;  // as the log and the swap record name it
    bool looked_[std::size(config::kArchiveKinds)] = {};
    std::string hostPrograms_[std::size(config::kArchiveKinds)];
    std::string problem_;
};

}  // namespace processor
