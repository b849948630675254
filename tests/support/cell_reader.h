// Reading the cells back off a picture of the display: each 8 x 16 block is
// matched against the font, so a test can check what a graphical backend
// showed as characters and colours.  A cell of one colour reads as a blank
// in that colour (a full block when the colour is too bright for a
// background); of two glyphs that look alike with their colours swapped
// (the half blocks) the lower code is read.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace sumwise::testing {

// A picture in 0xAARRGGBB pixels; (x, y) is where the display's top left
// pixel is and `scale` how many picture pixels wide each display pixel is.
struct Picture {
  const std::uint32_t* pixels;
  int width;
  int height;
  int x = 0;
  int y = 0;
  int scale = 1;
};

// The cell at row, col (from 1); empty when it has a colour outside the
// palette, more than two colours, or a shape that is no glyph.
std::optional<platform::Cell> read_cell(const Picture& p, int row, int col);

// Every cell; cells that cannot be read come back as code 0 in attribute 0.
platform::Cells read_cells(const Picture& p);

// How a cell looks, in the form read_cell() gives: what a display that
// shows `c` correctly reads back as (blink taken as visible).
platform::Cell as_seen(platform::Cell c);

}  // namespace sumwise::testing
