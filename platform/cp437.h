// Code page 437 and Unicode: the display shows each cell's character as its
// Unicode glyph, and typed characters come back to code page 437 the same way.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace sumwise::platform {

// The glyph of every code page 437 byte, including the pictures at 0x01-0x1F
// and 0x7F.  0x00 is shown as a blank.
extern const std::array<char32_t, 256> CP437_TO_UNICODE;

// The code page 437 byte for a Unicode character, if it has one.  U+0020 is
// 0x20, never 0x00.
std::optional<std::uint8_t> unicode_to_cp437(char32_t c);

// A plain ASCII stand-in for a code page 437 byte, for terminals that cannot
// show Unicode.  It keeps the character's meaning: the double line is '=',
// the single one '-'.
char cp437_to_ascii(std::uint8_t c);

// The line-drawing glyph that shows a code page 437 byte, by its VT100 name
// (the letters of terminfo's acsc: 'q' a horizontal line, 'l' a corner...),
// or '\0' where the plain stand-in says more (the double line, letters).
char cp437_line_drawing(std::uint8_t c);

}  // namespace sumwise::platform
