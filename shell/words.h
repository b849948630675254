// The display in words as this program's screens say it: short texts read
// off the 80 x 25 cells that are actually drawn, so what is said can never
// disagree with the picture.  Pure functions; the graphical editions give
// describe() to their backends, which carry the texts to the screen reader.
#pragma once

#include <optional>

#include "drills/flow.h"
#include "platform/graphics/words.h"
#include "platform/platform.h"

namespace sumwise::words {

// What the display says as a whole: the title menu's highlighted item, the
// level window, or the drill screen on top.
platform::graphics::Words describe(const platform::Cells& cells);

// Reading the drill screens back.  The drill whose screen covers the
// display, told by the title in its box.
const drills::Operation* drill_on_display(const platform::Cells& cells);
// A big number drawn in `digits` cells from a column of rows 10 to 12: -1
// when all its cells are blank, none when a cell is no big digit or a blank
// follows a digit.
std::optional<int> read_big(const platform::Cells& cells, int col, int digits);
// The number underlined on row 13, if any.
std::optional<drills::Num> underlined(const platform::Cells& cells, const drills::Operation& op);

}  // namespace sumwise::words
