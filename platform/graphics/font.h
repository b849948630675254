// The 8 x 16 glyphs of the 256 code page 437 characters, in code order.  Each
// glyph is 16 rows from the top; bit 7 of a row is its leftmost pixel.
#pragma once

#include <array>
#include <cstdint>

namespace sumwise::platform::graphics {

inline constexpr int GLYPH_WIDTH = 8;
inline constexpr int GLYPH_HEIGHT = 16;

using Glyph = std::array<std::uint8_t, GLYPH_HEIGHT>;
using Font = std::array<Glyph, 256>;

// Generated at build time from the system's console fonts (font_gen.cpp).
extern const Font FONT;

}  // namespace sumwise::platform::graphics
