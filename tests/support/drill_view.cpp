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

}  // namespace sumwise::testing
