#include "platform/utf8.h"

namespace sumwise::platform::utf8 {

Decoded decode(std::string_view bytes) {
  using Status = Decoded::Status;
  if (bytes.empty()) return {Status::incomplete, 0};
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Status::character, 1, lead};
  std::size_t length = 0;
  char32_t code = 0;
  // The range the second byte must fall in: narrower after E0, ED, F0 and
  // F4, which is what rules out overlong forms, surrogates and code points
  // past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Status::invalid, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {Status::incomplete, i};
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < low || b > high) return {Status::invalid, i};
    low = 0x80, high = 0xBF;
    code = code << 6 | (b & 0x3Fu);
  }
  return {Status::character, length, code};
}

std::string encode(char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  std::string s;
  const auto byte = [&](char32_t b) { s += static_cast<char>(b); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | c >> 6);
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | c >> 12);
    byte(0x80 | (c >> 6 & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | c >> 18);
    byte(0x80 | (c >> 12 & 0x3F));
    byte(0x80 | (c >> 6 & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
  return s;
}

}  // namespace sumwise::platform::utf8
