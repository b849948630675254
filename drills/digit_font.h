// The big-digit font of the drills: eleven cells of 3 by 3 box-drawing
// characters (code page 437), one 33-character line per row: the blank cell
// first, then the digits 0 to 9.
#pragma once

#include <array>
#include <string_view>

namespace sumwise {

inline constexpr std::array<std::string_view, 3> DIGIT_FONT = {
    // blank   0              1          2              3              4
    "   " "\xDA\xC4\xBF" " \xBF " "\xDA\xC4\xBF" "\xDA\xC4\xBF" "\xBF \xDA"
    // 5         6              7              8              9
    "\xDA\xC4 " "\xDA\xC4\xBF" "\xDA\xC4\xBF" "\xDA\xC4\xBF" "\xDA\xC4\xBF",

    "   " "\xB3 \xB3" " \xB3 " "\xDA\xC4\xD9" " \xC4\xB4" "\xC0\xC4\xC5"
    "\xC0\xC4\xBF" "\xC3\xC4\xBF" " \xDA\xD9" "\xC3\xC4\xB4" "\xC0\xC4\xB4",

    "   " "\xC0\xC4\xD9" " \xC1 " "\xC0\xC4\xD9" "\xC0\xC4\xD9" "  \xC1"
    "\xC0\xC4\xD9" "\xC0\xC4\xD9" " \xC1 " "\xC0\xC4\xD9" "  \xC1",
};

static_assert(DIGIT_FONT[0].size() == 33 && DIGIT_FONT[1].size() == 33 && DIGIT_FONT[2].size() == 33);

// The cell of one font row for a digit 0 to 9; -1 gives the blank cell.
constexpr std::string_view digit_cell(int row, int digit) {
  return DIGIT_FONT[static_cast<std::size_t>(row)].substr(static_cast<std::size_t>(3 * (digit + 1)), 3);
}

}  // namespace sumwise
