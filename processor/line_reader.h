#pragma once
// Reading a text file line by line, as TIC and FILE_ID.DIZ files are read.
//
// A line is everything up to the next LF. Its line end is removed: the LF and
// a CR right before it. A line without an ending (the last one of a file that
// has no final line end) loses nothing. A line longer than the caller's buffer
// is cut to fit and, in a TIC file, the rest of it is skipped: it is never
// read as a line of its own, so the tail of a long line cannot pass for a
// keyword line. In a description (FILE_ID.DIZ) nothing is keyword, and the
// rest comes as the next pieces, each as long as the buffer allows.
// A read error ends the file; the line it cut short is dropped.

#include <cstddef>

#include "dos/dos.h"

namespace processor {

enum class LongLines { SkipRest, InPieces };

class LineReader {
public:
    void attach(dos::Handle handle, LongLines longLines = LongLines::SkipRest) noexcept;

    // Reads the next line into `line` (capacity bytes, the text NUL-terminated,
    // at most capacity - 1 characters). Returns its length, or -1 when no
    // line is left.
    long readLine(char* line, std::size_t capacity) noexcept;

private:
    bool fill() noexcept;

    dos::Handle handle_ = dos::kNoHandle;
    char buffer_[8192] = {};
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = true;
    bool failed_ = false;
    LongLines longLines_ = LongLines::SkipRest;
};

}  // namespace processor
