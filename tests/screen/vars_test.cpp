#include "screen/vars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

// A stored fraction keeps the low bits of its whole part, as reducing it
// modulo 2^32 and cutting it toward zero does, for any size of number.
TEST(Whole, StoresAnyDoubleAsItsWholePartsLowBits) {
  for (const double v : {0.0,
                         -0.0,
                         0.99,
                         -0.99,
                         255.5,
                         256.0,
                         -256.5,
                         65535.9,
                         4294967295.5,
                         4294967296.0,
                         -4294967297.25,
                         1e15 + 0.5,
                         -1e15 - 3.5,
                         9.2e18,
                         -9.2e18,
                         9.3e18,
                         -9.3e18,
                         1.8446744073709552e19,
                         0x1.fffffffffffffp62 * 4 + 2048 * 3,
                         1e22,
                         -1e22,
                         0x1p84,
                         -0x1.0000000000001p84,
                         1e300,
                         1.7976931348623157e308}) {
    const auto expected = static_cast<std::int64_t>(std::trunc(std::fmod(v, 4294967296.0)));
    Whole<std::int32_t> w;
    w.store(v);
    EXPECT_EQ(w, static_cast<std::int32_t>(static_cast<std::uint32_t>(expected))) << v;
    Int16 s;
    s.store(v);
    EXPECT_EQ(s, static_cast<std::int16_t>(static_cast<std::uint16_t>(expected))) << v;
  }
  Byte b;
  for (const double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    b = 9;
    b.store(v);
    EXPECT_EQ(b, 0) << v;
  }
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
