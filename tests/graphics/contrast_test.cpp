// The strong-contrast look: every text reaches 4.5:1, and nothing that
// already did changes.
#include "platform/graphics/contrast.h"

#include <gtest/gtest.h>

namespace sumwise::platform::graphics {
namespace {

Rgb fg_of(std::uint8_t attr) { return PALETTE[attr & 0x0Fu]; }
Rgb bg_of(std::uint8_t attr) { return PALETTE[(attr >> 4) & 0x07u]; }

TEST(ContrastRatio, MeasuresAsTheWebGuidelinesDo) {
  EXPECT_NEAR(contrast_ratio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
  EXPECT_NEAR(contrast_ratio(PALETTE[5], PALETTE[7]), 2.75, 0.01);  // the message line's magenta on grey
  EXPECT_EQ(contrast_ratio(PALETTE[5], PALETTE[7]), contrast_ratio(PALETTE[7], PALETTE[5]));
}

TEST(StrongContrast, EveryTextReachesTheRatioAndOnlyItsForegroundChanges) {
  for (int a = 0; a < 256; ++a) {
    const auto attr = static_cast<std::uint8_t>(a);
    const std::uint8_t strong = strong_contrast(attr);
    SCOPED_TRACE(::testing::Message() << std::hex << a << " -> " << int{strong});
    EXPECT_EQ(strong & 0xF0, attr & 0xF0) << "background and blink stay";
    if ((attr & 0x0F) == ((attr >> 4) & 0x07)) {
      EXPECT_EQ(strong, attr) << "a cell in one colour shows no text";
    } else if (contrast_ratio(fg_of(attr), bg_of(attr)) >= STRONG_CONTRAST) {
      EXPECT_EQ(strong, attr) << "a text that is clear enough keeps its colour";
    } else {
      EXPECT_GE(contrast_ratio(fg_of(strong), bg_of(strong)), STRONG_CONTRAST);
    }
  }
}

TEST(StrongContrast, TheScreensFaintTextsTakeTheNearestClearColour) {
  EXPECT_EQ(strong_contrast(0x75), 0x71);  // message and score: blue on light grey
  EXPECT_EQ(strong_contrast(0x51), 0x5B);  // the level window's warning: light cyan on magenta
  EXPECT_EQ(strong_contrast(0x08), 0x07);  // the shadow: light grey on black
  Cells cells{};
  cells[5] = {'7', 0x75};
  cells[6] = {'x', 0xF5};  // blinking
  const Cells strong = strong_contrast(cells);
  EXPECT_EQ(strong[5], (Cell{'7', 0x71}));
  EXPECT_EQ(strong[6], (Cell{'x', 0xF1}));
  EXPECT_EQ(strong[0], cells[0]);
}

}  // namespace
}  // namespace sumwise::platform::graphics
