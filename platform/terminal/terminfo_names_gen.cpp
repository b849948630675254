// Writes the library's tables of the standard terminfo capability names as
// C++ arrays, at build time: the program reads entries itself and needs no
// more of the library than these names, so it need not load the library.
//
//   sumwise_terminfo_names_gen OUT.inc
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

namespace {

// Each table as its names run together and where each begins: the reader
// never measures a name, and a position-independent program has no pointer
// in the table to relocate.
bool write_table(std::FILE* out, const char* name, const char* const* names, int count) {
  std::string chars = std::string("constexpr std::string_view ") + name + "_CHARS =\n";
  std::string starts = std::string("constexpr std::uint16_t ") + name + "_STARTS[] = {\n    0,\n";
  std::size_t at = 0;
  for (int i = 0; i < count; ++i) {
    // The names are letters and digits; anything else would be a broken table.
    for (const char* p = names[i]; *p != '\0'; ++p) {
      if (*p == '"' || *p == '\\' || static_cast<unsigned char>(*p) < 0x20) return false;
    }
    chars += std::string("    \"") + names[i] + "\"\n";
    at += std::string_view(names[i]).size();
    if (at > 0xFFFF) return false;
    starts += "    " + std::to_string(at) + ",\n";
  }
  chars += count == 0 ? "    \"\";\n" : "    ;\n";
  starts += "};\n";
  return std::fputs(chars.c_str(), out) >= 0 && std::fputs(starts.c_str(), out) >= 0;
}

// The string names' indices in name order: the reader puts an entry's
// strings in that order without sorting them.
bool write_order(std::FILE* out, const char* name, const char* const* names, int count) {
  std::vector<int> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return std::string_view(names[a]) < std::string_view(names[b]); });
  std::string s = std::string("constexpr unsigned short ") + name + "[] = {\n";
  for (const int i : order) s += "    " + std::to_string(i) + ",\n";
  s += "};\n";
  return std::fputs(s.c_str(), out) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: sumwise_terminfo_names_gen OUT.inc\n", stderr);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool ok =
      std::fputs("// Made by sumwise_terminfo_names_gen from the library's tables.\n", out) >= 0 &&
      write_table(out, "BOOLEAN_NAME", boolnames, BOOLCOUNT) &&
      write_table(out, "NUMBER_NAME", numnames, NUMCOUNT) &&
      write_table(out, "STRING_NAME", strnames, STRCOUNT) &&
      write_order(out, "STRING_NAME_ORDER", strnames, STRCOUNT);
  if (std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "sumwise_terminfo_names_gen: cannot write %s\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
