#include "processor/run_state.h"

#include <cstring>

namespace processor {

void TicState::clearDescription() noexcept {
    std::memset(description, 0, sizeof description);
    descriptionFull = false;
}

void TicState::reset() noexcept {
    flags = TicFlags{};
    signatureByte = 0;
    stated = StatedIntegrity{};
    clearDescription();
}

std::string_view outcomeWord(TicOutcomeKind kind) noexcept {
    switch (kind) {
        case TicOutcomeKind::Placed: return "placed";
        case TicOutcomeKind::Duplicate: return "duplicate";
        case TicOutcomeKind::Missing: return "missing";
        case TicOutcomeKind::BadCrc: return "bad CRC";
        case TicOutcomeKind::RejectedArea: return "rejected area";
        case TicOutcomeKind::NotPlaced: return "not placed";
    }
    return "not placed";
}

Run::Run(RunVariant chosen) : variant(chosen), copier(chosen.unnamedCopies) {}

Run::~Run() = default;

void Run::settled(TicOutcome outcome) noexcept {
    ++counts.outcomes[static_cast<std::size_t>(outcome.kind)];
    try {
        outcomes.push_back(std::move(outcome));
    } catch (...) {}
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
