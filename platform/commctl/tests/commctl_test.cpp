#include <gtest/gtest.h>
TEST(CommCtl, Placeholder) {}
