#include <gtest/gtest.h>
TEST(Placeholder, support) {}
