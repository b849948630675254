#include "platform/headless/headless.h"

#include <gtest/gtest.h>

namespace sumwise::platform {
namespace {

using namespace std::chrono_literals;

TEST(Headless, SleepAdvancesTheVirtualClockAndTheTimeOfDayWrapsAtMidnight) {
  Headless h;
  h.set_time_of_day({23, 59, 59, 50});
  ASSERT_TRUE(h.sleep_until(h.monotonic_now() + 1500ms));
  const TimeOfDay t = h.time_of_day();
  EXPECT_EQ(t.hours, 0);
  EXPECT_EQ(t.minutes, 0);
  EXPECT_EQ(t.seconds, 1);
  EXPECT_EQ(t.hundredths, 0);
  ASSERT_EQ(h.sleeps().size(), 1u);
  EXPECT_EQ(h.sleeps()[0], 1500ms);
}

TEST(Headless, KeysRunOutIntoEndOfInput) {
  Headless h{keys::ENTER};
  h.type("7");
  EXPECT_EQ(h.read_key(), keys::ENTER);
  EXPECT_EQ(h.read_key(), '7');
  EXPECT_EQ(h.read_key(), std::nullopt);
  EXPECT_EQ(h.waits(), 3);
}

}  // namespace
}  // namespace sumwise::platform
