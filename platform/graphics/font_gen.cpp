// Build-time tool: turns 8 x 16 console fonts (PSF 1 or 2, already
// decompressed) into the 256 glyphs of code page 437 as C++ source.  A PSF
// file is indexed by its own glyph order; its Unicode table says which
// characters each glyph draws, so the code page is looked up through it.
// No single console font has every glyph, so the first file is taken first
// and the others fill what it lacks.
//
//   font_gen OUTPUT.cpp NOTICE.txt MAIN.psf [FILL.psf ...]
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace {

namespace utf8 = sumwise::platform::utf8;

using Glyph = std::array<std::uint8_t, 16>;

// A glyph as the font lists it for one character: `first` when the
// character heads the glyph's list, the one the glyph was drawn for; later
// characters are stand-ins (a font may draw double box lines with its
// single ones, for instance).
struct Listed {
  Glyph glyph;
  bool first;
};

struct PsfFont {
  std::string path;
  std::map<char32_t, Listed> by_char;
};

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t le32(const std::string& d, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(d[at + static_cast<std::size_t>(i)]);
  return v;
}

// Reads a PSF font of 8 x 16 glyphs with a Unicode table.  Sequences
// (several characters drawn by one glyph together) are skipped: only single
// characters are wanted.
bool load_psf(const std::string& path, PsfFont& font, std::string& error) {
  const auto data = read_file(path);
  if (!data) return error = "cannot read " + path, false;
  const std::string& d = *data;
  font.path = path;
  auto glyph_at = [&](std::size_t at) {
    Glyph g{};
    for (std::size_t r = 0; r < 16; ++r) g[r] = static_cast<std::uint8_t>(d[at + r]);
    return g;
  };
  if (d.size() >= 4 && static_cast<unsigned char>(d[0]) == 0x36 && static_cast<unsigned char>(d[1]) == 0x04) {
    const unsigned mode = static_cast<unsigned char>(d[2]);
    const unsigned height = static_cast<unsigned char>(d[3]);
    const std::size_t count = (mode & 1) ? 512 : 256;
    if (height != 16) return error = path + ": glyphs are not 16 lines high", false;
    if (!(mode & 2)) return error = path + ": no Unicode table", false;
    std::size_t table = 4 + count * 16;
    if (d.size() < table) return error = path + ": truncated", false;
    std::size_t glyph = 0;
    bool in_sequence = false, first = true;
    for (std::size_t i = table; i + 1 < d.size() && glyph < count; i += 2) {
      const unsigned u = static_cast<unsigned char>(d[i]) | static_cast<unsigned char>(d[i + 1]) << 8;
      if (u == 0xFFFF) {
        ++glyph;
        in_sequence = false;
        first = true;
      } else if (u == 0xFFFE) {
        in_sequence = true;
      } else if (!in_sequence) {
        font.by_char.try_emplace(static_cast<char32_t>(u), Listed{glyph_at(4 + glyph * 16), first});
        first = false;
      }
    }
    return true;
  }
  if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    const std::uint32_t header = le32(d, 8), flags = le32(d, 12), count = le32(d, 16), size = le32(d, 20),
                        height = le32(d, 24), width = le32(d, 28);
    if (height != 16 || width != 8 || size != 16) return error = path + ": glyphs are not 8 x 16", false;
    if (!(flags & 1)) return error = path + ": no Unicode table", false;
    std::size_t i = header + std::size_t{count} * size;
    if (d.size() < i) return error = path + ": truncated", false;
    std::size_t glyph = 0;
    bool in_sequence = false, first = true;
    while (i < d.size() && glyph < count) {
      const auto b = static_cast<unsigned char>(d[i]);
      if (b == 0xFF) {
        ++glyph, ++i;
        in_sequence = false;
        first = true;
      } else if (b == 0xFE) {
        ++i;
        in_sequence = true;
      } else {
        const auto c = utf8::decode(std::string_view(d).substr(i));
        if (c.status != utf8::Decoded::Status::character)
          return error = path + ": broken Unicode table", false;
        i += c.length;
        if (!in_sequence) {
          font.by_char.try_emplace(c.code, Listed{glyph_at(header + glyph * size), first});
          first = false;
        }
      }
    }
    return true;
  }
  return error = path + ": not a PSF font", false;
}

// Characters that no console font draws, and the nearest one that they do:
// the solid pointers right and left.
char32_t stand_in(char32_t c) {
  switch (c) {
    case 0x25BA: return 0x25B6;
    case 0x25C4: return 0x25C0;
    default: return c;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp NOTICE.txt MAIN.psf [FILL.psf ...]\n", argv[0]);
    return 2;
  }
  const auto notice = read_file(argv[2]);
  if (!notice) {
    std::fprintf(stderr, "font_gen: cannot read %s\n", argv[2]);
    return 1;
  }
  std::vector<PsfFont> fonts;
  for (int a = 3; a < argc; ++a) {
    std::string error;
    if (!load_psf(argv[a], fonts.emplace_back(), error)) {
      std::fprintf(stderr, "font_gen: %s\n", error.c_str());
      return 1;
    }
  }

  std::ostringstream table;
  int missing = 0;
  for (int code = 0; code < 256; ++code) {
    const char32_t wanted = sumwise::platform::CP437_TO_UNICODE[static_cast<std::size_t>(code)];
    // A glyph drawn for the character itself, from the first file that has
    // one; then one drawn for its stand-in; only then a glyph that a font
    // lists the character under as an approximation.
    const Glyph* found = nullptr;
    for (const bool need_first : {true, false}) {
      for (const char32_t c : {wanted, stand_in(wanted)}) {
        for (const auto& f : fonts) {
          const auto it = f.by_char.find(c);
          if (it != f.by_char.end() && (it->second.first || !need_first)) {
            found = &it->second.glyph;
            break;
          }
        }
        if (found) break;
      }
      if (found) break;
    }
    if (!found) {
      std::fprintf(stderr, "font_gen: no font has U+%04X (code %02X)\n", static_cast<unsigned>(wanted),
                   static_cast<unsigned>(code));
      ++missing;
      continue;
    }
    table << "    {";
    for (std::size_t r = 0; r < 16; ++r) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", (*found)[r]);
      table << hex << (r < 15 ? ", " : "");
    }
    char comment[32];
    std::snprintf(comment, sizeof comment, "},  // %02X U+%04X\n", static_cast<unsigned>(code),
                  static_cast<unsigned>(wanted));
    table << comment;
  }
  if (missing) return 1;

  std::ofstream out(argv[1], std::ios::binary);
  out << "// Generated at build time by font_gen; do not edit.\n//\n";
  std::istringstream lines(*notice);
  for (std::string line; std::getline(lines, line);) out << (line.empty() ? "//" : "// " + line) << '\n';
  out << "\n#include \"platform/graphics/font.h\"\n\n"
         "namespace sumwise::platform::graphics {\n\n"
         "const Font FONT = {{\n"
      << table.str() << "}};\n\n}  // namespace sumwise::platform::graphics\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "font_gen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
