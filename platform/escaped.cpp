#include "platform/escaped.h"

#include <algorithm>
#include <cstdio>

namespace sumwise::platform {

std::string escaped(std::string_view text) {
  std::string out;
  const auto hex = [&](unsigned char b) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\x%02x", b);
    out += buf;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // A whole UTF-8 character that is not a C1 control stays as it is.
    std::size_t len = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (len > 0 && b < 0xF5 && i + len <= text.size() &&
        std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    text.begin() + static_cast<std::ptrdiff_t>(i + len),
                    [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }) &&
        !(b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) {
      out.append(text.substr(i, len));
      i += len;
      continue;
    }
    hex(b);
    ++i;
  }
  return out;
}

}  // namespace sumwise::platform
