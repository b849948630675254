// The title screen: the program's name in a patterned frame and the menu of
// the four operations.  It stays under every other screen for the whole run.
#pragma once

#include <string_view>

#include "screen/desc.h"
#include "screens/build.h"

namespace sumwise::screens {

// The name in the title's middle, by which the title screen is known.
inline constexpr std::string_view TITLE_TEXT = "S   U   M   W   I   S   E !";

namespace title_detail {

inline constexpr std::string_view BORDER_PATTERN = "+-x/<=>";
inline constexpr auto FULL_ROW = repeated<80>(BORDER_PATTERN);
// Columns 74 to 80 continue the pattern of the whole row.
inline constexpr auto RIGHT_SIDE = repeated<7>(BORDER_PATTERN, 73);

using namespace sumwise::screen;

inline constexpr Colour BORDER = Colour::of(0x5E);  // yellow on magenta
inline constexpr Colour YELLOW = Colour::of(0x1E);  // yellow on blue

inline constexpr Item ITEMS[] = {
    // Blanks in yellow on blue: the same blue as the base colour.
    Area{4, 8, 1, 66, Fill::blank, YELLOW},
    Area{16, 8, 1, 8, Fill::blank, YELLOW},
    Area{11, 52, 1, 1, Fill::blank, YELLOW},
    Area{13, 52, 1, 1, Fill::blank, YELLOW},
    Area{15, 52, 1, 1, Fill::blank, YELLOW},
    Area{17, 52, 1, 2, Fill::blank, YELLOW},

    Text{1, 1, view(FULL_ROW), BORDER, 3},
    Text{4, 1, BORDER_PATTERN, BORDER, 19},
    Text{4, 74, view(RIGHT_SIDE), BORDER, 19},
    Text{23, 1, view(FULL_ROW), BORDER, 3},
    Text{8, 30, TITLE_TEXT, YELLOW},

    EntryField{5, 76},
    EntryField{5, 76},
    MenuField{5, 76, "MENU_TEXT", {.wrap_and_choose_at_bottom = true}},
    MenuItem{11, 34, " A - Add (+)      ", YELLOW, BORDER},
    MenuItem{13, 34, " S - Subtract (-) ", YELLOW, BORDER},
    MenuItem{15, 34, " M - Multiply (x) ", YELLOW, BORDER},
    MenuItem{17, 34, " D - Divide (/)   ", YELLOW, BORDER},
};

}  // namespace title_detail

// Full screen, white on blue, nothing kept from beneath.
inline constexpr screen::ScreenDesc TITLE_SCREEN{
    {.height = 25, .width = 80, .row = 1, .col = 1, .base = 0x1F, .keeps_beneath = false},
    title_detail::ITEMS,
};

}  // namespace sumwise::screens
