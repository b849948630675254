#include "platform/graphics/render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/graphics/font.h"

namespace sumwise::platform::graphics {

namespace {

// How one cell looks at this moment: its glyph rows, colours and the cursor
// rows it carries (none when the cursor is elsewhere or blinked off).
struct Look {
  std::uint8_t ch;
  std::uint8_t fg;
  std::uint8_t bg;
  bool text_shown;
  int cursor_top;  // 16 when no cursor
  std::uint8_t cursor_colour;
  friend constexpr bool operator==(const Look&, const Look&) = default;
};

constexpr int NO_CURSOR = GLYPH_HEIGHT;

Look look_of(const Cells& cells, const Cursor& cursor, Blink blink, int row, int col) {
  const Cell c = cells[cell_index(row, col)];
  const auto fg = static_cast<std::uint8_t>(c.attr & 0x0F);
  const auto bg = static_cast<std::uint8_t>((c.attr >> 4) & 0x07);
  Look l{c.ch, fg, bg, (c.attr & 0x80) == 0 || blink.text_on, NO_CURSOR, fg};
  if (blink.cursor_on && cursor.row == row && cursor.col == col) {
    if (cursor.shape == CursorShape::block) l.cursor_top = BLOCK_TOP;
    if (cursor.shape == CursorShape::underline) l.cursor_top = UNDERLINE_TOP;
  }
  // In one colour on itself a cell shows nothing of its glyph or its blink,
  // so all such cells look alike; a cursor there would vanish in that
  // colour, so it takes one that shows on it, as a terminal's own does.
  if (shows_nothing(c)) l = {0, l.fg, l.bg, true, l.cursor_top, cursor_colour_on(l.bg)};
  return l;
}

void draw_cell(const Look& l, int row, int col, std::uint32_t* frame, PixelFormat format) {
  const std::uint32_t fg = pack(PALETTE[l.fg], format);
  const std::uint32_t bg = pack(PALETTE[l.bg], format);
  const std::uint32_t cursor = pack(PALETTE[l.cursor_colour], format);
  const Glyph& glyph = FONT[l.ch];
  // The pixels go two at a time, each pair looked up by its two bits of the
  // glyph line (the left one the higher): a page draws its first frame
  // before its code is optimised, where a pixel at a time costs twice.
  const auto two = [](std::uint32_t left, std::uint32_t right) {
    if constexpr (std::endian::native == std::endian::big) std::swap(left, right);
    return left | std::uint64_t{right} << 32;
  };
  const std::array<std::uint64_t, 4> pairs = {two(bg, bg), two(bg, fg), two(fg, bg), two(fg, fg)};
  std::uint32_t* line =
      frame + static_cast<std::ptrdiff_t>((row - 1) * GLYPH_HEIGHT) * WIDTH + (col - 1) * GLYPH_WIDTH;
  for (int y = 0; y < GLYPH_HEIGHT; ++y, line += WIDTH) {
    // The cursor is drawn even where blinking text is hidden, as the
    // hardware does.
    if (y >= l.cursor_top) {
      std::fill_n(line, GLYPH_WIDTH, cursor);
      continue;
    }
    const unsigned bits = l.text_shown ? glyph[static_cast<std::size_t>(y)] : 0u;
    for (int x = 0; x < GLYPH_WIDTH; x += 2) {
      const std::uint64_t pair = pairs[(bits >> (GLYPH_WIDTH - 2 - x)) & 3u];
      std::memcpy(line + x, &pair, sizeof pair);
    }
  }
}

}  // namespace

namespace {

bool cursor_shows(const Cursor& cursor) {
  return cursor.shape != CursorShape::hidden && cursor.row >= 1 && cursor.row <= ROWS && cursor.col >= 1 &&
         cursor.col <= COLS;
}

}  // namespace

bool anything_blinks(const Cells& cells, const Cursor& cursor) {
  return cursor_shows(cursor) || std::any_of(cells.begin(), cells.end(), [](const Cell& c) {
           return (c.attr & 0x80) != 0 && !shows_nothing(c);
         });
}

std::optional<Millis> next_blink_change(Millis now, const Cells& cells, const Cursor& cursor) {
  if (cursor_shows(cursor)) return next_blink_tick(now);
  if (!anything_blinks(cells, cursor)) return std::nullopt;
  // Text alone changes on every second tick.
  const Millis t = next_blink_tick(now);
  return blink_at(t).text_on == blink_at(now).text_on ? t + BLINK_TICK : t;
}

void render(const Cells& cells, const Cursor& cursor, Blink blink, Pixels out, PixelFormat format) {
  for (int row = 1; row <= ROWS; ++row)
    for (int col = 1; col <= COLS; ++col)
      draw_cell(look_of(cells, cursor, blink, row, col), row, col, out.data(), format);
}

Canvas::Canvas(PixelFormat format) : format_(format) {}

Rect Canvas::update(const Cells& cells, const Cursor& cursor, Blink blink) {
  int top = ROWS + 1, bottom = 0, left = COLS + 1, right = 0;
  for (int row = 1; row <= ROWS; ++row) {
    for (int col = 1; col <= COLS; ++col) {
      const Look now = look_of(cells, cursor, blink, row, col);
      if (drawn_ && now == look_of(cells_, cursor_, blink_, row, col)) continue;
      draw_cell(now, row, col, pixels_.data(), format_);
      top = std::min(top, row), bottom = std::max(bottom, row);
      left = std::min(left, col), right = std::max(right, col);
    }
  }
  drawn_ = true;
  cells_ = cells, cursor_ = cursor, blink_ = blink;
  if (bottom == 0) return {};
  return {(left - 1) * GLYPH_WIDTH, (top - 1) * GLYPH_HEIGHT, (right - left + 1) * GLYPH_WIDTH,
          (bottom - top + 1) * GLYPH_HEIGHT};
}

}  // namespace sumwise::platform::graphics
