#include "processor/description.h"

#include <cstring>

#include "config/config.h"
#include "processor/run_state.h"

namespace processor {
namespace {

// Removes every CR LF pair from the text, wherever it stands; a CR or an LF
// on its own stays.
void removeCrLfPairs(char* text) noexcept {
    char* out = text;
    for (const char* in = text; *in;) {
        if (in[0] == '\r' && in[1] == '\n') {
            in += 2;
            continue;
        }
        *out++ = *in++;
    }
    *out = '\0';
}

// Appends one line and its CR LF, when it fits with the zero byte; false
// when it does not (nothing is written then).
bool appendLine(char* description, std::size_t size, const char* line, std::size_t count) noexcept {
    const std::size_t used = std::strlen(description);
    if (used + count + 2 + 1 > size) return false;
    std::memcpy(description + used, line, count);
    description[used + count] = '\r';
    description[used + count + 1] = '\n';
    description[used + count + 2] = '\0';
    return true;
}

}  // namespace

void collectDescriptionInto(char* description, std::size_t size, bool& full, char* text,
                            DescriptionMode mode) noexcept {
    if (size == 0) return;
    if (mode == DescriptionMode::Replace) {
        description[0] = '\0';
        full = false;
    }
    if (full) return;
    removeCrLfPairs(text);
    std::size_t length = config::trimInPlace(text);
    if (length == 0) return;
    if (length <= kDescriptionWidth) {
        if (!appendLine(description, size, text, length)) full = true;
        return;
    }
    // Wrap: each line is the window of up to 45 characters from p, ended
    // before the last blank in it when the window would end inside a word;
    // the rest is trimmed before the next line is taken.
    std::size_t p = 0;
    while (p < length) {
        std::size_t n = p + kDescriptionWidth < length ? kDescriptionWidth : length - p;
        const std::size_t e = p + n;
        if (text[e] != ' ' && text[e] != '\0') {
            for (std::size_t b = e; b > p; --b) {
                if (text[b - 1] == ' ') {
                    n = b - 1 - p;
                    break;
                }
            }
        }
        if (!appendLine(description, size, text + p, n)) {
            full = true;  // drop this line and all that follow
            return;
        }
        p += n;
        length = p + config::trimInPlace(text + p);
    }
}

void collectDescription(TicState& tic, char* text, DescriptionMode mode) noexcept {
    collectDescriptionInto(tic.description, sizeof tic.description, tic.descriptionFull, text, mode);
}

}  // namespace processor
