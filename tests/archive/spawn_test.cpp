#include <gtest/gtest.h>
#include "ui/spawn.h"
TEST(Spawn, Builds) { EXPECT_EQ(ui::commandTailSeen("abc"), "abc"); }
