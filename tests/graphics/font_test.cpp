// The generated font: a glyph of its own for every code, and box-drawing
// characters whose lines meet their neighbours'.
#include "platform/graphics/font.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace sumwise::platform::graphics {
namespace {

bool blank(const Glyph& g) {
  for (const auto row : g)
    if (row) return false;
  return true;
}

TEST(Font, EveryCodeButTheBlanksHasAGlyphOfItsOwn) {
  // 00, 20 and FF are blanks on a PC; everything else must be drawn, and
  // drawn differently from every other code (a stand-in borrowed from a
  // look-alike, such as a single-line corner for a double one, shows here).
  std::map<Glyph, std::vector<int>> by_glyph;
  for (int c = 0; c < 256; ++c) {
    const Glyph& g = FONT[static_cast<std::size_t>(c)];
    if (c == 0x00 || c == 0x20 || c == 0xFF) {
      EXPECT_TRUE(blank(g)) << std::hex << c;
      continue;
    }
    EXPECT_FALSE(blank(g)) << "no glyph for code " << std::hex << c;
    by_glyph[g].push_back(c);
  }
  for (const auto& [glyph, codes] : by_glyph) {
    EXPECT_EQ(codes.size(), 1u) << "codes " << std::hex << codes.front() << " and " << codes.back()
                                << " share a glyph";
  }
}

// Which lines leave each box character on each side: 0 none, 1 single, 2 double.
struct Box {
  int code;
  int up, down, left, right;
};
constexpr Box BOXES[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0}, {0xB7, 0, 2, 1, 0},
    {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0}, {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0},
    {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0}, {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1},
    {0xC2, 0, 1, 1, 1}, {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2}, {0xCB, 0, 2, 2, 2},
    {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2}, {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1},
    {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1}, {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2},
    {0xD6, 0, 2, 0, 1}, {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

// The pixels on one edge of a glyph, as a bit pattern: the rows of the left
// or right column, the columns of the top or bottom row.
unsigned edge_left(const Glyph& g) {
  unsigned e = 0;
  for (std::size_t r = 0; r < g.size(); ++r) e |= ((g[r] >> 7) & 1u) << r;
  return e;
}
unsigned edge_right(const Glyph& g) {
  unsigned e = 0;
  for (std::size_t r = 0; r < g.size(); ++r) e |= (g[r] & 1u) << r;
  return e;
}
unsigned edge_top(const Glyph& g) { return g.front(); }
unsigned edge_bottom(const Glyph& g) { return g.back(); }

int runs(unsigned bits) {
  int n = 0;
  for (unsigned prev = 0; bits || prev; bits >>= 1) {
    const unsigned b = bits & 1u;
    if (b && !prev) ++n;
    prev = b;
  }
  return n;
}

TEST(Font, BoxDrawingLinesMeetTheirNeighboursOnEverySide) {
  // For each kind of line, the edge pattern that all boxes must share: the
  // right edge of one cell meets the left edge of the next, the bottom of
  // one the top of the one below.
  std::map<int, unsigned> horizontal, vertical;  // kind -> pattern
  auto check = [](std::map<int, unsigned>& patterns, int kind, unsigned edge, int code, const char* side) {
    if (kind == 0) {
      EXPECT_EQ(edge, 0u) << std::hex << code << " has a line on its " << side << " edge";
      return;
    }
    EXPECT_EQ(runs(edge), kind) << std::hex << code << ": " << side << " edge should have " << kind << " line(s)";
    const auto [it, fresh] = patterns.try_emplace(kind, edge);
    EXPECT_EQ(edge, it->second) << std::hex << code << ": " << side << " edge does not meet the others";
  };
  for (const Box& b : BOXES) {
    const Glyph& g = FONT[static_cast<std::size_t>(b.code)];
    check(horizontal, b.left, edge_left(g), b.code, "left");
    check(horizontal, b.right, edge_right(g), b.code, "right");
    check(vertical, b.up, edge_top(g), b.code, "top");
    check(vertical, b.down, edge_bottom(g), b.code, "bottom");
  }
}

TEST(Font, TheCodesNoFontHasAreFilledWithSolidPointers) {
  // 10 and 11 come from look-alikes; a font that lists the arrows under
  // them as well would give line arrows (about 15 pixels) instead.
  auto pixels = [](const Glyph& g) {
    int n = 0;
    for (const auto row : g) n += __builtin_popcount(row);
    return n;
  };
  EXPECT_GE(pixels(FONT[0x10]), 30);
  EXPECT_GE(pixels(FONT[0x11]), 30);
  // Right-pointing: the flat side is on the left.
  EXPECT_GT(__builtin_popcount(edge_left(FONT[0x10])), __builtin_popcount(edge_right(FONT[0x10])));
}

}  // namespace
}  // namespace sumwise::platform::graphics
