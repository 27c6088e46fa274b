#pragma once
// The TIC lines of a file echo beyond what the new-files list needs: who
// sent the file (From, Pw), what it replaces (Replaces) and its long name
// (Lfile, Fullname). They are kept as read and judged where they are used:
// a link's test (links.h), the choice of replaced files (replaces.h) and
// the long name's test against the rules of a FILE value.
//
// Values are trimmed and keep their letter case. Of From, Pw and the long
// name the last line counts; Replaces lines add up (at most kMostReplaces,
// one more makes the TIC file name too many). The password is wiped when
// the next TIC file is read.

#include <cstddef>
#include <string>
#include <vector>

namespace processor {

struct EchoLines {
    std::string from;
    std::string password;
    std::vector<std::string> replaces;
    bool tooManyReplaces = false;
    std::string longName;

    EchoLines() = default;
    ~EchoLines() { clear(); }
    EchoLines(const EchoLines&) = delete;
    EchoLines& operator=(const EchoLines&) = delete;
    void clear() noexcept;
    // Wipes the password once it has been compared.
    void clearPassword() noexcept;
};

// Takes the line when it is one of these keywords (without regard to ASCII
// case, the blank after it included): true when it was. A failed
// allocation gives up the TIC file, never a line taken as not given (a
// lost PW line would refuse its sender).
bool readEchoLine(EchoLines& lines, const char* line);

}  // namespace processor
