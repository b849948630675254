#include "screen/random.h"

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "screen/screen.h"

namespace sumwise::screen {
namespace {

TEST(Random, RawOutputsFromStateOne) {
  Random r;
  for (const int want : {346, 130, 10982, 1090, 11656, 7117}) EXPECT_EQ(r.next_raw(), want);
}

TEST(Random, PickToValue) {
  struct Case {
    int pick;
    double low, high;
    int want;
  };
  const Case cases[] = {
      {1, 3, 3, 3},         {32767, 3, 3, 3},      {1, 5, 3, 3},          {20000, 5, 3, 3},
      {1, 0, 5, 0},         {32767, 0, 5, 5},      {16383, 1, 2, 1},      {16384, 1, 2, 2},
      {5461, 0, 5, 0},      {5462, 0, 5, 1},       {10923, 0, 5, 2},      {16384, 0, 5, 3},
      {21845, 0, 5, 4},     {27306, 0, 5, 5},      {4680, 6, 12, 6},      {4681, 6, 12, 7},
      {28085, 6, 12, 11},   {28086, 6, 12, 12},    {32767, 6, 12, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Random::value_for_pick(c.pick, c.low, c.high), c.want)
        << "pick " << c.pick << " in " << c.low << ".." << c.high;
  }
}

TEST(Random, EveryPickStaysInRangeAndEveryValueOccurs) {
  for (const auto& [low, high] : {std::pair{0, 5}, {6, 12}, {0, 12}, {1, 3}, {1, 2}, {-5, 5}}) {
    std::vector<int> seen(static_cast<std::size_t>(high - low + 1));
    for (int r = 1; r <= 32767; ++r) {
      const int v = Random::value_for_pick(r, low, high);
      ASSERT_GE(v, low);
      ASSERT_LE(v, high);
      ++seen[static_cast<std::size_t>(v - low)];
    }
    for (const int n : seen) EXPECT_GT(n, 0);
  }
}

TEST(Random, SeedsOnceFromTheLowSixteenBitsOfTheEpochSeconds) {
  platform::Headless h;
  h.set_epoch_seconds(0x12345 + (1 << 20));
  Session session(h);
  Random model;
  model.seed(0x2345);
  const int first = random_between(0, 12);
  EXPECT_EQ(first, Random::value_for_pick(1 + model.next_raw() % 32767, 0, 12));
  // A later draw continues the series, whatever the clock says now.
  h.set_epoch_seconds(99);
  EXPECT_EQ(random_between(0, 12), Random::value_for_pick(1 + model.next_raw() % 32767, 0, 12));
}

}  // namespace
}  // namespace sumwise::screen
