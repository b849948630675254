// The PC text display drawn as pixels: 80 x 25 cells of 8 x 16, the 16
// colours of the text palette, the blink bit and the cursor.  A pure function
// of the cells, the cursor and the blink phase, shared by every graphical
// backend; a backend only puts the pixels on its screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/platform.h"

namespace sumwise::platform::graphics {

inline constexpr int WIDTH = COLS * 8;    // 640
inline constexpr int HEIGHT = ROWS * 16;  // 400

struct Rgb {
  std::uint8_t r, g, b;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// The text-mode palette, colour 6 brown rather than dark yellow.
inline constexpr std::array<Rgb, 16> PALETTE = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// How a 32-bit pixel holds its colour: `argb` is 0xAARRGGBB as a number (a
// window's usual texture format); `rgba_bytes` is R, G, B, A in memory order
// on a little-endian machine (a browser canvas).
enum class PixelFormat : std::uint8_t { argb, rgba_bytes };

constexpr std::uint32_t pack(Rgb c, PixelFormat f) {
  return f == PixelFormat::argb ? 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b
                                : 0xFF000000u | std::uint32_t{c.b} << 16 | std::uint32_t{c.g} << 8 | c.r;
}

// What blinks is visible or not at this moment.  The cursor blinks twice as
// fast as blinking text, as on a PC.
struct Blink {
  bool text_on = true;
  bool cursor_on = true;
  friend constexpr bool operator==(const Blink&, const Blink&) = default;
};

// The cursor changes every tick, blinking text every second tick.
inline constexpr Millis BLINK_TICK{250};
constexpr Blink blink_at(Millis since_start) {
  const auto tick = since_start.count() / BLINK_TICK.count();
  return {(tick / 2) % 2 == 0, tick % 2 == 0};
}
// The next moment after `now` at which blink_at() changes.
constexpr Millis next_blink_tick(Millis now) {
  return Millis{(now.count() / BLINK_TICK.count() + 1) * BLINK_TICK.count()};
}

// The cell rows (of 16, from the top) that each cursor shape covers: the
// block is seven of the cell's eight double lines, the underline the last.
inline constexpr int BLOCK_TOP = 2;
inline constexpr int UNDERLINE_TOP = 14;

// The colour of a cursor on a cell in one colour on itself, where the
// cell's own foreground would hide it: light grey, or white on light grey.
constexpr std::uint8_t cursor_colour_on(std::uint8_t background) { return background == 7 ? 15 : 7; }

// Whether anything on this display blinks: a cursor, or a cell with bit 7.
// A blinking cell in one colour on itself (foreground = background) shows
// no blink, so it does not count; a cursor always does.  A backend with nothing blinking need not wake for
// blink ticks.
bool anything_blinks(const Cells& cells, const Cursor& cursor);

// The next moment after `now` at which this display looks different
// through blinking alone; empty when nothing on it blinks.
std::optional<Millis> next_blink_change(Millis now, const Cells& cells, const Cursor& cursor);

using Pixels = std::span<std::uint32_t, static_cast<std::size_t>(WIDTH) * HEIGHT>;

// The area of the frame that changed, in pixels; empty when nothing did.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  [[nodiscard]] bool empty() const { return w == 0 || h == 0; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Draws the whole display into `out`, row-major, WIDTH pixels a row.
void render(const Cells& cells, const Cursor& cursor, Blink blink, Pixels out,
            PixelFormat format = PixelFormat::argb);

// A frame that keeps what it shows and redraws only the cells that changed,
// so a backend can hand its device just that area.
class Canvas {
 public:
  explicit Canvas(PixelFormat format = PixelFormat::argb);

  // Brings the frame up to date; returns the area that changed.
  Rect update(const Cells& cells, const Cursor& cursor, Blink blink);

  [[nodiscard]] const std::uint32_t* pixels() const { return pixels_.data(); }
  [[nodiscard]] static constexpr int pitch() { return WIDTH * 4; }

 private:
  PixelFormat format_;
  bool drawn_ = false;
  Cells cells_{};
  Cursor cursor_{};
  Blink blink_{};
  // Not cleared: the first update draws every cell, and clearing a
  // megabyte held up a page's first frame.
  std::array<std::uint32_t, static_cast<std::size_t>(WIDTH) * HEIGHT> pixels_;
};

}  // namespace sumwise::platform::graphics
