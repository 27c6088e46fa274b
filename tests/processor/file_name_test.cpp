// Why a FILE value is refused, in the words the sysop is told.
#include "processor/file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace processor {
namespace {

// Runs one table of values through refusedNameReason and isPlainFileName, so that the wording and
// the yes-or-no answer stay in step: a value counts as plain exactly when its reason is empty.
TEST(RefusedNameReason, SaysWhatInTheValueBreaksTheRule) {
    // The literal with 0x1B is split because a hex escape takes every hex digit that follows, so
    // the B would join it. The value ".." is told as a directory, "..\OUTSIDE.ZIP" by its
    // separator.
    const struct {
        std::string value;
        std::string reason;
    } cases[] = {
        {"GOOD.ZIP", ""},
        {"(A)~!#{B}'.ZIP", ""},
        {"", "it is empty"},
        {std::string(129, 'A'), "it is longer than 128 characters"},
        {"..", "it names a directory"},
        {"A B.ZIP", "it holds a blank"},
        {"A\x1B"
         "B",
         "it holds the control byte 0x1B"},
        {"A\x7F", "it holds the control byte 0x7F"},
        {"..\\OUTSIDE.ZIP", "it holds '\\', a path separator"},
        {"/etc/passwd", "it holds '/', a path separator"},
        {"C:X.ZIP", "it holds ':', a drive's mark"},
        {"WIN$1.ZIP", "it holds '$', which a shell expands"},
        {"A`ID`.ZIP", "it holds '`', which a shell expands"},
        {"*.ZIP", "it holds '*', a wildcard"},
        {"A|B.ZIP", "it holds '|', which a command line treats specially"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusedNameReason(c.value), c.reason) << c.value;
        EXPECT_EQ(isPlainFileName(c.value), c.reason.empty()) << c.value;
    }
}

}  // namespace
}  // namespace processor
