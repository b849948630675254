// The display model: placing frames, drawing items in order, closing screens,
// display items and writing texts.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "screen/desc.h"
#include "screen/fields.h"
#include "screen/screen.h"

namespace sumwise::screen {
namespace {

using namespace std::string_view_literals;
using platform::Cell;

// A full screen of a known pattern to open windows over: every row reads
// the alphabet from column 1, in 1F.
constexpr Item BACKGROUND_ITEMS[] = {
    Text{1, 1, "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzab", Colour::of(0x1F), 25, 1},
};
constexpr ScreenDesc BACKGROUND{{25, 80, 1, 1, 0x1F, false}, BACKGROUND_ITEMS};

// A 6 x 10 window at row 5, column 20: a see-through corner, a shadow column,
// a box line with code 0 cells, texts inheriting colours, display items.
constexpr Item WINDOW_ITEMS[] = {
    Area{1, 1, 1, 2, Fill::see_through},
    Area{2, 1, 5, 1, Fill::shadow, Colour::of(0x08)},
    Area{6, 2, 1, 9, Fill::blank, Colour::of(0x4E)},
    Text{1, 3, "+------+"sv},
    Text{2, 3, "|\0\0\0\0\0\0|"sv, Colour::base(), 3, 1},
    Text{6, 3, "ab"sv, Colour::area()},
    Text{3, 4, "xy"sv, Colour::area()},
    DisplayTextItem{"NOTE", 2, 4, 5, Colour::of(0x75)},
    DisplayNumberItem{"COUNT", 4, 4, {3, false}, Colour::of(0x71)},
};
constexpr ScreenDesc WINDOW{{6, 10, 5, 20, 0x5E, true}, WINDOW_ITEMS};

class ScreenModel : public ::testing::Test {
 protected:
  platform::Headless h;
  Session session{h};

  static Cell at(int row, int col) { return display()[platform::cell_index(row, col)]; }
  static char ch(int row, int col) { return static_cast<char>(at(row, col).ch); }
  static int attr(int row, int col) { return at(row, col).attr; }
};

TEST(PlaceFrame, KeepsAFittingWindowAndMovesOneThatDoesNot) {
  struct Case {
    Frame frame;
    Placement want;
  };
  const Case cases[] = {
      {{25, 80, 7, 9, 0, false}, {1, 1}},    // a full screen is never moved
      {{13, 34, 12, 26, 0, false}, {12, 26}},  // fits exactly to row 24
      {{13, 34, 13, 47, 0, false}, {13, 47}},  // ends on row 25, column 80
      {{5, 10, 23, 1, 0, false}, {17, 1}},   // too low: ends two rows above its row
      {{20, 10, 10, 1, 0, false}, {3, 1}},   // too low and too tall to go above: centred
      {{13, 10, 15, 1, 0, false}, {1, 1}},   // too low, and just fits above: ends on row 13, top row 1
      {{13, 10, 14, 1, 0, false}, {7, 1}},   // one row too tall for that: centred, never row 0
      {{3, 10, 1, 75, 0, false}, {1, 66}},   // too far right: ends at its column
      {{3, 70, 1, 60, 0, false}, {1, 6}},    // too wide to end there: centred
      {{3, 75, 1, 75, 0, false}, {1, 1}},    // just fits ending at its column
      {{3, 76, 1, 75, 0, false}, {1, 3}},    // one column too wide for that: centred
      {{3, 10, 1, 200, 0, false}, {1, 71}},  // the column is first limited to 80
      {{3, 10, 1, -4, 0, false}, {1, 1}},    // ... and to 1
  };
  for (const Case& c : cases) {
    const Placement p = place_frame(c.frame);
    EXPECT_EQ(p.row, c.want.row) << c.frame.height << "x" << c.frame.width << " at " << c.frame.row << "," << c.frame.col;
    EXPECT_EQ(p.col, c.want.col) << c.frame.height << "x" << c.frame.width << " at " << c.frame.row << "," << c.frame.col;
  }
}

TEST_F(ScreenModel, AreasTextsAndInheritedColoursDrawInOrderOverWhatLiesBeneath) {
  auto bg = open_screen(BACKGROUND);
  const platform::Cells before = display();
  auto w = open_screen(WINDOW);

  // See-through: the cells beneath, colour and all.
  EXPECT_EQ(at(5, 20), before[platform::cell_index(5, 20)]);
  EXPECT_EQ(at(5, 21), before[platform::cell_index(5, 21)]);
  // Shadow: the characters beneath in the shadow's colour.
  for (int r = 6; r <= 10; ++r) {
    EXPECT_EQ(ch(r, 20), static_cast<char>(before[platform::cell_index(r, 20)].ch));
    EXPECT_EQ(attr(r, 20), 0x08);
  }
  // Code 0 leaves the frame's clear: blanks in the base colour.
  EXPECT_EQ(ch(6, 22), '|');
  EXPECT_EQ(ch(6, 24), ' ');
  EXPECT_EQ(attr(6, 24), 0x75);  // the display text painted over it, characters kept
  EXPECT_EQ(ch(7, 26), ' ');
  EXPECT_EQ(attr(7, 26), 0x5E);
  EXPECT_EQ(ch(6, 29), '|');
  // Inherited colours: the blank area under the text, else the base colour.
  EXPECT_EQ(ch(10, 22), 'a');
  EXPECT_EQ(attr(10, 22), 0x4E);
  EXPECT_EQ(ch(7, 23), 'x');
  EXPECT_EQ(attr(7, 23), 0x5E);
  // Cells outside the window are untouched.
  EXPECT_EQ(at(11, 25), before[platform::cell_index(11, 25)]);
  EXPECT_EQ(at(5, 30), before[platform::cell_index(5, 30)]);
}

TEST_F(ScreenModel, ClosingRestoresEveryCellBeneathAlsoAfterNestedScreens) {
  const platform::Cells empty = display();
  {
    auto bg = open_screen(BACKGROUND);
    const platform::Cells with_background = display();
    {
      auto w = open_screen(WINDOW);
      const platform::Cells with_window = display();
      {
        auto cover = open_screen(BACKGROUND);
        show_text(1, 1, "changed");
      }
      EXPECT_EQ(display(), with_window);
      EXPECT_EQ(open_screens(), 2u);
    }
    EXPECT_EQ(display(), with_background);
  }
  EXPECT_EQ(display(), empty);
  EXPECT_EQ(open_screens(), 0u);
}

TEST_F(ScreenModel, ScreensCloseWhenARunEndsInTheMiddleOfAWait) {
  const platform::Cells empty = display();
  static constexpr Item items[] = {EntryField{1, 1, Picture{2}, {}, Colour::of(0x11)}};
  static constexpr ScreenDesc one{{25, 80, 1, 1, 0x1F, false}, items};
  EXPECT_THROW(
      {
        auto bg = open_screen(BACKGROUND);
        auto s = open_screen(one);
        accept_field();
      },
      RunEnded);
  EXPECT_EQ(display(), empty);
  EXPECT_EQ(open_screens(), 0u);
}

TEST_F(ScreenModel, DisplayItemsShowOnAssignmentOnlyWhileTheirScreenIsCurrent) {
  DisplayText note(WINDOW, "NOTE");
  DisplayNumber count(WINDOW, "COUNT");
  auto bg = open_screen(BACKGROUND);
  auto w = open_screen(WINDOW);
  note = "hello world";
  EXPECT_EQ(note.value(), "hello");  // cut to its width
  count = 0;
  EXPECT_EQ(h.presents(), 0);  // it writes the display; the device sees it at the next wait
  EXPECT_EQ(ch(6, 23), 'h');
  EXPECT_EQ(ch(6, 27), 'o');
  EXPECT_EQ(attr(6, 23), 0x75);
  EXPECT_EQ(ch(8, 23), ' ');
  EXPECT_EQ(ch(8, 25), '0');
  EXPECT_EQ(attr(8, 25), 0x71);
  note = "hi";
  EXPECT_EQ(ch(6, 24), 'i');
  EXPECT_EQ(ch(6, 25), ' ');  // padded to its width

  const platform::Cells shown = display();
  {
    auto cover = open_screen(BACKGROUND);
    const platform::Cells covered = display();
    note = "gone";
    count = 1234;
    EXPECT_EQ(display(), covered);
  }
  EXPECT_EQ(display(), shown);
  EXPECT_EQ(count, 1234);  // the whole value is kept even though it can't be shown
  count = count + 1;
  EXPECT_EQ(ch(8, 23), '*');
}

TEST_F(ScreenModel, ShowTextKeepsTheCellsColoursUnlessTheOverrideIsSet) {
  auto bg = open_screen(BACKGROUND);
  show_text(3, 5, "\xCD\0\xCD"sv);
  EXPECT_EQ(ch(3, 5), '\xCD');
  EXPECT_EQ(ch(3, 6), 'f');  // code 0: unchanged
  EXPECT_EQ(attr(3, 5), 0x1F);
  show_text(4, 1, std::int64_t{42});
  EXPECT_EQ(ch(4, 1), '4');
  EXPECT_EQ(ch(4, 2), '2');

  set_colour(14 + 16, 4);
  show_text(5, 1, "x");
  EXPECT_EQ(attr(5, 1), 0xCE);
  auto w = open_screen(WINDOW);
  EXPECT_EQ(attr(6, 22), 0xCE);  // every item colour is replaced
  reset_colour();
  show_text(1, 5, "y");
  EXPECT_EQ(attr(5, 24), 0xCE);  // the override is off again: the cell keeps its colour
}

TEST_F(ScreenModel, SwapExchangesForegroundAndBackgroundKeepingBrightAndBlink) {
  EXPECT_EQ(swapped(0x1F), 0x79);
  EXPECT_EQ(swapped(0x5E), 0x6D);
  EXPECT_EQ(swapped(0x9C), 0xC9);
}

TEST_F(ScreenModel, ClockHundredthsCountsFromOneAtMidnight) {
  h.set_time_of_day({0, 0, 0, 0});
  EXPECT_EQ(clock_hundredths(), 1);
  h.set_time_of_day({23, 59, 59, 99});
  EXPECT_EQ(clock_hundredths(), 8640000);
  h.set_time_of_day({1, 2, 3, 4});
  EXPECT_EQ(clock_hundredths(), 360000 + 2 * 6000 + 3 * 100 + 4 + 1);
}

TEST_F(ScreenModel, PauseSleepsItsLengthAcrossMidnightAndPresentsFirst) {
  auto bg = open_screen(BACKGROUND);
  h.set_time_of_day({23, 59, 59, 50});
  show_text(1, 1, "now");
  const auto start = h.now();
  pause(150);
  EXPECT_EQ(h.now() - start, platform::Millis{1500});
  EXPECT_EQ(h.text(1, 1, 3), "now");
  EXPECT_EQ(h.time_of_day().seconds, 1);
}

TEST_F(ScreenModel, AnUnknownBindingOrDisplayItemIsAProgrammingError) {
  static constexpr Item items[] = {EntryField{1, 1, Picture{2}, "X", Colour::of(0x11)}};
  static constexpr ScreenDesc bound{{25, 80, 1, 1, 0x1F, false}, items};
  EXPECT_THROW({ auto s = open_screen(bound); }, std::logic_error);
  auto bg = open_screen(BACKGROUND);
  DisplayText nothing(BACKGROUND, "NOTHING");
  EXPECT_THROW(nothing = "x", std::logic_error);
}

}  // namespace
}  // namespace sumwise::screen
