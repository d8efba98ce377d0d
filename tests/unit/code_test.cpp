#include <gtest/gtest.h>
#include "postal/code.h"
TEST(Placeholder, Builds) { EXPECT_EQ(havrel::encodeCode(0)[0], 126); }
