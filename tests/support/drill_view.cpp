#include "tests/support/drill_view.h"

#include "shell/words.h"

namespace sumwise::testing {

std::string cells_text(const platform::Cells& cells, int row, int first, int last) {
  std::string out;
  for (int c = first; c <= last; ++c) out += static_cast<char>(cells[platform::cell_index(row, c)].ch);
  return out;
}

const drills::Operation* drill_on_display(const platform::Cells& cells) {
  return words::drill_on_display(cells);
}

std::optional<int> read_big(const platform::Cells& cells, int col, int digits) {
  return words::read_big(cells, col, digits);
}

std::optional<int> read_big(const platform::Cells& cells, const drills::Operation& op, drills::Num n) {
  const drills::Place& p = op.places[drills::index(n)];
  return read_big(cells, p.col, p.digits);
}

std::optional<drills::Num> underlined(const platform::Cells& cells, const drills::Operation& op) {
  return words::underlined(cells, op);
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
