// The level window: a double-line box over the title screen, throwing a
// shadow down and to the left, with the level menu, the level-4 number field
// and the prompt and warning lines.
#pragma once

#include <string_view>

#include "screen/desc.h"
#include "screens/build.h"

namespace sumwise::screens {

// The window's heading, by which it is known.
inline constexpr std::string_view LEVEL_HEADING = "Choose your level:";

namespace level_detail {

using namespace sumwise::screen;

// The frame covers display rows 12 to 24 and columns 26 to 59; item
// positions below are display positions less (11, 25).
inline constexpr int ROW = 12;
inline constexpr int COL = 26;
constexpr int r(int display_row) { return display_row - ROW + 1; }
constexpr int c(int display_col) { return display_col - COL + 1; }

// Double lines: C9 CD BB, BA, C8 CD BC; 30 cells between the corners.
inline constexpr auto TOP = edged<30>('\xC9', '\xCD', '\xBB');
inline constexpr auto SIDES = edged<30>('\xBA', '\0', '\xBA');
inline constexpr auto BOTTOM = edged<30>('\xC8', '\xCD', '\xBC');

inline constexpr Colour WHITE = Colour::of(0x5F);   // white on magenta
inline constexpr Colour SHADOW = Colour::of(0x08);  // dark grey on black
inline constexpr Colour ITEM = Colour::of(0x5E);    // yellow on magenta
inline constexpr Colour CHOSEN = Colour::of(0x1E);  // yellow on blue

inline constexpr Item ITEMS[] = {
    Area{r(24), c(58), 1, 2, Fill::see_through},
    Area{r(12), c(26), 1, 2, Fill::see_through},
    Area{r(13), c(26), 12, 2, Fill::shadow, SHADOW},
    Area{r(24), c(27), 1, 31, Fill::shadow, SHADOW},

    Text{r(12), c(28), view(TOP)},
    // The sides: code 0 leaves the cells between them as the clear made them.
    Text{r(13), c(28), view(SIDES), Colour::base(), 10},
    Text{r(23), c(28), view(BOTTOM)},
    Text{r(14), c(32), LEVEL_HEADING, WHITE},
    Text{r(17), c(30), "  ", WHITE},
    Text{r(17), c(56), "   ", WHITE},
    Text{r(22), c(30), " ", WHITE},

    EntryField{r(15), c(32)},
    EntryField{r(15), c(38)},
    MenuField{r(16), c(32), "LEVEL_MENU_TEXT", {.wrap_and_choose_at_bottom = true}},
    MenuItem{r(16), c(32), " 1 - Beginner  (0 - 5)  ", ITEM, CHOSEN},
    MenuItem{r(17), c(32), " 2 - Advanced  (6 - 12) ", ITEM, CHOSEN},
    MenuItem{r(18), c(32), " 3 - Ultra Combination  ", ITEM, CHOSEN},
    MenuItem{r(19), c(32), " 4 - One Number Only    ", ITEM, CHOSEN},
    // Magenta on magenta: the number shows only while it is typed.
    EntryField{r(21), c(51), Picture{.width = 2, .blank_when_zero = true}, "ONE_NUMBER", Colour::of(0x55), WHITE,
               EntryOptions{.calculator = true, .num_lock = true}},
    EntryField{r(22), c(58)},

    DisplayTextItem{"PROMPT", r(21), c(33), 17, WHITE},
    DisplayTextItem{"WARNING", r(22), c(31), 26, Colour::of(0x51)},
};

}  // namespace level_detail

// 13 rows by 34 columns at row 12, column 26, yellow on magenta; it keeps
// what lies beneath for its shadow and its see-through corners.
inline constexpr screen::ScreenDesc LEVEL_SCREEN{
    {.height = 13, .width = 34, .row = level_detail::ROW, .col = level_detail::COL, .base = 0x5E,
     .keeps_beneath = true},
    level_detail::ITEMS,
};

}  // namespace sumwise::screens
