#include "screen/vars.h"

#include <gtest/gtest.h>

namespace sumwise {
namespace {

TEST(Byte, KeepsTheLowEightBitsOfWhatIsStored) {
  Byte b;
  EXPECT_EQ(b, 0);
  b = -5;
  EXPECT_EQ(b, 251);
  b = 256 + 7;
  EXPECT_EQ(b, 7);
  b.store(3.9);
  EXPECT_EQ(b, 3);
  b.store(-5.7);  // cut toward zero first: -5
  EXPECT_EQ(b, 251);
  b.store("3");
  EXPECT_EQ(b, 3);
  b.store("x");
  EXPECT_EQ(b, 0);
  EXPECT_TRUE(b.store("4") == 4);
}

TEST(Int16, WrapsToSixteenBits) {
  Int16 v;
  v = -7;
  EXPECT_EQ(v, -7);
  v = 32768;
  EXPECT_EQ(v, -32768);
}

TEST(TextVar, IsCutToItsCapacity) {
  TextVar t(4);
  t = "abcdef";
  EXPECT_EQ(t.value(), "abcd");
}

}  // namespace
}  // namespace sumwise
