#include <algorithm>
#include <cstdint>

#include "config/archive_members.h"

namespace config {
namespace {

// Calls `take` for each line of `text`, without its line end, until it
// returns false.
template <typename Take>
void eachLine(std::string_view text, Take take) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!take(line)) return;
        at = end + 1;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A size column; one that cannot be read counts as too big to extract.
std::uint64_t sizeOf(std::string_view token) {
    if (token.empty() || token.size() > 19) return UINT64_MAX;
    std::uint64_t value = 0;
    for (const char c : token) {
        if (!isDigit(c)) return UINT64_MAX;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// The blank-separated words of a line.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

}  // namespace

std::vector<ArchiveEntry> listedEntriesArj(std::string_view listing) {
    // The verbose listing puts each path alone on a line ("001) NAME"); the
    // next line holds the original size, right-aligned to column 22, after
    // the revision and the host system (whose name may hold a blank).
    std::vector<ArchiveEntry> entries;
    bool sizeNext = false;
    eachLine(listing, [&](std::string_view line) {
        if (sizeNext) {
            sizeNext = false;
            const std::vector<std::string_view> words = wordsOf(line.substr(0, std::min<std::size_t>(line.size(), 23)));
            entries.back().size = words.empty() ? UINT64_MAX : sizeOf(words.back());
            return true;
        }
        std::size_t digits = 0;
        while (digits < line.size() && isDigit(line[digits])) ++digits;
        if (digits >= 3 && line.size() > digits + 2 && line[digits] == ')' && line[digits + 1] == ' ') {
            entries.push_back(ArchiveEntry{std::string(line.substr(digits + 2)), UINT64_MAX});
            sizeNext = true;
        }
        return true;
    });
    return entries;
}

std::vector<ArchiveEntry> listedEntriesArc(std::string_view listing) {
    // Below the rule of equals signs, one entry a line, the name first (ARC
    // names are DOS names, without blanks), then the length; the totals rule
    // ends the list.
    std::vector<ArchiveEntry> entries;
    bool inList = false;
    eachLine(listing, [&](std::string_view line) {
        if (line.rfind("============", 0) == 0) {
            inList = true;
            return true;
        }
        if (!inList) return true;
        // A line with no words (blanks or tabs alone) ends the list as an
        // empty one does.
        const std::vector<std::string_view> words = wordsOf(line);
        if (words.empty() || line.front() == ' ') return false;
        entries.push_back(ArchiveEntry{std::string(words[0]), words.size() >= 2 ? sizeOf(words[1]) : UINT64_MAX});
        return true;
    });
    return entries;
}

}  // namespace config
