// Code page 437 and Unicode: the display shows each cell's character as its
// Unicode glyph, and typed characters come back to code page 437 the same way.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace sumwise::platform::terminal {

// The glyph of every code page 437 byte, including the pictures at 0x01-0x1F
// and 0x7F.  0x00 is shown as a blank.
extern const std::array<char32_t, 256> CP437_TO_UNICODE;

// The code page 437 byte for a Unicode character, if it has one.  U+0020 is
// 0x20, never 0x00.
std::optional<std::uint8_t> unicode_to_cp437(char32_t c);

// A plain ASCII stand-in for a code page 437 byte, for terminals that cannot
// show Unicode: box and block characters are not covered here (the display
// draws those with the terminal's line-drawing set).
char cp437_to_ascii(std::uint8_t c);

}  // namespace sumwise::platform::terminal
