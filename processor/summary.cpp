/*
 * Builds the closing text of a run from its counters and kept outcomes: a summary of the counts
 * that are not zero, then a note for each kept outcome other than placed or duplicate. It only
 * reads the Run, so what it tells is the state at the moment of the call.
 */
#include "processor/summary.h"

#include "config/config.h"
#include "dos/escape.h"
#include "processor/log_texts.h"
#include "processor/run_state.h"

namespace processor {
namespace {}  // namespace

std::string runSummary(const Run& run) {
    const RunCounts& counts = run.counts;
    const std::string directory(config::fieldText(run.record.ticDirectory));
    // Both must be empty: an outcome kept while the total is 0 still gets its note.
    if (counts.total == 0 && run.outcomes.empty())
        return log::formatted(log::kNoTicFiles, dos::escapeControls(directory.empty() ? "." : directory).c_str());

    std::string parts;
    // Leaves out zero counts and puts the comma only between parts: 3 placed and 1 bad CRC give "3
    // placed, 1 not placed (bad CRC)".
    const auto add = [&parts](std::int32_t n, const std::string& text) {
        if (n == 0) return;
        if (!parts.empty()) parts += ", ";
        parts += std::to_string(n) + " " + text;
    };
    using Kind = TicOutcomeKind;
    add(counts.of(Kind::Placed), "placed");
    add(counts.of(Kind::Duplicate), run.record.renameTicWhenDuplicate ? "duplicate (.EXT)" : "duplicate (deleted)");
    add(counts.of(Kind::Missing), run.record.renameTicWhenMissing ? "missing (.FIL)" : "missing");
    add(counts.of(Kind::BadCrc), "not placed (bad CRC)");
    add(counts.of(Kind::RejectedArea), "not placed (rejected area)");
    add(counts.of(Kind::RefusedSender), "not placed (refused sender, .SEC)");
    add(counts.of(Kind::NotPlaced), "not placed (left for the next run)");
    // Sums the outcomes of every kind; what the total has beyond that was never settled. A total
    // of 10 with 8 settled adds "2 not taken up", and a sum above the total adds nothing.
    std::int32_t settled = 0;
    for (const std::int32_t n : counts.outcomes) settled += n;
    // TIC files another run held, or that the run did not come to (it
    // stopped, or their directory could not be searched).
    add(counts.total > settled ? counts.total - settled : 0, "not taken up");

    std::string text = log::formatted(log::kSummary, static_cast<int>(counts.total),
                                      counts.total == 1 ? log::kTicFile : log::kTicFiles, parts.c_str());
    for (const TicOutcome& outcome : run.outcomes) {
        if (outcome.kind == Kind::Placed || outcome.kind == Kind::Duplicate) continue;
        // Without a reason of its own, the outcome is told by the word for its kind, so no note
        // ends blank.
        const std::string why = outcome.reason.empty() ? std::string(outcomeWord(outcome.kind)) : outcome.reason;
        text += log::formatted(log::kSummaryNote, dos::escapeControls(outcome.ticName).c_str(),
                               dos::escapeControls(outcome.fileName).c_str(), dos::escapeControls(why).c_str());
    }
    return text;
}

}  // namespace processor
