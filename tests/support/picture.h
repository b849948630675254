// Screen snapshots written out by hand.  A picture is one text per display
// row with the box-drawing characters written as themselves (UTF-8), and,
// where colours matter, one letter per cell for its attribute:
//
//   M 5E yellow on magenta    Y 1E yellow on blue        W 1F white on blue
//   w 5F white on magenta     b 51 blue on magenta       n 55 magenta on magenta
//   g 08 dark grey on black   l 1D light magenta on blue G 75 magenta on light grey
//   B 11 blue on blue
//
// Free of gtest: the comparisons say what differs, and a test expects that
// to be empty.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace sumwise::testing {

// The picture's characters as code page 437 bytes: ASCII as it is, the box
// characters by their glyph.  Throws std::invalid_argument for any other.
std::string cp437(std::string_view utf8);

// The attribute of a letter of the legend above; throws for another letter.
std::uint8_t attr_of(char letter);

// The cells from (top, left) against the picture: one line per cell that
// differs (the first few), empty when all agree.  Without attribute rows
// only the characters are compared.
std::string picture_mismatch(const platform::Cells& cells, int top, int left,
                             std::span<const std::string_view> chars,
                             std::span<const std::string_view> attrs = {});

}  // namespace sumwise::testing
