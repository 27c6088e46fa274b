#include "processor/line_reader.h"

#include <cstring>

namespace processor {

void LineReader::attach(dos::Handle handle, LongLines longLines) noexcept {
    handle_ = handle;
    longLines_ = longLines;
    position_ = 0;
    end_ = 0;
    atEnd_ = handle == dos::kNoHandle;
    failed_ = false;
}

bool LineReader::fill() noexcept {
    if (atEnd_) return false;
    const long got = dos::read(handle_, buffer_, sizeof buffer_);
    if (got <= 0) {
        atEnd_ = true;
        failed_ = got < 0;
        return false;
    }
    position_ = 0;
    end_ = static_cast<std::size_t>(got);
    // A read of an ordinary file that gives less than was asked for has
    // reached its end: a TIC file that fits the buffer takes one read.
    if (static_cast<std::size_t>(got) < sizeof buffer_) atEnd_ = true;
    return true;
}

long LineReader::readLine(char* line, std::size_t capacity) noexcept {
    if (capacity == 0) return -1;
    std::size_t stored = 0;
    bool overflow = false;
    bool sawAnything = false;
    for (;;) {
        if (position_ == end_ && !fill()) {
            // End of file: a last line without a line end keeps its text;
            // a line cut short by a read error is not trusted.
            if (!sawAnything || failed_) {
                line[0] = '\0';
                return -1;
            }
            break;
        }
        sawAnything = true;
        const char* start = buffer_ + position_;
        const std::size_t available = end_ - position_;
        const void* lf = std::memchr(start, '\n', available);
        const std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : available;
        const std::size_t room = capacity - 1 - stored;
        const std::size_t copy = take < room ? take : room;
        std::memcpy(line + stored, start, copy);
        stored += copy;
        if (take > room) {
            if (longLines_ == LongLines::InPieces) {
                // The buffer is full: this piece ends here, the rest of the
                // line is the next one.
                position_ += copy;
                break;
            }
            overflow = true;
        }
        position_ += take;
        if (lf) {
            ++position_;  // the LF itself
            if (!overflow && stored > 0 && line[stored - 1] == '\r') --stored;
            break;
        }
    }
    line[stored] = '\0';
    return static_cast<long>(stored);
}

}  // namespace processor
