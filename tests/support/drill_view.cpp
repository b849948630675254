#include "tests/support/drill_view.h"

#include <array>

#include "drills/digit_font.h"
#include "drills/operations.h"
#include "screens/drill_screens.h"

namespace sumwise::testing {

std::string cells_text(const platform::Cells& cells, int row, int first, int last) {
  std::string out;
  for (int c = first; c <= last; ++c) out += static_cast<char>(cells[platform::cell_index(row, c)].ch);
  return out;
}

const drills::Operation* drill_on_display(const platform::Cells& cells) {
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

std::optional<int> read_big(const platform::Cells& cells, int col, int digits) {
  int value = -1;
  for (int i = 0; i < digits; ++i) {
    const int at = col + 3 * i;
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

std::optional<int> read_big(const platform::Cells& cells, const drills::Operation& op, drills::Num n) {
  const drills::Place& p = op.places[drills::index(n)];
  return read_big(cells, p.col, p.digits);
}

std::optional<drills::Num> underlined(const platform::Cells& cells, const drills::Operation& op) {
  for (const drills::Num n : drills::ALL_NUMS) {
    if (cells[platform::cell_index(13, op.places[drills::index(n)].col)].ch == 0xCD) return n;
  }
  return std::nullopt;
}

std::optional<int> read_count(const platform::Cells& cells, int row, int col) {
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

std::optional<std::int32_t> posed_answer(const platform::Cells& cells, const drills::Operation& op) {
  const auto asked = underlined(cells, op);
  if (!asked) return std::nullopt;
  std::array<std::int32_t, 3> v{};
  for (const drills::Num n : drills::ALL_NUMS) {
    const auto big = read_big(cells, op, n);
    if (!big || (n != *asked && *big < 0)) return std::nullopt;
    v[drills::index(n)] = n == *asked ? 0 : *big;
  }
  return static_cast<std::int32_t>(op.correct(*asked, {v[0], v[1], v[2]}));
}

}  // namespace sumwise::testing
