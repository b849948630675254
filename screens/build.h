// Constant texts made from a repeated pattern, for borders and box lines.
// They are worked out at compile time: the screens stay data.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace sumwise::screens {

// `count` characters of a repeated pattern, starting at its `first`-th
// character (0-based).
template <std::size_t count>
constexpr std::array<char, count> repeated(std::string_view pattern, std::size_t first = 0) {
  std::array<char, count> out{};
  for (std::size_t i = 0; i < count; ++i) out[i] = pattern[(first + i) % pattern.size()];
  return out;
}

// A box line: one character, `inner` copies of another, a third.
template <std::size_t inner>
constexpr std::array<char, inner + 2> edged(char left, char fill, char right) {
  std::array<char, inner + 2> out{};
  out.front() = left;
  for (std::size_t i = 1; i <= inner; ++i) out[i] = fill;
  out.back() = right;
  return out;
}

template <std::size_t n>
constexpr std::string_view view(const std::array<char, n>& chars) {
  return {chars.data(), chars.size()};
}

}  // namespace sumwise::screens
