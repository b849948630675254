#include "tests/support/picture.h"

#include <array>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace sumwise::testing {

namespace {

// Code page 437's box-drawing block, B3 to DA, by glyph.
constexpr std::array<std::pair<std::string_view, char>, 40> BOX{{
    {"│", '\xB3'}, {"┤", '\xB4'}, {"╡", '\xB5'}, {"╢", '\xB6'}, {"╖", '\xB7'}, {"╕", '\xB8'}, {"╣", '\xB9'},
    {"║", '\xBA'}, {"╗", '\xBB'}, {"╝", '\xBC'}, {"╜", '\xBD'}, {"╛", '\xBE'}, {"┐", '\xBF'}, {"└", '\xC0'},
    {"┴", '\xC1'}, {"┬", '\xC2'}, {"├", '\xC3'}, {"─", '\xC4'}, {"┼", '\xC5'}, {"╞", '\xC6'}, {"╟", '\xC7'},
    {"╚", '\xC8'}, {"╔", '\xC9'}, {"╩", '\xCA'}, {"╦", '\xCB'}, {"╠", '\xCC'}, {"═", '\xCD'}, {"╬", '\xCE'},
    {"╧", '\xCF'}, {"╨", '\xD0'}, {"╤", '\xD1'}, {"╥", '\xD2'}, {"╙", '\xD3'}, {"╘", '\xD4'}, {"╒", '\xD5'},
    {"╓", '\xD6'}, {"╫", '\xD7'}, {"╪", '\xD8'}, {"┘", '\xD9'}, {"┌", '\xDA'},
}};

constexpr std::array<std::pair<char, std::uint8_t>, 10> LEGEND{{
    {'M', 0x5E},
    {'Y', 0x1E},
    {'W', 0x1F},
    {'w', 0x5F},
    {'b', 0x51},
    {'n', 0x55},
    {'g', 0x08},
    {'l', 0x1D},
    {'G', 0x75},
    {'B', 0x11},
}};

constexpr int MAX_REPORTED = 10;

}  // namespace

std::string cp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i++];
      continue;
    }
    bool known = false;
    for (const auto& [glyph, code] : BOX) {
      if (utf8.substr(i, glyph.size()) == glyph) {
        out += code;
        i += glyph.size();
        known = true;
        break;
      }
    }
    if (!known) throw std::invalid_argument("no code page 437 box character at byte " + std::to_string(i));
  }
  return out;
}

std::uint8_t attr_of(char letter) {
  for (const auto& [l, attr] : LEGEND) {
    if (l == letter) return attr;
  }
  throw std::invalid_argument(std::string("no attribute letter ") + letter);
}

std::string picture_mismatch(const platform::Cells& cells, int top, int left,
                             std::span<const std::string_view> chars,
                             std::span<const std::string_view> attrs) {
  std::ostringstream out;
  out << std::hex << std::uppercase << std::setfill('0');
  int wrong = 0;
  const auto note = [&](int row, int col, const char* what, int got, int want) {
    if (++wrong > MAX_REPORTED) return;
    out << std::dec << "row " << row << ", column " << col << ": " << what << std::hex << " " << std::setw(2)
        << got << ", want " << std::setw(2) << want << "\n";
  };
  if (!attrs.empty() && attrs.size() != chars.size()) {
    return "the picture has not as many attribute rows as rows\n";
  }
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const int row = top + static_cast<int>(i);
    const std::string want = cp437(chars[i]);
    if (!attrs.empty() && attrs[i].size() != want.size()) {
      return "picture row " + std::to_string(row) + " has not as many attribute letters as cells\n";
    }
    for (std::size_t j = 0; j < want.size(); ++j) {
      const int col = left + static_cast<int>(j);
      const platform::Cell got = cells[platform::cell_index(row, col)];
      const auto want_ch = static_cast<unsigned char>(want[j]);
      if (got.ch != want_ch) note(row, col, "character", got.ch, want_ch);
      if (attrs.empty()) continue;
      const std::uint8_t want_attr = attr_of(attrs[i][j]);
      if (got.attr != want_attr) note(row, col, "attribute", got.attr, want_attr);
    }
  }
  if (wrong > MAX_REPORTED) out << std::dec << "and " << wrong - MAX_REPORTED << " more\n";
  return out.str();
}

}  // namespace sumwise::testing
