/*
 * Formats the run's log lines and sends them to the system log, a file or both. `open` sets the
 * file handle and the syslog flag, `write` goes by them, and `close` puts them back to unset.
 * Trouble with the file goes through `tell`, which speaks once per `open` and parks its text while
 * an interactive screen is up, so `tellDeferred` has to be called after that screen has ended. The
 * free functions build the texts and test a path without opening it.
 */
#include "processor/run_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "dos/dos.h"
#include "dos/escape.h"
#include "dos/host_files.h"
#include "dos/path.h"
#include "processor/log_texts.h"
#include "ui/kit.h"

namespace processor {
namespace {

std::string hostOf(const std::string& path) { return dos::hostPath(path); }

}  // namespace

std::string isoLocalTime(std::time_t when) {
    std::tm local{};
    // The fallback has the 25 characters of a real stamp, so the text after it starts in the same
    // column.
    if (!dos::localTime(when, local)) return "0000-00-00T00:00:00+00:00";
    char text[40];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0) return "0000-00-00T00:00:00+00:00";
    // "2024-05-01T10:00:00+0200" has 24 characters, so the colon goes in at index 22, before the
    // last two digits.
    std::string form(text);
    // %z gives +0200; ISO 8601's extended form has +02:00.
    if (form.size() >= 5) form.insert(form.size() - 2, ":");
    return form;
}

std::string outcomeText(const TicOutcome& outcome) {
    std::string text = dos::escapeControls(outcome.ticName) + ": area \"" + dos::escapeControls(outcome.area) +
                       "\" file \"" + dos::escapeControls(outcome.fileName) + "\"";
    // A negative size means none is known and is left out; an empty file still shows "size 0".
    if (outcome.size >= 0) text += " size " + std::to_string(outcome.size);
    text += ": ";
    text += outcomeWord(outcome.kind);
    if (!outcome.directory.empty()) {
        // A placed file or a duplicate is reported "in" the directory; for other outcomes it is
        // only where the file was meant to go.
        text += outcome.kind == TicOutcomeKind::Placed      ? " in "
                : outcome.kind == TicOutcomeKind::Duplicate ? " in "
                                                            : " for ";
        text += dos::escapeControls(outcome.directory);
    }
    if (!outcome.reason.empty()) text += ": " + dos::escapeControls(outcome.reason);
    return text;
}

std::string logFileTrouble(const std::string& path) {
    const std::string host = hostOf(path);
    dos::EntryStatus st;
    if (dos::hostStatus(host.c_str(), st, dos::Links::Refuse) == 0) {
        if (st.link) return "is a symbolic link";
        if (!st.ordinary) return "is not an ordinary file";
        if (const int refused = dos::hostAccess(host.c_str(), dos::kMayWrite); refused != 0)
            return std::string("cannot be written: ") + std::strerror(refused);
        return std::string();
    }
    // Only a missing file leads on to the directory test below; any other failure is the answer
    // itself.
    if (errno != ENOENT) return std::string("cannot be looked at: ") + std::strerror(errno);
    const std::size_t slash = host.find_last_of('/');
    // "logs/run.log" gives "logs", "run.log" gives "." and "/run.log" gives "/", where the plain
    // substring would be empty.
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
    if (const int refused = dos::hostAccess(directory.c_str(), dos::kMayWrite | dos::kMaySearch); refused != 0)
        return "cannot be created in " + dos::escapeControls(directory) + ": " + std::strerror(refused);
    return std::string();
}

void RunLog::open(const LogSettings& settings) noexcept {
    close();
    told_ = false;
    try {
        // Syslog comes first, so an empty file name or a failed open still leaves it working.
        if (settings.syslog) {
            dos::openSystemLog("ticproc");
            syslog_ = true;
        }
        if (settings.file.empty()) return;
        // Set before the open, because `tell` quotes it when the open fails.
        path_ = settings.file;
        const std::string host = hostOf(path_);
        // No link is followed, no pipe waited on: what opens is checked.
        const dos::Handle file = dos::openLog(host.c_str(), 0640);
        if (file == dos::kNoHandle) {
            // Saved at once, since building the strings below may change errno.
            const int reason = errno;
            tell(reason == ELOOP                        ? std::string(log::kLogIsLink)
                 : reason == dos::kErrorNotOrdinaryFile ? std::string(log::kLogNotOrdinary)
                                                        : std::string(std::strerror(reason)));
            return;
        }
        file_ = file;
    } catch (const std::bad_alloc&) {  // the run goes on without its log; the end of the run says memory ran out
    }
}

void RunLog::close() noexcept {
    if (file_ >= 0) dos::close(file_);
    file_ = -1;
    if (syslog_) dos::closeSystemLog();
    syslog_ = false;
}

void RunLog::tell(const std::string& why) noexcept {
    if (told_) return;
    // Set before the text is built, so even a telling lost to memory shortage counts as the one
    // allowed.
    told_ = true;
    try {
        const std::string text = log::formatted(log::kLogUnwritable, dos::escapeControls(path_).c_str(), why.c_str());
        // Over a terminal's screen it would be lost: told once it is gone.
        if (ui::kitStarted() && ui::kitInteractive())
            deferred_ = text;
        else
            std::fputs(text.c_str(), stderr);
    } catch (const std::bad_alloc&) {  // left untold; the end of the run says memory ran out
    }
}

void RunLog::tellDeferred() noexcept {
    if (deferred_.empty()) return;
    std::fputs(deferred_.c_str(), stderr);
    deferred_.clear();
}

void RunLog::write(std::string_view text, bool warning) noexcept {
    try {
        // Syslog gets the bare text; only the file's line carries the time stamp.
        if (syslog_) dos::writeSystemLog(text, warning);
        if (file_ < 0) return;
        std::string line = isoLocalTime(std::time(nullptr));
        line += ' ';
        line += text;
        line += '\n';
        // One write per line: with O_APPEND, lines of runs at once never mix.
        const long put = dos::writeLog(file_, line);
        // A short count, say 60 of 80 bytes, is told but not retried, and the file stays open for
        // later lines.
        if (put != static_cast<long>(line.size())) tell(put < 0 ? std::strerror(errno) : log::kWriteCutShort);
    } catch (const std::bad_alloc&) {  // the line is left out; the end of the run says memory ran out
    }
}

}  // namespace processor
