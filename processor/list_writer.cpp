#include "processor/list_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "processor/run_state.h"

namespace processor {
namespace {

constexpr std::string_view kContinuationPrefix = "                               | ";  // 31 blanks
constexpr std::string_view kLineEnd = "\r\n";

static_assert(kContinuationPrefix.size() == kEntryHeaderWidth);

// A DOS reader of the list stops at the first 0x1A (the end-of-file mark):
// one in a description or an area name would hide every later entry. It is
// written as a blank; every other byte (DIZ art's ANSI sequences included)
// goes to the list as it is.
std::string withoutEndOfFileMarks(std::string entry) {
    for (char& c : entry)
        if (c == '\x1a') c = ' ';
    return entry;
}

}  // namespace

std::string listDate(const dos::Date& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", date.month % 100, date.day % 100, date.year % 100);
    return text;
}

std::string entryHeader(const char* fileName, long long size, const dos::Date& date) {
    std::string dated = listDate(date);
    dated[2] = '-';
    dated[5] = '-';
    const std::size_t nameLength = std::strlen(fileName);
    std::string header(fileName, nameLength);
    if (nameLength < 13) header.append(13 - nameLength, ' ');
    char number[16];
    std::snprintf(number, sizeof number, "%8lld", size);
    header += number;
    header += "  ";
    header += dated;
    // Two blanks lead to the description in column 33; when wide fields
    // pushed the date right, one blank.
    header += header.size() + 2 <= kEntryHeaderWidth ? "  " : " ";
    if (header.size() < kEntryHeaderWidth) header.append(kEntryHeaderWidth - header.size(), ' ');
    return header;
}

std::string buildListEntry(Run& run, long long size) {
    TicState& tic = run.tic;
    std::string entry = entryHeader(tic.fileName, size, run.variant.today());

    // The description's lines are its CR LF-terminated pieces up to the
    // buffer's first zero byte.
    const char* text = tic.description;
    const std::size_t length = strnlen(text, sizeof tic.description);
    bool first = true;
    for (std::size_t at = 0; at < length;) {
        const char* end = static_cast<const char*>(std::memchr(text + at, '\n', length - at));
        std::size_t lineEnd = end ? static_cast<std::size_t>(end - text) + 1 : length;
        std::string_view line(text + at, lineEnd - at);
        if (line.ends_with(kLineEnd)) line.remove_suffix(2);
        if (!first) entry += kContinuationPrefix;
        entry += line;
        entry += kLineEnd;
        first = false;
        at = lineEnd;
    }
    if (first) entry += kLineEnd;  // no description: the header alone

    if (!tic.flags.areaSeen) return withoutEndOfFileMarks(entry);
    tic.flags.areaSeen = false;
    if (!run.options.closingLineEnabled) return withoutEndOfFileMarks(entry);
    std::string closing = run.options.uploadedByWording ? "Uploaded by:" : "Received by:";
    closing += " Korveld ";
    closing += listDate(run.variant.today());
    closing += " Area: ";
    closing += tic.areaName;
    if (closing.size() > kClosingTextMax) closing.resize(kClosingTextMax);
    entry += kContinuationPrefix;
    entry += closing;
    entry += kLineEnd;
    return withoutEndOfFileMarks(entry);
}

HostResult openNewFilesList(const config::Record& configuration, dos::Handle& list) noexcept {
    list = dos::kNoHandle;
    const std::string path(config::fieldText(configuration.newFilesList));
    if (path.empty()) return {HostOutcome::CannotCreate};
    errno = 0;
    int reason = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (dos::exists(path.c_str())) {
            const dos::Handle opened = dos::open(path.c_str(), dos::Access::ReadWrite);
            if (opened == dos::kNoHandle) return {HostOutcome::CannotOpen, errno};
            dos::seek(opened, 0, dos::Seek::End);
            list = opened;
            return {};
        }
        // Never cut a list that appeared meanwhile: create only a new file,
        // and when one came into being since the test, open that one. A new
        // list's name is committed before any entry goes into it: its
        // entries are committed with the file, its name only with its
        // directory (which may stand on another disk than the copies).
        const dos::Handle created = dos::createNew(path.c_str());
        if (created == dos::kNoHandle) {
            reason = errno;
            continue;
        }
        const std::size_t last = path.find_last_of("\\/:");
        const std::string directory = last == std::string::npos ? std::string(".") : path.substr(0, last + 1);
        if (dos::commitDirectory(directory.c_str()) == 0) {
            list = created;
            return {};
        }
        const HostResult failed{HostOutcome::CannotCommitDirectory, errno};
        dos::close(created);
        return failed;
    }
    return {HostOutcome::CannotCreate, reason};
}

}  // namespace processor
