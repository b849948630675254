// Whole runs of the program on the headless platform.
#include "shell/tallytot.h"

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "screen/screen.h"
#include "shell/settings.h"

namespace sumwise {
namespace {

using namespace keys;

const platform::Cells BLANK{};

TEST(Tallytot, EscOnTheTitleMenuEndsTheRunWithTheDisplayAsBeforeAndTheCursorBottomLeft) {
  platform::Headless h{ESC};
  EXPECT_EQ(TALLYTOT(h), 0);
  EXPECT_EQ(h.cells(), BLANK);
  EXPECT_EQ(h.cursor(), (platform::Cursor{platform::CursorShape::underline, 25, 1}));
  EXPECT_EQ(h.keys_left(), 0u);
}

TEST(Tallytot, EndOfInputInTheMiddleOfADrillEndsTheRunWithoutDrawing) {
  platform::Headless h{ENTER, ENTER};  // addition, level 1: the first problem waits
  int presents_at_last_wait = 0;
  h.on_wait = [&](platform::Headless& p) { presents_at_last_wait = p.presents(); };
  EXPECT_EQ(TALLYTOT(h), 0);
  EXPECT_EQ(h.presents(), presents_at_last_wait);
  EXPECT_EQ(h.text(4, 29, 51), "\xBA   A D D I T I O N   \xBA");
}

TEST(Tallytot, EachRunStartsFromTheStartingSettings) {
  {
    platform::Headless h;
    h.push_keys({'d', ENTER, '4', ENTER});
    h.type("7");
    h.push_keys({ENTER, ESC, CTRL_ESC, CTRL_ESC});
    EXPECT_EQ(TALLYTOT(h), 0);
    EXPECT_EQ(OPERATION, 4);
    EXPECT_EQ(LEVEL, 4);
    EXPECT_EQ(ONE_NUMBER, 7);
    EXPECT_EQ(h.cells(), BLANK);
  }
  platform::Headless h;
  int operation = -1, level = -1, one_number = -1;
  h.on_wait = [&](platform::Headless&) {
    if (operation < 0) {
      operation = OPERATION;
      level = LEVEL;
      one_number = ONE_NUMBER;
    }
  };
  TALLYTOT(h);
  EXPECT_EQ(operation, 0);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(one_number, 0);
}

TEST(Tallytot, LeavingADrillShowsTheLevelWindowOverTheTitleExactlyAsBefore) {
  platform::Headless h{ENTER, ENTER, ESC, CTRL_ESC, ESC};
  std::vector<platform::Cells> at_wait;
  h.on_wait = [&](platform::Headless& p) { at_wait.push_back(p.cells()); };
  EXPECT_EQ(TALLYTOT(h), 0);
  ASSERT_EQ(at_wait.size(), 5u);
  // Waits: title menu, level menu, drill, level menu again, title menu again.
  EXPECT_EQ(at_wait[3], at_wait[1]);
  EXPECT_EQ(at_wait[4], at_wait[0]);
  EXPECT_EQ(h.cells(), BLANK);
}

}  // namespace
}  // namespace sumwise
