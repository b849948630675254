#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>

namespace sumwise::platform {
namespace {

TEST(Cp437, EveryByteComesBackFromItsGlyph) {
  for (int i = 1; i < 256; ++i) {
    EXPECT_EQ(unicode_to_cp437(CP437_TO_UNICODE[i]), i) << std::hex << i;
  }
  const std::set<char32_t> distinct(CP437_TO_UNICODE.begin() + 1, CP437_TO_UNICODE.end());
  EXPECT_EQ(distinct.size(), 255U);
}

TEST(Cp437, BlankAsciiAndPictures) {
  EXPECT_EQ(CP437_TO_UNICODE[0x00], U' ');
  EXPECT_EQ(unicode_to_cp437(U' '), 0x20);
  for (int i = 0x20; i < 0x7F; ++i) EXPECT_EQ(CP437_TO_UNICODE[i], static_cast<char32_t>(i));
  EXPECT_EQ(CP437_TO_UNICODE[0x01], U'☺');
  EXPECT_EQ(CP437_TO_UNICODE[0x1F], U'▼');
  EXPECT_EQ(CP437_TO_UNICODE[0x7F], U'⌂');
  EXPECT_EQ(unicode_to_cp437(U'€'), std::nullopt);
}

// The C library's converter knows the upper half (it takes the lower half for
// control characters, which is why the table is our own).
TEST(Cp437, UpperHalfAgreesWithTheSystemConverter) {
  iconv_t cd = iconv_open("UTF-32LE", "IBM437");
  // Debian's C library always ships the converter: its absence is a broken machine.
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "the C library has no IBM437 converter";
  for (int i = 0x80; i < 0x100; ++i) {
    char in = static_cast<char>(i);
    char32_t out = 0;
    char* ip = &in;
    char* op = reinterpret_cast<char*>(&out);
    std::size_t il = 1, ol = sizeof out;
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<std::size_t>(-1));
    EXPECT_EQ(CP437_TO_UNICODE[i], out) << std::hex << i;
  }
  iconv_close(cd);
}

TEST(Cp437, AsciiStandInsArePrintable) {
  for (int i = 0; i < 256; ++i) {
    const char c = cp437_to_ascii(static_cast<std::uint8_t>(i));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << std::hex << i;
  }
  EXPECT_EQ(cp437_to_ascii(0x82), 'e');
  EXPECT_EQ(cp437_to_ascii(0xF6), '/');
}

}  // namespace
}  // namespace sumwise::platform
