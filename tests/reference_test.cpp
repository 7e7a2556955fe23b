#include <gtest/gtest.h>
TEST(Placeholder, reference) {}
