#include "platform/cp437.h"

#include <algorithm>
#include <utility>

namespace sumwise::platform {

// Both tables are worked out by the compiler: a page runs no code for them
// before its first frame.
constexpr std::array<char32_t, 256> CP437_TO_UNICODE = [] {
  std::array<char32_t, 256> t{};
  constexpr char32_t low[32] = {
      0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
      0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
      0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
      0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
  };
  constexpr char32_t high[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
      0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
      0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
      0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
      0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
      0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
      0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
      0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
      0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
      0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
      0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
      0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
  };
  for (int i = 0; i < 32; ++i) t[i] = low[i];
  for (int i = 32; i < 127; ++i) t[i] = static_cast<char32_t>(i);
  t[127] = 0x2302;
  for (int i = 0; i < 128; ++i) t[128 + i] = high[i];
  return t;
}();

namespace {

// Sorted (code point, byte) pairs for the way back; 0x00 is left out so that
// a space always types 0x20.
constexpr auto REVERSE = [] {
  std::array<std::pair<char32_t, std::uint8_t>, 255> r{};
  for (int i = 1; i < 256; ++i) r[i - 1] = {CP437_TO_UNICODE[i], static_cast<std::uint8_t>(i)};
  std::sort(r.begin(), r.end());
  return r;
}();

// Stand-ins for 0x80-0xFF.  Lines keep their kind: a single horizontal line
// is '-', a double one '=' (the drills draw minus and equals with them),
// corners and junctions '+', blocks and shades '#'.
constexpr char HIGH_ASCII[129] =
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--24!<>"   // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++=++"   // C0
    "+++++++++++#####"   // D0
    "aBgpSsmtPTOd8pen"   // E0
    "=+><()/=o..Vn2# ";  // F0

}  // namespace

std::optional<std::uint8_t> unicode_to_cp437(char32_t c) {
  const auto it = std::lower_bound(REVERSE.begin(), REVERSE.end(), std::pair<char32_t, std::uint8_t>{c, 0});
  if (it == REVERSE.end() || it->first != c) return std::nullopt;
  return it->second;
}

char cp437_to_ascii(std::uint8_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  if (c >= 0x80) return HIGH_ASCII[c - 0x80];
  constexpr char low[33] = " @@vvcs*#o#mf/%*><|!PS_|^v><L-^v";
  if (c < 0x20) return low[c];
  return '^';  // 0x7F, the house
}

char cp437_line_drawing(std::uint8_t c) {
  switch (c) {
    case 0xB3: case 0xBA: return 'x';
    case 0xC4: return 'q';  // not 0xCD: a double line is '=', not a minus
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return 'k';
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return 'm';
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return 'j';
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';
    case 0xC5: case 0xCE: case 0xD8: case 0xD7: return 'n';
    case 0xB0: case 0xB1: case 0xB2: return 'a';
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return '0';
    case 0xF8: return 'f';
    case 0xF1: return 'g';
    case 0xF2: return 'z';
    case 0xF3: return 'y';
    case 0xE3: return '{';
    case 0x9C: return '}';
    case 0x07: case 0xF9: case 0xFA: return '~';
    case 0x04: return '`';
    case 0x18: case 0x1E: return '-';
    case 0x19: case 0x1F: return '.';
    case 0x1A: case 0x10: return '+';
    case 0x1B: case 0x11: return ',';
    default: return '\0';
  }
}

}  // namespace sumwise::platform
