#pragma once
// What a run did, in the words a sysop reads when the screen is gone: one
// line of counts by outcome, then a note for each TIC file whose file was
// not placed, with why.
//
//   ticproc: 31 TIC files: 27 placed, 1 duplicate (.EXT), 1 missing (.FIL),
//   2 not placed (bad CRC)
//     W004.TIC: DAMAGED.BIN: CRC 4A2B7BA4, the TIC file says 4A2B7BA5
//
// (the counts are one line). It goes to standard output after the screen is
// taken down, when that is a terminal, or with /VERBOSE; a headless run
// that succeeded stays silent (cron mails what a job prints).

#include <string>

namespace processor {

class Run;

// The summary, each line ended.
std::string runSummary(const Run& run);

}  // namespace processor
