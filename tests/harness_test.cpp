#include <gtest/gtest.h>
TEST(Placeholder, harness) {}
