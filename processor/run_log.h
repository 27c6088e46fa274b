#pragma once
// The run's log, when korveld.toml asks for one ([log]).
//
// One line per TIC file once its outcome is final, and one at the start and
// at the end of each run with the counts. A line of the file is the local
// time in ISO 8601 with its offset ("2024-05-01T10:00:00+02:00"), a blank
// and the text; every byte from outside (names, areas, reasons) is escaped.
// The file is appended to (O_APPEND, so lines of runs at once never mix),
// created 0640 (less where the umask says so), never followed through a
// link, never a pipe or device, and opened anew by each run: logrotate
// needs no signal. syslog gets the same texts under "ticproc". A log that
// cannot be written is told once on standard error; the run goes on.

#include <ctime>
#include <string>
#include <string_view>

#include "processor/outcome.h"
#include "processor/settings.h"

namespace processor {

// The local time as ISO 8601 with its offset from UTC.
std::string isoLocalTime(std::time_t when);

// The text of an outcome's line (without the time).
std::string outcomeText(const TicOutcome& outcome);

// What stands in the way of `path` as a log file, without creating it:
// empty when it could be appended to.
std::string logFileTrouble(const std::string& path);

class RunLog {
public:
    RunLog() = default;
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;
    ~RunLog() { close(); }

    // Opens what the settings name (nothing without a [log]).
    void open(const LogSettings& settings) noexcept;
    void close() noexcept;
    bool active() const noexcept { return file_ >= 0 || syslog_; }

    // One line; `warning` marks a file not placed (its syslog priority).
    void write(std::string_view text, bool warning = false) noexcept;
    // What could not be told while a terminal showed the screen.
    void tellDeferred() noexcept;

private:
    void tell(const std::string& why) noexcept;

    int file_ = -1;
    bool syslog_ = false;
    bool told_ = false;
    std::string path_;
    std::string deferred_;
};

}  // namespace processor
