#include "platform/graphics/contrast.h"

#include <algorithm>
#include <cmath>

namespace sumwise::platform::graphics {

namespace {

double channel(std::uint8_t v) {
  const double s = v / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double luminance(Rgb c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }

int distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

double contrast_ratio(Rgb a, Rgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::uint8_t strong_contrast(std::uint8_t attr) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  const Rgb back = PALETTE[static_cast<std::size_t>(bg)];
  if (fg == bg || contrast_ratio(PALETTE[static_cast<std::size_t>(fg)], back) >= STRONG_CONTRAST) return attr;
  int best = -1;
  for (int c = 0; c < 16; ++c) {
    const Rgb colour = PALETTE[static_cast<std::size_t>(c)];
    if (contrast_ratio(colour, back) < STRONG_CONTRAST) continue;
    // Of two as near, the later: the light colours and the greys come after.
    if (best < 0 ||
        distance(colour, PALETTE[static_cast<std::size_t>(fg)]) <=
            distance(PALETTE[static_cast<std::size_t>(best)], PALETTE[static_cast<std::size_t>(fg)])) {
      best = c;
    }
  }
  // Black or white reaches 4.5:1 on every background of the palette.
  return static_cast<std::uint8_t>((attr & 0xF0) | best);
}

Cells strong_contrast(const Cells& cells) {
  Cells out = cells;
  for (Cell& c : out) c.attr = strong_contrast(c.attr);
  return out;
}

}  // namespace sumwise::platform::graphics
