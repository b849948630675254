// The rule every backend draws by: a cell in one colour on itself shows
// nothing.  Foreground has 16 colours, background 8, and bit 7 is blink.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace sumwise::platform {
namespace {

TEST(Cell, ShowsNothingOnlyInOneColourOnItself) {
  const struct {
    std::uint8_t attr;
    bool nothing;
  } cases[] = {
      {0x11, true},  {0x77, true},  {0x44, true},
      {0x00, true},  {0xF7, true},  // blinking grey on grey: still nothing
      {0x08, false},                // dark grey on black: the bright bit is a colour of its own
      {0x7F, false},                // white on light grey
      {0x1E, false}, {0x87, false},
  };
  for (const auto& [attr, nothing] : cases)
    EXPECT_EQ(shows_nothing({'7', attr}), nothing) << std::hex << +attr;
}

}  // namespace
}  // namespace sumwise::platform
