// Reading a drill off the display: which drill screen is on top, its big
// numbers, the asked one, the score line and the message.  Free of gtest so
// the fuzz targets can use it too.
#pragma once

#include <optional>
#include <string>

#include "drills/flow.h"
#include "drills/operations.h"
#include "platform/platform.h"

namespace sumwise::testing {

// Row text as code page 437 bytes, columns first..last.
std::string cells_text(const platform::Cells& cells, int row, int first, int last);

// The drill whose screen covers the display, told by the title in its box.
const drills::Operation* drill_on_display(const platform::Cells& cells);

// A big number drawn in `digits` cells from a column of rows 10 to 12: -1
// when all its cells are blank, none when a cell is no big digit or a blank
// follows a digit.
std::optional<int> read_big(const platform::Cells& cells, int col, int digits);
std::optional<int> read_big(const platform::Cells& cells, const drills::Operation& op, drills::Num n);

// The number underlined on row 13, if any.
std::optional<drills::Num> underlined(const platform::Cells& cells, const drills::Operation& op);

// The right answer of the problem on the display, once it is all drawn
// (the numbers shown and the asked one underlined).
std::optional<std::int32_t> posed_answer(const platform::Cells& cells, const drills::Operation& op);

// A count in a 3-column picture: its value, 1000 for "***" (past 999), none
// for anything a picture never shows.
std::optional<int> read_count(const platform::Cells& cells, int row, int col);

inline constexpr int SCORE_ROW = 22, SCORE_COL = 52, PROBLEMS_COL = 63;
inline std::optional<int> read_score(const platform::Cells& cells) {
  return read_count(cells, SCORE_ROW, SCORE_COL);
}
inline std::optional<int> read_problems(const platform::Cells& cells) {
  return read_count(cells, SCORE_ROW, PROBLEMS_COL);
}

inline std::string read_message(const platform::Cells& cells) { return cells_text(cells, 18, 25, 54); }

}  // namespace sumwise::testing
