// The texts of ticproc's standard error are filled in whole, however long
// the names and paths from outside that fill them.
#include "processor/log_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using processor::log::formatted;

TEST(LogTexts, AreFilledInWholeWhateverTheLengthOfTheirValues) {
    const std::string path = "K:\\" + std::string(5000, 'D') + "\\";
    EXPECT_EQ(formatted(processor::log::kListUnopened, path.c_str(), "/srv/bbs/list", "No such file or directory"),
              "Unable to open (" + path + "): /srv/bbs/list: No such file or directory");
    EXPECT_EQ(formatted(processor::log::kHostProblem, processor::log::kCannotCopyInto, path.c_str(), "/srv/bbs/files",
                        "No space left on device"),
              "cannot copy into the destination directory " + path + " (/srv/bbs/files): No space left on device");
    EXPECT_EQ(formatted("%s", ""), "");
}

}  // namespace
