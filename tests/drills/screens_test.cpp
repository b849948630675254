// The four drill screens cell by cell, the big-digit font, the drawing of a
// number, and the underline texts.
#include <gtest/gtest.h>

#include <array>

#include "drills/digit_font.h"
#include "drills/drills.h"
#include "drills/operations.h"
#include "tests/drills/fixture.h"

namespace sumwise::testing {
namespace {

using drills::Num;
using Rows = std::array<const char*, 25>;

// The expected screens.  Characters: ~ C4, # C5, [ D6, ] B7, { D3, } BD,
// ! BA, _ CD; anything else stands for itself.  Attributes: m 5E, y 1E,
// l 1D, g 75, b 11.
const Rows ADDITION_CHARS = {
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",
    "+                                                                              x",
    "+                           [~~~~~~~~~~~~~~~~~~~~~]                            x",
    "+                           !   A D D I T I O N   !                            x",
    "+                           {~~~~~~~~~~~~~~~~~~~~~}                            x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                              ~#~            __                               x",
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
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyylllllllllllllllllllllllllllllllllllyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyybbyyyyyyyyyyyybbyyyyyyyyyyyyybbyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyggggggggggggggggggggggggggggggyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyygggyyyyyyyygggyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
};
const Rows SUBTRACTION_CHARS = {
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",
    "+                                                                              x",
    "+                        [~~~~~~~~~~~~~~~~~~~~~~~~~~~]                         x",
    "+                        !   S U B T R A C T I O N   !                         x",
    "+                        {~~~~~~~~~~~~~~~~~~~~~~~~~~~}                         x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                              ~~            __                                x",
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
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyllllllllllllllllllllllllllllllllllllllllllyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyybbyyyyyyyyyyyyybbyyyyyyyyyyybbyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyggggggggggggggggggggggggggggggyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyygggyyyyyyyygggyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
};
const Rows MULTIPLY_CHARS = {
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",
    "+                                                                              x",
    "+                     [~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~]                      x",
    "+                     !   M U L T I P L I C A T I O N   !                      x",
    "+                     {~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~}                      x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                              X            __                                 x",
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
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyllllllllllllllllllllllllllllllllllllyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyybbyyyyyyyyyyyybbyyyyyyyyyyyyybbbyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyggggggggggggggggggggggggggggggyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyygggyyyyyyyygggyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
};
const Rows DIVISION_CHARS = {
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",
    "+                                                                              x",
    "+                           [~~~~~~~~~~~~~~~~~~~~~]                            x",
    "+                           !   D I V I S I O N   !                            x",
    "+                           {~~~~~~~~~~~~~~~~~~~~~}                            x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                                                                              x",
    "+                               -:-            __                              x",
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
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyllllllllllllllllllllllllllllllllllllllllllllllyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyybbbyyyyyyyyyyyybbyyyyyyyyyyyyybbyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyggggggggggggggggggggggggggggggyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyygggyyyyyyyygggyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "myyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyym",
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
};

std::uint8_t code_of(char c) {
  switch (c) {
    case '~':
      return 0xC4;
    case '#':
      return 0xC5;
    case '[':
      return 0xD6;
    case ']':
      return 0xB7;
    case '{':
      return 0xD3;
    case '}':
      return 0xBD;
    case '!':
      return 0xBA;
    case '_':
      return 0xCD;
    default:
      return static_cast<std::uint8_t>(c);
  }
}

std::uint8_t attr_of(char c) {
  switch (c) {
    case 'm':
      return 0x5E;
    case 'y':
      return 0x1E;
    case 'l':
      return 0x1D;
    case 'g':
      return 0x75;
    case 'b':
      return 0x11;
    default:
      ADD_FAILURE() << "no attribute letter " << c;
      return 0;
  }
}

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
    int wrong = 0;
    for (int row = 1; row <= 25; ++row) {
      ASSERT_EQ(std::string_view(c.chars[row - 1]).size(), 80u);
      ASSERT_EQ(std::string_view(c.attrs[row - 1]).size(), 80u);
      for (int col = 1; col <= 80; ++col) {
        const platform::Cell want{code_of(c.chars[row - 1][col - 1]), attr_of(c.attrs[row - 1][col - 1])};
        const platform::Cell got = h.at(row, col);
        if (got != want && ++wrong <= 10) {
          ADD_FAILURE() << "row " << row << " column " << col << ": " << std::hex << int{got.ch} << "/"
                        << int{got.attr} << ", want " << int{want.ch} << "/" << int{want.attr};
        }
      }
    }
    EXPECT_EQ(wrong, 0);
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

// The font's cells from their codes: rows 10, 11, 12 for blank, 0 ... 9.
const std::array<std::array<std::array<std::uint8_t, 3>, 3>, 11> FONT_CODES = {{
    {{{0x20, 0x20, 0x20}, {0x20, 0x20, 0x20}, {0x20, 0x20, 0x20}}},
    {{{0xDA, 0xC4, 0xBF}, {0xB3, 0x20, 0xB3}, {0xC0, 0xC4, 0xD9}}},
    {{{0x20, 0xBF, 0x20}, {0x20, 0xB3, 0x20}, {0x20, 0xC1, 0x20}}},
    {{{0xDA, 0xC4, 0xBF}, {0xDA, 0xC4, 0xD9}, {0xC0, 0xC4, 0xD9}}},
    {{{0xDA, 0xC4, 0xBF}, {0x20, 0xC4, 0xB4}, {0xC0, 0xC4, 0xD9}}},
    {{{0xBF, 0x20, 0xDA}, {0xC0, 0xC4, 0xC5}, {0x20, 0x20, 0xC1}}},
    {{{0xDA, 0xC4, 0x20}, {0xC0, 0xC4, 0xBF}, {0xC0, 0xC4, 0xD9}}},
    {{{0xDA, 0xC4, 0xBF}, {0xC3, 0xC4, 0xBF}, {0xC0, 0xC4, 0xD9}}},
    {{{0xDA, 0xC4, 0xBF}, {0x20, 0xDA, 0xD9}, {0x20, 0xC1, 0x20}}},
    {{{0xDA, 0xC4, 0xBF}, {0xC3, 0xC4, 0xB4}, {0xC0, 0xC4, 0xD9}}},
    {{{0xDA, 0xC4, 0xBF}, {0xC0, 0xC4, 0xB4}, {0x20, 0x20, 0xC1}}},
}};

std::string cell_text(int cell, int row) {
  const auto& codes = FONT_CODES[static_cast<std::size_t>(cell)][static_cast<std::size_t>(row)];
  return {static_cast<char>(codes[0]), static_cast<char>(codes[1]), static_cast<char>(codes[2])};
}

TEST(DigitFont, ElevenCellsOfThreeRows) {
  for (int row = 0; row < 3; ++row) {
    std::string line;
    for (int cell = 0; cell < 11; ++cell) line += cell_text(cell, row);
    EXPECT_EQ(DIGIT_FONT[static_cast<std::size_t>(row)], line) << "row " << 10 + row;
  }
}

TEST(BigNumbers, RightAlignedWithLeadingCellsBlank) {
  struct Case {
    std::int32_t value;
    int digits;
    std::vector<int> cells;  // font cells: 0 blank, d + 1 for digit d
  };
  const std::vector<Case> cases = {
      {7, 3, {0, 0, 8}}, {56, 3, {0, 6, 7}}, {144, 3, {2, 5, 5}}, {0, 2, {0, 1}}, {99, 2, {10, 10}},
      {12, 2, {2, 3}},
      // Only reachable by walking from an asked entry into another one: no
      // sign is drawn, and a number wider than its cells keeps its last
      // digits so it never runs over the signs beside it.
      {-7, 2, {0, 8}}, {241, 2, {5, 2}},
  };
  for (const Case& c : cases) {
    const auto rows = drills::big_number(c.value, c.digits);
    for (int row = 0; row < 3; ++row) {
      std::string want;
      for (const int cell : c.cells) want += cell_text(cell, row);
      EXPECT_EQ(rows[static_cast<std::size_t>(row)], want) << c.value << " row " << 10 + row;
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
      EXPECT_EQ(row_text(screen::display(), 13, c.col, c.col + c.length), want + "y") << "ABC"[drills::index(n)];
      // The underline row keeps the screen's light magenta.
      for (int col = first; col < first + width; ++col) EXPECT_EQ(screen::display()[platform::cell_index(13, col)].attr, 0x1D);
    }
    // The end of the drill blanks exactly off_length cells from the first column.
    screen::show_text(13, c.col + c.off_length - 1, "xy");
    p.remove_underline();
    EXPECT_EQ(row_text(screen::display(), 13, c.col, c.col + c.off_length),
              std::string(static_cast<std::size_t>(c.off_length), ' ') + "y");
  }
}

}  // namespace
}  // namespace sumwise::testing
