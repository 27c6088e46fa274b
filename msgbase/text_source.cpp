/*
 * Turns the readable source into SourceText records, each holding a text as the coder takes it and
 * as it reads once decoded. parseTextSource cuts the source into lines and gathers those below an
 * @ line; the next @ line, or the end of the source, makes Parser join them, check them and append
 * the record to the caller's list. Cross references are resolved only after the last text is in,
 * because a page may point to one further down. The first error ends the work with -1, and texts
 * finished before it stay in the list.
 */
#include "msgbase/text_source.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "msgbase/coder.h"
#include "msgbase/format.h"

namespace msgbase {

namespace {

constexpr std::size_t kTitleWidth = 56;  // the help window's border, less its corners and blanks
constexpr std::size_t kBodyWidth = 60;   // the help window's inside, less a margin

// Takes decimal or 0x hexadecimal, and the digits must fill the whole word: "0x1F" gives 31, "12a"
// fails. A bare "0x" is too short for the prefix test and fails as decimal, at the x. Signs and
// blanks fail too, and `number` is left alone on failure.
bool parseNumber(std::string_view text, std::uint16_t& number) {
    unsigned value = 0;
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value > 0xFFFF) return false;
    number = static_cast<std::uint16_t>(value);
    return true;
}

// The next word of `rest` (blanks and tabs between words), taken off it.
std::string_view nextWord(std::string_view& rest) {
    const auto start = rest.find_first_not_of(" \t");
    // An empty result can only mean that no word is left, since a word found has at least one
    // character; the caller's loop ends on that.
    if (start == std::string_view::npos) return rest = {}, std::string_view{};
    rest.remove_prefix(start);
    const auto end = std::min(rest.find_first_of(" \t"), rest.size());
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// A text's name is a constant's name of the code: k, a capital, then letters
// and digits.
bool isName(std::string_view word) {
    if (word.size() < 2 || word[0] != 'k' || word[1] < 'A' || word[1] > 'Z') return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Whether the coded characters so far leave a backslash that the next
// character could still change.
bool endsInEscape(std::string_view coded) {
    // The last character alone does not tell: a doubled backslash is complete, a single one is
    // not. So the whole text is replayed through the writer, the output is dropped and only its
    // final state counts.
    std::string out(coded.size(), '\0');
    std::size_t count = 0;
    EscapeWriter writer;
    for (unsigned char c : coded) writer.put(c, out.data(), count, out.size());
    return writer.pending();
}

// Appends an escape the compiler adds itself (the line break, the NUL before
// a table). A lone backslash at the end of what came before would swallow
// it, so that one is doubled first: "C:\TIC\" at the end of a line stays.
void appendEscape(std::string& coded, const char* escape) {
    // Without the doubling, a final backslash followed by \n would read as an escaped backslash
    // and the letter n.
    if (endsInEscape(coded)) coded += '\\';
    coded += escape;
}

// Keeps only references to the caller's list and error text, so both must outlive it. The text
// being built is passed in by the caller.
class Parser {
public:
    Parser(std::vector<SourceText>& texts, std::string& error) : texts_(texts), error_(error) {}

    // The result is false in every case, so that a check can report and leave in one statement.
    bool fail(int line, const std::string& reason) {
        error_ = "line " + std::to_string(line) + ": " + reason;
        return false;
    }

    // Takes the lines by value because it drops the empty ones at the end; empty lines between
    // others stay as line breaks. On success `t` is moved from, so the caller must assign a fresh
    // record before using it again.
    bool finish(SourceText& t, std::vector<std::string_view> lines) {
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        if (!t.help) {
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (i > 0) appendEscape(t.coded, "\\n");
                t.coded += lines[i];
            }
            t.decoded = applyEscapes(t.coded);
        } else if (!finishHelp(t, lines)) {
            return false;
        }
        // The limit applies to the coded form, with the reference table and its doubled
        // backslashes counted in.
        if (t.coded.size() > 0xFFFF) return fail(t.line, "the text is longer than 65535 characters");
        texts_.push_back(std::move(t));
        return true;
    }

    // The first line is the title and is copied as it stands, so braces in it make no reference.
    // In the other lines each {words|number} leaves only its words in the text, while their place,
    // length and target page go into `references`.
    bool finishHelp(SourceText& t, const std::vector<std::string_view>& lines) {
        if (lines.empty()) return fail(t.line, "a help page needs a title line");
        t.coded = lines[0];
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const int lineNo = t.line + static_cast<int>(i) + 1;
            appendEscape(t.coded, "\\n");
            std::string_view rest = lines[i];
            while (!rest.empty()) {
                const auto open = rest.find('{');
                t.coded += rest.substr(0, open);
                if (open == std::string_view::npos) break;
                const auto bar = rest.find('|', open);
                const auto close = rest.find('}', open);
                // For "{see|0x10}" the brace is at 0, the bar at 4 and the close at 9, which gives
                // the words "see" and the number "0x10", page 16. A close before the bar means the
                // braces hold no bar of their own.
                if (bar == std::string_view::npos || close == std::string_view::npos || close < bar) {
                    return fail(lineNo, "a cross reference is written {words|0xNNNN}");
                }
                const std::string_view words = rest.substr(open + 1, bar - open - 1);
                std::uint16_t target = 0;
                if (!parseNumber(rest.substr(bar + 1, close - bar - 1), target)) {
                    return fail(lineNo, "the page of a cross reference is not a number");
                }
                // With no backslash in them the words decode to themselves, so their size here is
                // also their length in the decoded text.
                if (words.empty() || words.find_first_of("\\{") != std::string_view::npos) {
                    return fail(lineNo, "the words of a cross reference must be plain text");
                }
                if (endsInEscape(t.coded)) return fail(lineNo, "a backslash just before a cross reference");
                // Positions count decoded characters. After the title "Help" and a line break the
                // coded text has 6 characters but the decoded one 5, so a reference opening the
                // second line is at 5. It must be measured before the words are appended.
                const std::size_t position = applyEscapes(t.coded).size();
                t.coded += words;
                t.references.push_back(CrossReference{static_cast<std::uint16_t>(position),
                                                      static_cast<std::uint16_t>(words.size()), target});
                rest.remove_prefix(close + 1);
            }
        }
        // Decoded before the table is added, so that table bytes are not measured as rows of the
        // page below.
        t.decoded = applyEscapes(t.coded);
        // The page must fit the help window.
        std::size_t start = 0;
        for (int row = 0; start <= t.decoded.size(); ++row) {
            std::size_t end = t.decoded.find('\n', start);
            if (end == std::string::npos) end = t.decoded.size();
            const std::size_t width = end - start;
            if (width > (row == 0 ? kTitleWidth : kBodyWidth)) {
                return fail(t.line + row + 1, "the line is wider than " +
                                                  std::to_string(row == 0 ? kTitleWidth : kBodyWidth) + " columns");
            }
            start = end + 1;
        }
        if (!t.references.empty()) {
            // The page text, a NUL, then the table; a backslash byte of the
            // table is doubled so that it decodes to itself.
            appendEscape(t.coded, "\\p");
            // The decoded form is extended by hand in step with the coded one: a NUL here for the
            // \p, then each table byte once. Page 92, for example, has a byte 0x5C, a backslash,
            // which goes twice into `coded` and once into `decoded`.
            t.decoded += '\0';
            for (const auto& r : t.references) {
                unsigned char entry[6];
                format::put16(entry, r.position);
                format::put16(entry + 2, r.length);
                format::put16(entry + 4, r.page);
                for (unsigned char b : entry) {
                    t.coded += static_cast<char>(b);
                    if (b == '\\') t.coded += '\\';
                    t.decoded += static_cast<char>(b);
                }
            }
        }
        return true;
    }

private:
    std::vector<SourceText>& texts_;
    std::string& error_;
};

}  // namespace

int parseTextSource(std::string_view source, std::vector<SourceText>& texts, std::string& error) {
    texts.clear();
    Parser parser(texts, error);
    SourceText current;
    bool inText = false;
    std::vector<std::string_view> lines;
    int lineNo = 0;
    std::size_t at = 0;
    while (at < source.size()) {
        std::size_t end = source.find('\n', at);
        if (end == std::string_view::npos) end = source.size();
        std::string_view line = source.substr(at, end - at);
        // For a last line without a line break this steps past the end of the source, which ends
        // the loop.
        at = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Skipped inside a text as well, leaving no empty line behind, though the line is still
        // counted in `lineNo`.
        if (!line.empty() && line[0] == '#') continue;
        if (!line.empty() && line[0] == '@') {
            if (inText && !parser.finish(current, lines)) return -1;
            current = SourceText{};
            lines.clear();
            inText = true;
            current.line = lineNo;
            std::string_view head = line.substr(1);
            const auto space = head.find_first_of(" \t");
            std::string_view rest = space == std::string_view::npos ? std::string_view{} : head.substr(space);
            // With no blank in the line `space` is npos and the whole of it is the number. "@12
            // kSaveQuestion help" gives 12 here and leaves the other two words, in either order,
            // to the loop.
            head = head.substr(0, space);
            if (!parseNumber(head, current.number)) return parser.fail(lineNo, "a message number is 0 to 65535"), -1;
            // After the number: the text's name and, for a help page, the word help.
            for (std::string_view word = nextWord(rest); !word.empty(); word = nextWord(rest)) {
                // A second "help" falls through to the name test and fails there, as a name begins
                // with k; a second name fails because one is already set.
                if (word == "help" && !current.help) {
                    current.help = true;
                } else if (isName(word) && current.name.empty()) {
                    current.name = word;
                } else {
                    return parser.fail(lineNo, "after the number only a name (kSaveQuestion) and \"help\" may follow"),
                           -1;
                }
            }
            continue;
        }
        if (!inText) {
            if (line.find_first_not_of(" \t") != std::string_view::npos) {
                return parser.fail(lineNo, "text before the first @ line"), -1;
            }
            continue;
        }
        lines.push_back(line);
    }
    // No @ line follows the last text, so it is finished here.
    if (inText && !parser.finish(current, lines)) return -1;

    // Holds pointers into `texts`, which must not grow from here on.
    std::map<std::uint16_t, const SourceText*> byNumber;
    for (const auto& t : texts) {
        if (!byNumber.emplace(t.number, &t).second) {
            error = "line " + std::to_string(t.line) + ": message " + std::to_string(t.number) + " is given twice";
            return -1;
        }
    }
    for (const auto& t : texts) {
        for (const auto& r : t.references) {
            const auto found = byNumber.find(r.page);
            if (found == byNumber.end() || !found->second->help) {
                error = "line " + std::to_string(t.line) + ": a cross reference leads to no help page";
                return -1;
            }
        }
    }
    return 0;
}

}  // namespace msgbase
