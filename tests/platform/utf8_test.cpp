// The one UTF-8 codec: every well-formed character round-trips, and nothing
// malformed reads as a character.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace sumwise::platform::utf8 {
namespace {

using Status = Decoded::Status;

TEST(Utf8, EachFormAtItsBoundariesRoundTrips) {
  const struct {
    char32_t code;
    std::string bytes;
  } cases[] = {
      {0x00, std::string(1, '\0')},
      {0x41, "A"},
      {0x7F, "\x7f"},
      {0x80, "\xc2\x80"},
      {0xE9, "\xc3\xa9"},
      {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0x2500, "\xe2\x94\x80"},
      {0xD7FF, "\xed\x9f\xbf"},
      {0xE000, "\xee\x80\x80"},
      {0xFFFD, "\xef\xbf\xbd"},
      {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x1F600, "\xf0\x9f\x98\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
  };
  for (const auto& [code, bytes] : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(encode(code), bytes);
    const Decoded d = decode(bytes + "z");  // what follows is not taken
    EXPECT_EQ(d.status, Status::character);
    EXPECT_EQ(d.length, bytes.size());
    EXPECT_EQ(d.code, code);
  }
}

TEST(Utf8, MalformedInputIsNoCharacter) {
  const struct {
    std::string bytes;
    Status status;
    std::size_t length;  // bytes taken together: the longest well-formed start
  } cases[] = {
      // Overlong forms: each could be written shorter.
      {"\xc0\x80", Status::invalid, 1},
      {"\xc1\xbf", Status::invalid, 1},
      {"\xe0\x80\x80", Status::invalid, 1},
      {"\xe0\x9f\xbf", Status::invalid, 1},
      {"\xf0\x80\x80\x80", Status::invalid, 1},
      {"\xf0\x8f\xbf\xbf", Status::invalid, 1},
      // Surrogates.
      {"\xed\xa0\x80", Status::invalid, 1},
      {"\xed\xbf\xbf", Status::invalid, 1},
      // Past U+10FFFF, and bytes that lead nothing.
      {"\xf4\x90\x80\x80", Status::invalid, 1},
      {"\xf5\x80\x80\x80", Status::invalid, 1},
      {"\xf8\x88\x80\x80\x80", Status::invalid, 1},
      {"\xff", Status::invalid, 1},
      {"\x80", Status::invalid, 1},  // a continuation byte on its own
      {"\xbf\x41", Status::invalid, 1},
      // A bad continuation byte ends the run before it.
      {"\xc3\x41", Status::invalid, 1},
      {"\xe2\x82\x41", Status::invalid, 2},
      {"\xe2\xc3\xa9", Status::invalid, 1},
      {"\xf0\x9f\x98\x1b", Status::invalid, 3},
      // Cut short: a start that the next bytes may finish.
      {"", Status::incomplete, 0},
      {"\xc3", Status::incomplete, 1},
      {"\xe2\x82", Status::incomplete, 2},
      {"\xf0\x9f\x98", Status::incomplete, 3},
      {"\xed\x9f", Status::incomplete, 2},
  };
  for (const auto& [bytes, status, length] : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    const Decoded d = decode(bytes);
    EXPECT_EQ(d.status, status);
    EXPECT_EQ(d.length, length);
  }
}

TEST(Utf8, WhatIsNoCharacterIsWrittenAsTheReplacementCharacter) {
  for (const char32_t c : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}})
    EXPECT_EQ(encode(c), "\xef\xbf\xbd") << std::hex << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace sumwise::platform::utf8
