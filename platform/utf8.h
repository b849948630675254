// UTF-8, the one reading and writing of it that every backend, the font
// generator and the escaping of outside text share.  Strict: overlong forms,
// surrogates and code points past U+10FFFF are not characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sumwise::platform::utf8 {

struct Decoded {
  enum class Status {
    character,   // `code`, in the first `length` bytes
    incomplete,  // the bytes so far (`length` of them) begin a character but end too soon
    invalid,     // the first `length` bytes (at least 1) begin none: drop them and go on
  } status;
  std::size_t length;
  char32_t code = 0;
};

// What the bytes at the front of `bytes` hold.  An invalid run is the longest
// start of a well-formed character, so a byte that cannot continue one is
// never swallowed with it: "\xe2\x82A" is two bytes dropped, then 'A'.
// Empty input is incomplete with length 0.
Decoded decode(std::string_view bytes);

// The character as UTF-8; a surrogate or a code point past U+10FFFF is
// written as U+FFFD.
std::string encode(char32_t c);

}  // namespace sumwise::platform::utf8
