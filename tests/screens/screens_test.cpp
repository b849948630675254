// The title screen and the level window as they are drawn, compared cell by
// cell with pictures written out by hand (tests/support/picture.h).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/headless/headless.h"
#include "screen/screen.h"
#include "screen/vars.h"
#include "screens/level_screen.h"
#include "screens/title_screen.h"
#include "tests/support/picture.h"

namespace sumwise::screens {
namespace {

using testing::attr_of;
using testing::picture_mismatch;

constexpr std::array<std::string_view, 25> TITLE_CHARS{
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",  // 1
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",  // 2
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",  // 3
    "+-x/<=>                                                                  /<=>+-x",  // 4
    "+-x/<=>                                                                  /<=>+-x",  // 5
    "+-x/<=>                                                                  /<=>+-x",  // 6
    "+-x/<=>                                                                  /<=>+-x",  // 7
    "+-x/<=>                      S   U   M   W   I   S   E !                 /<=>+-x",  // 8
    "+-x/<=>                                                                  /<=>+-x",  // 9
    "+-x/<=>                                                                  /<=>+-x",  // 10
    "+-x/<=>                           A - Add (+)                            /<=>+-x",  // 11
    "+-x/<=>                                                                  /<=>+-x",  // 12
    "+-x/<=>                           S - Subtract (-)                       /<=>+-x",  // 13
    "+-x/<=>                                                                  /<=>+-x",  // 14
    "+-x/<=>                           M - Multiply (x)                       /<=>+-x",  // 15
    "+-x/<=>                                                                  /<=>+-x",  // 16
    "+-x/<=>                           D - Divide (/)                         /<=>+-x",  // 17
    "+-x/<=>                                                                  /<=>+-x",  // 18
    "+-x/<=>                                                                  /<=>+-x",  // 19
    "+-x/<=>                                                                  /<=>+-x",  // 20
    "+-x/<=>                                                                  /<=>+-x",  // 21
    "+-x/<=>                                                                  /<=>+-x",  // 22
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",  // 23
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",  // 24
    "+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",  // 25
};
constexpr std::array<std::string_view, 25> TITLE_ATTRS{
    "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",  // 1
    "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",  // 2
    "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",  // 3
    "MMMMMMMYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYMMMMMMM",  // 4
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 5
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 6
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 7
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWMMMMMMM",  // 8
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 9
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 10
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 11
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 12
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 13
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 14
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 15
    "MMMMMMMYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 16
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 17
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 18
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 19
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 20
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 21
    "MMMMMMMWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWMMMMMMM",  // 22
    "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",  // 23
    "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",  // 24
    "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",  // 25
};

// The level window over the title screen: rows 12 to 24, columns 26 to 59.
constexpr int WINDOW_TOP = 12, WINDOW_LEFT = 26, WINDOW_BOTTOM = 24, WINDOW_RIGHT = 59;
constexpr std::array<std::string_view, 13> WINDOW_CHARS{
    "  ╔══════════════════════════════╗",  // 12
    "  ║                              ║",  // 13
    "  ║   Choose your level:         ║",  // 14
    "  ║                              ║",  // 15
    "  ║    1 - Beginner  (0 - 5)     ║",  // 16
    "  ║    2 - Advanced  (6 - 12)    ║",  // 17
    "  ║    3 - Ultra Combination     ║",  // 18
    "  ║    4 - One Number Only       ║",  // 19
    "  ║                              ║",  // 20
    "  ║                              ║",  // 21
    "  ║                              ║",  // 22
    "<=╚══════════════════════════════╝",  // 23
    "<=>+-x/<=>+-x/<=>+-x/<=>+-x/<=>+-x",  // 24
};
constexpr std::array<std::string_view, 13> WINDOW_ATTRS{
    "WWMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",  // 12
    "ggMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",  // 13
    "ggMMMMwwwwwwwwwwwwwwwwwwMMMMMMMMMM",  // 14
    "ggMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",  // 15
    "ggMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",  // 16
    "ggMMwwMMMMMMMMMMMMMMMMMMMMMMMMwwwM",  // 17
    "ggMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",  // 18
    "ggMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",  // 19
    "ggMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",  // 20
    "ggMMMMMwwwwwwwwwwwwwwwwwMnnMMMMMMM",  // 21
    "ggMMwbbbbbbbbbbbbbbbbbbbbbbbbbbMMM",  // 22
    "ggMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",  // 23
    "ggggggggggggggggggggggggggggggggMM",  // 24
};

class Screens : public ::testing::Test {
 protected:
  platform::Headless h;
  screen::Session session{h};
  TextVar menu_text{32};
  TextVar level_menu_text{32};
  Byte one_number;

  screen::OpenScreen open_title() { return screen::open_screen(TITLE_SCREEN, {screen::bind("MENU_TEXT", menu_text)}); }
  screen::OpenScreen open_level() {
    return screen::open_screen(LEVEL_SCREEN, {screen::bind("LEVEL_MENU_TEXT", level_menu_text),
                                              screen::bind("ONE_NUMBER", one_number)});
  }
};

TEST_F(Screens, TitleScreenHasItsBorderTitleMenuAndYellowBlanks) {
  const auto title = open_title();
  EXPECT_EQ(picture_mismatch(screen::display(), 1, 1, TITLE_CHARS, TITLE_ATTRS), "");
}

TEST_F(Screens, LevelWindowLiesOverTheTitleWithItsBoxShadowAndSeeThroughCorners) {
  const auto title = open_title();
  const auto level = open_level();
  EXPECT_EQ(picture_mismatch(screen::display(), WINDOW_TOP, WINDOW_LEFT, WINDOW_CHARS, WINDOW_ATTRS), "");

  // Around the window the title screen is untouched.
  const platform::Cells& cells = screen::display();
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (row >= WINDOW_TOP && row <= WINDOW_BOTTOM && col >= WINDOW_LEFT && col <= WINDOW_RIGHT) continue;
      const auto i = static_cast<std::size_t>(row - 1);
      const auto j = static_cast<std::size_t>(col - 1);
      const platform::Cell got = cells[platform::cell_index(row, col)];
      ASSERT_EQ(got.ch, static_cast<unsigned char>(TITLE_CHARS[i][j])) << "row " << row << ", column " << col;
      ASSERT_EQ(got.attr, attr_of(TITLE_ATTRS[i][j])) << "row " << row << ", column " << col;
    }
  }
}

TEST_F(Screens, ClosingTheLevelWindowGivesBackTheTitleScreen) {
  const auto title = open_title();
  const platform::Cells before = screen::display();
  { const auto level = open_level(); }
  EXPECT_EQ(screen::display(), before);
}

}  // namespace
}  // namespace sumwise::screens
