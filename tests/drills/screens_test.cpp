// The four drill screens cell by cell, the big-digit font, the drawing of a
// number, and the underline texts.
#include <gtest/gtest.h>

#include <array>

#include "drills/digit_font.h"
#include "drills/drills.h"
#include "drills/operations.h"
#include "tests/drills/fixture.h"
#include "tests/support/picture.h"

namespace sumwise::testing {
namespace {

using drills::Num;
using Rows = std::array<std::string_view, 25>;

// The expected screens, in the pictures of tests/support/picture.h.
const Rows ADDITION_CHARS = {
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",
    "+                                                                              x",
    "+                           ╓─────────────────────╖                            x",
    "+                           ║   A D D I T I O N   ║                            x",
    "+                           ╙─────────────────────╜                            x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                              ─┼─            ══                               x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                           SCORE:     out of                  x",
    "+                                                                              x",
    "+                                                                              x",
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",
};
const Rows ADDITION_ATTRS = {
    "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYlllllllllllllllllllllllllllllllllllYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYBBYYYYYYYYYYYYBBYYYYYYYYYYYYYBBYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYGGGYYYYYYYYGGGYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
};
const Rows SUBTRACTION_CHARS = {
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",
    "+                                                                              x",
    "+                        ╓───────────────────────────╖                         x",
    "+                        ║   S U B T R A C T I O N   ║                         x",
    "+                        ╙───────────────────────────╜                         x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                              ──            ══                                x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                           SCORE:     out of                  x",
    "+                                                                              x",
    "+                                                                              x",
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",
};
const Rows SUBTRACTION_ATTRS = {
    "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYllllllllllllllllllllllllllllllllllllllllllYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYBBYYYYYYYYYYYYYBBYYYYYYYYYYYBBYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYGGGYYYYYYYYGGGYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
};
const Rows MULTIPLY_CHARS = {
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",
    "+                                                                              x",
    "+                     ╓─────────────────────────────────╖                      x",
    "+                     ║   M U L T I P L I C A T I O N   ║                      x",
    "+                     ╙─────────────────────────────────╜                      x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                              X            ══                                 x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                           SCORE:     out of                  x",
    "+                                                                              x",
    "+                                                                              x",
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",
};
const Rows MULTIPLY_ATTRS = {
    "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYllllllllllllllllllllllllllllllllllllYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYBBYYYYYYYYYYYYBBYYYYYYYYYYYYYBBBYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYGGGYYYYYYYYGGGYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
};
const Rows DIVISION_CHARS = {
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",
    "+                                                                              x",
    "+                           ╓─────────────────────╖                            x",
    "+                           ║   D I V I S I O N   ║                            x",
    "+                           ╙─────────────────────╜                            x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                               -:-            ══                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                           SCORE:     out of                  x",
    "+                                                                              x",
    "+                                                                              x",
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",
};
const Rows DIVISION_ATTRS = {
    "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYllllllllllllllllllllllllllllllllllllllllllllllYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYBBBYYYYYYYYYYYYBBYYYYYYYYYYYYYBBYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYGGGYYYYYYYYGGGYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYM",
    "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
};

TEST(DrillScreens, CellByCell) {
  struct Case {
    const char* name;
    const drills::Operation& op;
    const Rows& chars;
    const Rows& attrs;
  };
  for (const Case& c : {Case{"addition", drills::ADDITION_DRILL, ADDITION_CHARS, ADDITION_ATTRS},
                        Case{"subtraction", drills::SUBTRACTION_DRILL, SUBTRACTION_CHARS, SUBTRACTION_ATTRS},
                        Case{"multiplication", drills::MULTIPLY_DRILL, MULTIPLY_CHARS, MULTIPLY_ATTRS},
                        Case{"division", drills::DIVISION_DRILL, DIVISION_CHARS, DIVISION_ATTRS}}) {
    SCOPED_TRACE(c.name);
    platform::Headless h;
    screen::Session session{h};
    drills::Problem p(c.op);
    const screen::OpenScreen open = p.open();
    screen::present();
    EXPECT_EQ(picture_mismatch(h.cells(), 1, 1, c.chars, c.attrs), "");
  }
}

TEST(DrillScreens, DrillShowsZeroScoresOnItsScreen) {
  DrillRun r(drills::ADDITION_DRILL, 1);
  r.check([](DrillRun& d) {
    EXPECT_EQ(d.score(), "  0");
    EXPECT_EQ(d.problems(), "  0");
    EXPECT_EQ(d.h.at(22, 54).attr, 0x75);
    EXPECT_EQ(d.message(), std::string(30, ' '));
  });
  r.run(ADDITION);
}

// Numbers drawn in big digits, written out by hand from the font's table;
// together they hold every digit, and blank leading cells.
TEST(BigNumbers, RightAlignedWithLeadingCellsBlank) {
  struct Case {
    std::int32_t value;
    int digits;
    std::array<std::string_view, 3> rows;  // rows 10, 11 and 12
  };
  const std::vector<Case> cases = {
      {0, 2, {"   ┌─┐", "   │ │", "   └─┘"}},
      {7, 3, {"      ┌─┐", "       ┌┘", "       ┴ "}},
      {56, 3, {"   ┌─ ┌─┐", "   └─┐├─┐", "   └─┘└─┘"}},
      {144, 3, {" ┐ ┐ ┌┐ ┌", " │ └─┼└─┼", " ┴   ┴  ┴"}},
      {23, 2, {"┌─┐┌─┐", "┌─┘ ─┤", "└─┘└─┘"}},
      {89, 2, {"┌─┐┌─┐", "├─┤└─┤", "└─┘  ┴"}},
      // Only reachable by walking from an asked entry into another one: no
      // sign is drawn, and a number wider than its cells keeps its last
      // digits so it never runs over the signs beside it.
      {-7, 2, {"   ┌─┐", "    ┌┘", "    ┴ "}},
      {241, 2, {"┐ ┌ ┐ ", "└─┼ │ ", "  ┴ ┴ "}},
  };
  for (const Case& c : cases) {
    const auto rows = drills::big_number(c.value, c.digits);
    for (std::size_t row = 0; row < 3; ++row) {
      EXPECT_EQ(rows[row], cp437(c.rows[row])) << c.value << " row " << 10 + row;
    }
  }
}

// What the reader of big numbers relies on: no two cells of the font alike.
TEST(DigitFont, EveryCellDiffers) {
  for (int d = -1; d <= 9; ++d) {
    for (int e = d + 1; e <= 9; ++e) {
      bool same = true;
      for (int row = 0; row < 3; ++row) same = same && digit_cell(row, d) == digit_cell(row, e);
      EXPECT_FALSE(same) << "cells " << d << " and " << e;
    }
  }
}

TEST(Underlines, TextsForEachAskedNumberAndTheEnd) {
  struct Case {
    const char* name;
    const drills::Operation& op;
    int col, length;
    std::array<std::pair<int, int>, 3> under;  // first column and width under A, B, C
    int off_length;
  };
  const std::vector<Case> cases = {
      {"addition", drills::ADDITION_DRILL, 23, 35, {{{23, 6}, {38, 6}, {52, 6}}}, 35},
      {"subtraction", drills::SUBTRACTION_DRILL, 23, 34, {{{23, 6}, {37, 6}, {51, 6}}}, 35},
      {"multiplication", drills::MULTIPLY_DRILL, 23, 35, {{{23, 6}, {36, 6}, {49, 9}}}, 35},
      {"division", drills::DIVISION_DRILL, 21, 38, {{{21, 9}, {39, 6}, {53, 6}}}, 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Headless h;
    screen::Session session{h};
    drills::Problem p(c.op);
    const screen::OpenScreen open = p.open();
    for (const Num n : drills::ALL_NUMS) {
      const auto [first, width] = c.under[drills::index(n)];
      std::string want(static_cast<std::size_t>(c.length), ' ');
      want.replace(static_cast<std::size_t>(first - c.col), static_cast<std::size_t>(width),
                   static_cast<std::size_t>(width), '\xCD');
      screen::show_text(13, c.col + c.length, "y");
      p.underline(n);
      EXPECT_EQ(cells_text(screen::display(), 13, c.col, c.col + c.length), want + "y") << "ABC"[drills::index(n)];
      // The underline row keeps the screen's light magenta.
      for (int col = first; col < first + width; ++col) EXPECT_EQ(screen::display()[platform::cell_index(13, col)].attr, 0x1D);
    }
    // The end of the drill blanks exactly off_length cells from the first column.
    screen::show_text(13, c.col + c.off_length - 1, "xy");
    p.remove_underline();
    EXPECT_EQ(cells_text(screen::display(), 13, c.col, c.col + c.off_length),
              std::string(static_cast<std::size_t>(c.off_length), ' ') + "y");
  }
}

}  // namespace
}  // namespace sumwise::testing
