#include "tests/support/cell_reader.h"

#include <array>
#include <map>

#include "platform/graphics/font.h"
#include "platform/graphics/render.h"

namespace sumwise::testing {

namespace {

using platform::graphics::FONT;
using platform::graphics::Glyph;

const std::map<Glyph, std::uint8_t>& glyph_codes() {
  static const auto codes = [] {
    std::map<Glyph, std::uint8_t> m;
    for (int c = 255; c >= 0; --c) m[FONT[static_cast<std::size_t>(c)]] = static_cast<std::uint8_t>(c);
    return m;
  }();
  return codes;
}

std::optional<int> colour_of(std::uint32_t px) {
  for (int i = 0; i < 16; ++i) {
    if ((px | 0xFF000000u) == platform::graphics::pack(platform::graphics::PALETTE[static_cast<std::size_t>(i)],
                                                        platform::graphics::PixelFormat::argb))
      return i;
  }
  return std::nullopt;
}

// Two colours at most and the mask of the first one.
struct Shape {
  int first = -1;
  int second = -1;
  Glyph mask{};  // bits where the first colour is
};

std::optional<platform::Cell> read_shape(const Shape& s) {
  auto cell = [](std::uint8_t ch, int fg, int bg) -> std::optional<platform::Cell> {
    // The background holds 8 colours only: a bright one cannot be it.
    if (bg > 7) return std::nullopt;
    return platform::Cell{ch, static_cast<std::uint8_t>(bg << 4 | fg)};
  };
  // One colour: a blank in it, or a full block where it is too bright for
  // a background.
  if (s.second < 0) return s.first > 7 ? cell(0xDB, s.first, 0) : cell(' ', s.first, s.first);
  Glyph inverse{};
  for (std::size_t r = 0; r < s.mask.size(); ++r) inverse[r] = static_cast<std::uint8_t>(~s.mask[r]);
  const auto& codes = glyph_codes();
  const auto a = codes.find(s.mask), b = codes.find(inverse);
  // Prefer the reading whose background can be a background, then the
  // lower code.
  std::optional<platform::Cell> as_first, as_second;
  if (a != codes.end()) as_first = cell(a->second, s.first, s.second);
  if (b != codes.end()) as_second = cell(b->second, s.second, s.first);
  if (as_first && as_second) return as_first->ch <= as_second->ch ? as_first : as_second;
  return as_first ? as_first : as_second;
}

}  // namespace

std::optional<platform::Cell> read_cell(const Picture& p, int row, int col) {
  Shape s;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The middle of each scaled pixel.
      const int px = p.x + ((col - 1) * 8 + x) * p.scale + p.scale / 2;
      const int py = p.y + ((row - 1) * 16 + y) * p.scale + p.scale / 2;
      if (px < 0 || py < 0 || px >= p.width || py >= p.height) return std::nullopt;
      const auto c = colour_of(p.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(p.width) +
                                        static_cast<std::size_t>(px)]);
      if (!c) return std::nullopt;
      if (s.first < 0) s.first = *c;
      if (*c == s.first) {
        s.mask[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80u >> x);
      } else if (s.second < 0 || s.second == *c) {
        s.second = *c;
      } else {
        return std::nullopt;
      }
    }
  }
  return read_shape(s);
}

platform::Cells read_cells(const Picture& p) {
  platform::Cells cells{};
  for (int row = 1; row <= platform::ROWS; ++row)
    for (int col = 1; col <= platform::COLS; ++col)
      cells[platform::cell_index(row, col)] = read_cell(p, row, col).value_or(platform::Cell{0, 0});
  return cells;
}

platform::Cell as_seen(platform::Cell c) {
  std::array<std::uint32_t, 8 * 16> px{};
  const auto fg = platform::graphics::pack(platform::graphics::PALETTE[c.attr & 0x0F], platform::graphics::PixelFormat::argb);
  const auto bg = platform::graphics::pack(platform::graphics::PALETTE[(c.attr >> 4) & 7], platform::graphics::PixelFormat::argb);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      px[static_cast<std::size_t>(y * 8 + x)] = (FONT[c.ch][static_cast<std::size_t>(y)] & (0x80u >> x)) ? fg : bg;
  return read_cell({px.data(), 8, 16}, 1, 1).value_or(platform::Cell{0, 0});
}

}  // namespace sumwise::testing
