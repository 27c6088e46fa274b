#include "processor/run_state.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "dos/escape.h"
#include "processor/log_texts.h"
#include "ui/kit.h"

namespace processor {

void TicState::clearDescription() noexcept {
    std::memset(description, 0, sizeof description);
    descriptionFull = false;
}

TicState::Renamed TicState::renameTo(const char* extension) const {
    std::string renamed = path;
    renamed.replace(renamed.size() - 3, 3, extension);
    Renamed result;
    result.name = name;
    result.name.replace(result.name.size() - 3, 3, extension);
    result.done = dos::rename(path.c_str(), renamed.c_str()) == 0;
    if (!result.done) result.error = errno;
    return result;
}

std::string TicState::Renamed::text() const {
    return done ? log::formatted(log::kTicRenamedTo, name.c_str())
                : log::formatted(log::kTicNotRenamedTo, name.c_str(), std::strerror(error));
}

void TicState::reset() noexcept {
    flags = TicFlags{};
    signatureByte = 0;
    stated = StatedIntegrity{};
    echo.clear();
    clearDescription();
    refusedName.clear();
}

std::string_view outcomeWord(TicOutcomeKind kind) noexcept {
    switch (kind) {
        case TicOutcomeKind::Placed: return "placed";
        case TicOutcomeKind::Duplicate: return "duplicate";
        case TicOutcomeKind::Missing: return "missing";
        case TicOutcomeKind::BadCrc: return "bad CRC";
        case TicOutcomeKind::RejectedArea: return "rejected area";
        case TicOutcomeKind::NotPlaced: return "not placed";
        case TicOutcomeKind::RefusedSender: return "refused sender";
    }
    return "not placed";
}

Run::Run(RunVariant chosen) : variant(chosen), copier(chosen.unnamedCopies) {}

Run::~Run() = default;

void Run::settled(TicOutcome outcome) noexcept {
    ++counts.outcomes[static_cast<std::size_t>(outcome.kind)];
    if (log.active()) {
        try {
            log.write(outcomeText(outcome),
                      outcome.kind != TicOutcomeKind::Placed && outcome.kind != TicOutcomeKind::Duplicate);
        } catch (const std::bad_alloc&) {  // the line is left out; the end of the run says memory ran out
        }
    }
    // What the summary names one by one is kept; a placed file and a
    // duplicate are only counted.
    if (!variant.keepOutcomes && (outcome.kind == TicOutcomeKind::Placed || outcome.kind == TicOutcomeKind::Duplicate))
        return;
    try {
        outcomes.push_back(std::move(outcome));
    } catch (const std::bad_alloc&) {  // counted, not kept for the summary; the end says memory ran out
    }
}

TicOutcome Run::ticOutcome(TicOutcomeKind kind, std::string reason, long long size) const {
    TicOutcome outcome;
    outcome.kind = kind;
    outcome.ticName = tic.name;
    outcome.area = tic.areaName;
    outcome.fileName = tic.fileName;
    outcome.size = size;
    if (tic.destination) outcome.directory = tic.destination->directory();
    outcome.reason = std::move(reason);
    return outcome;
}

void Run::tell(const std::string& text) noexcept {
    try {
        if (ui::kitInteractive())
            toldAfterTheScreen.push_back(text);
        else
            std::fprintf(stderr, log::kLine, dos::escapeControls(text).c_str());
    } catch (const std::bad_alloc&) {  // left untold; the exit code and the end's line still say it
    }
}

void Run::tellKeptLines() noexcept {
    for (const std::string& text : toldAfterTheScreen) {
        try {
            std::fprintf(stderr, log::kLine, dos::escapeControls(text).c_str());
        } catch (const std::bad_alloc&) {  // never unescaped: the line is left out
        }
    }
    toldAfterTheScreen.clear();
}

void Run::note(const std::string& text, bool failed, bool onStandardError) noexcept {
    try {
        const std::string escaped = dos::escapeControls(text);
        screen.showActivityNote(text);
        log.write(escaped, failed);
        if (onStandardError && !ui::kitInteractive()) std::fprintf(stderr, log::kLine, escaped.c_str());
    } catch (const std::bad_alloc&) {  // left untold; what it says stands all the same
    }
}

void Run::tellHostFailure(const std::string& text) noexcept {
    hostFailed = true;
    try {
        if (std::find(causesTold.begin(), causesTold.end(), text) != causesTold.end()) return;
        causesTold.push_back(text);
        screen.showActivityNote(text);
        tell(text);
    } catch (const std::bad_alloc&) {  // the cause counts for the exit code, told or not
    }
}

void Run::tellHostProblem(const HostProblem& problem) noexcept {
    hostFailed = true;
    try {
        tellHostFailure(hostProblemText(problem));
    } catch (const std::bad_alloc&) {  // the cause counts for the exit code, told or not
    }
}

Destination& Run::destinationFor(const std::string& directory) {
    for (const auto& destination : destinations)
        if (destination->directory() == directory) return *destination;
    destinations.push_back(std::make_unique<Destination>(directory));
    return *destinations.back();
}

Destination& Run::defaultDestination() {
    return destinationFor(std::string(config::fieldText(record.destinationDirectory)));
}

}  // namespace processor
