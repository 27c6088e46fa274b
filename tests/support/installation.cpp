/*
 * Hands both jobs to the config layout functions; a directory failure is recorded with EXPECT, so
 * the calling test carries on.
 */
#include "support/installation.h"

#include <gtest/gtest.h>

#include <string>

#include "config/layout.h"

namespace korveld::test {

void makeInstallationDirectories(const std::filesystem::path& root) {
    std::string error;
    EXPECT_TRUE(config::makeLayoutDirectories(root, error)) << error;
}

void nameInstallationPaths(config::Record& record, char drive) {
    config::nameLayout(record, std::string(1, drive) + ":\\");
}

}  // namespace korveld::test
