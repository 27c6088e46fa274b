#pragma once
// What became of one TIC file, as a value the run keeps: the progress line,
// the exit code and anything that reports on a run read it from here.
//
// A TIC file whose file was copied has its outcome only once its group is
// settled (the copy may still meet a file of its name at the link, or its
// journal may not be written): the outcomes are kept in the order in which
// they became final, not in the order of the TIC files.

#include <cstdint>
#include <string>
#include <string_view>

namespace processor {

enum class TicOutcomeKind : std::uint8_t {
    Placed,         // copied under its name and listed
    Duplicate,      // a file of the name is in the destination
    Missing,        // no received file of the name (or no plain name at all)
    BadCrc,         // /CHECKCRC: not the size or CRC-32 its TIC file states
    RejectedArea,   // an area the run does not carry
    NotPlaced,      // it could not be placed now; left for the next run
    RefusedSender,  // not from a configured link, its password or an area it may send
};
inline constexpr std::size_t kTicOutcomeKinds = 7;

// The word for an outcome ("placed", "duplicate", "missing", "bad CRC",
// "rejected area", "not placed", "refused sender").
std::string_view outcomeWord(TicOutcomeKind kind) noexcept;

struct TicOutcome {
    TicOutcomeKind kind = TicOutcomeKind::NotPlaced;
    std::string ticName;    // the TIC file's directory entry name
    std::string area;       // the AREA value as the list shows it
    std::string fileName;   // the FILE value as the list shows it
    long long size = -1;    // the received file's size, when known
    std::string directory;  // the destination directory (DOS text)
    std::string reason;     // why, when it was not placed
};

}  // namespace processor
