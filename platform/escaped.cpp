#include "platform/escaped.h"

#include <cstdio>

#include "platform/utf8.h"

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
    if (const auto c = utf8::decode(text.substr(i));
        c.status == utf8::Decoded::Status::character && c.code >= 0xA0) {
      out.append(text.substr(i, c.length));
      i += c.length;
      continue;
    }
    hex(b);
    ++i;
  }
  return out;
}

}  // namespace sumwise::platform
