/*
 * Turns texts and numbers into the fixed-width strings that screens show, and reads digits back
 * from them. The functions share no state; format_picture and read_digits are the two directions
 * of a numeric field.
 */
#include "screen/text.h"

#include <algorithm>

namespace sumwise::screen {

std::string centre_text(std::string_view text, int width) {
  const auto w = static_cast<std::size_t>(std::max(width, 0));
  std::string padded(text.substr(0, w));
  padded.resize(w, ' ');
  const auto first = padded.find_first_not_of(' ');
  // A blank text has no core to centre, so it returns here.
  if (first == std::string::npos) return padded;
  const auto last = padded.find_last_not_of(' ');
  const std::string_view core = std::string_view(padded).substr(first, last - first + 1);
  // Adding 1 before halving puts the odd blank left: "abc" in width 10 gets 4 blanks before and 3
  // after.
  const std::size_t left = (w - core.size() + 1) / 2;
  std::string out(left, ' ');
  out += core;
  out.resize(w, ' ');
  return out;
}

std::string clip_text(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return std::string(last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1));
}

int text_length(std::string_view text) { return static_cast<int>(text.size()); }

int text_length(std::int64_t number) { return static_cast<int>(std::to_string(number).size()); }

std::string sub_text(std::string_view text, int start, int length) {
  const int size = static_cast<int>(text.size());
  // For a text of 5, start -2 gives index 3, the last two characters. Start 0 gives -1, which
  // yields a blank first.
  const int from = start < 0 ? size + start : start - 1;  // zero-based
  std::string out;
  if (length <= 0) return out;
  for (int i = from; i < from + length; ++i) {
    out += (i >= 0 && i < size) ? text[static_cast<std::size_t>(i)] : ' ';
  }
  return out;
}

std::string char_of_code(int code) { return std::string(1, static_cast<char>(static_cast<unsigned char>(code))); }

std::string format_picture(std::int64_t value, const Picture& picture) {
  const auto w = static_cast<std::size_t>(picture.width);
  if (value == 0 && picture.blank_when_zero) return std::string(w, ' ');
  // Pictures show no sign: a negative value shows its magnitude.
  const std::string digits = std::to_string(value < 0 ? -value : value);
  // In width 3, 42 becomes " 42" and 1234 becomes "***".
  if (digits.size() > w) return std::string(w, '*');
  return std::string(w - digits.size(), ' ') + digits;
}

std::int64_t read_digits(std::string_view text) {
  std::int64_t v = 0;
  for (const char c : text) {
    // Capping at each digit keeps the product from overflowing, however long the text.
    if (c >= '0' && c <= '9') v = std::min<std::int64_t>(v * 10 + (c - '0'), 999'999'999);
  }
  return v;
}

}  // namespace sumwise::screen
