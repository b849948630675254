// Reading a drill off the display: which drill screen is on top, its big
// numbers, the asked one, the score line and the message.  Free of gtest so
// the fuzz targets can use it too.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "drills/digit_font.h"
#include "drills/flow.h"
#include "drills/operations.h"
#include "platform/platform.h"
#include "screens/drill_screens.h"

namespace sumwise::testing {

inline std::string cells_text(const platform::Cells& cells, int row, int first, int last) {
  std::string out;
  for (int c = first; c <= last; ++c) out += static_cast<char>(cells[platform::cell_index(row, c)].ch);
  return out;
}

// The drill whose screen covers the display, told by the title in its box.
inline const drills::Operation* drill_on_display(const platform::Cells& cells) {
  struct Known {
    const screens::DrillLook& look;
    const drills::Operation& op;
  };
  const std::array<Known, 4> known{{{screens::ADDITION_LOOK, drills::ADDITION_DRILL},
                                    {screens::SUBTRACTION_LOOK, drills::SUBTRACTION_DRILL},
                                    {screens::MULTIPLY_LOOK, drills::MULTIPLY_DRILL},
                                    {screens::DIVISION_LOOK, drills::DIVISION_DRILL}}};
  for (const Known& k : known) {
    const int first = k.look.box_col + 1;
    const int last = first + static_cast<int>(k.look.title.size()) - 1;
    if (cells_text(cells, 4, first, last) == k.look.title) return &k.op;
  }
  return nullptr;
}

// A big number as drawn: -1 when all its cells are blank, none when a cell
// is no big digit or a blank follows a digit.
inline std::optional<int> read_big(const platform::Cells& cells, const drills::Place& place) {
  int value = -1;
  for (int i = 0; i < place.digits; ++i) {
    const int at = place.col + 3 * i;
    std::optional<int> found;
    for (int d = -1; d <= 9 && !found; ++d) {
      bool same = true;
      for (int r = 0; r < 3; ++r) same = same && cells_text(cells, 10 + r, at, at + 2) == digit_cell(r, d);
      if (same) found = d;
    }
    if (!found) return std::nullopt;
    if (*found < 0) {
      if (value >= 0) return std::nullopt;
      continue;
    }
    value = (value < 0 ? 0 : value * 10) + *found;
  }
  return value;
}

inline std::optional<int> read_big(const platform::Cells& cells, const drills::Operation& op, drills::Num n) {
  return read_big(cells, op.places[drills::index(n)]);
}

// The number underlined on row 13, if any.
inline std::optional<drills::Num> underlined(const platform::Cells& cells, const drills::Operation& op) {
  for (const drills::Num n : drills::ALL_NUMS) {
    if (cells[platform::cell_index(13, op.places[drills::index(n)].col)].ch == 0xCD) return n;
  }
  return std::nullopt;
}

// A count in a 3-column picture: its value, 1000 for "***" (past 999), none
// for anything a picture never shows.
inline std::optional<int> read_count(const platform::Cells& cells, int row, int col) {
  const std::string t = cells_text(cells, row, col, col + 2);
  if (t == "***") return 1000;
  int value = -1;
  for (const char c : t) {
    if (c == ' ') {
      if (value >= 0) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return value;
}

inline constexpr int SCORE_ROW = 22, SCORE_COL = 52, PROBLEMS_COL = 63;
inline std::optional<int> read_score(const platform::Cells& cells) { return read_count(cells, SCORE_ROW, SCORE_COL); }
inline std::optional<int> read_problems(const platform::Cells& cells) {
  return read_count(cells, SCORE_ROW, PROBLEMS_COL);
}

inline std::string read_message(const platform::Cells& cells) { return cells_text(cells, 18, 25, 54); }

}  // namespace sumwise::testing
