#include "screen/text.h"

#include <gtest/gtest.h>

namespace sumwise::screen {
namespace {

TEST(CentreText, OddSpareBlankGoesLeftAndOuterBlanksAreDropped) {
  struct Case {
    std::string_view text;
    int width;
    std::string_view want;
  };
  const Case cases[] = {
      {"Wrong answer - TRY AGAIN!", 30, "   Wrong answer - TRY AGAIN!  "},
      {"YES!  You are right!", 30, "     YES!  You are right!     "},
      {"  ab  ", 5, "  ab "},
      {"", 4, "    "},
      {"    ", 3, "   "},
      {"abcdef", 4, "abcd"},       // cut to the width first
      {"ab    cd", 4, " ab "},     // the cut leaves "ab  ", which is then centred
  };
  for (const Case& c : cases) EXPECT_EQ(centre_text(c.text, c.width), c.want) << '"' << c.text << '"';
}

TEST(SubText, CountsFromOneOrFromTheEndAndPadsWithBlanks) {
  EXPECT_EQ(sub_text("abc", 2, 1), "b");
  EXPECT_EQ(sub_text("abc", 3, 3), "c  ");
  EXPECT_EQ(sub_text("abc", -1, 1), "c");
  EXPECT_EQ(sub_text("abc", -3, 2), "ab");
  EXPECT_EQ(sub_text(" 4 - One Number Only    ", 2, 1), "4");
  EXPECT_EQ(sub_text("abc", 5, 2), "  ");
  EXPECT_EQ(sub_text("abc", 1, 0), "");
}

TEST(TextServices, ClipLengthAndCharOfCode) {
  EXPECT_EQ(clip_text("ab  "), "ab");
  EXPECT_EQ(clip_text("   "), "");
  EXPECT_EQ(text_length("abc"), 3);
  EXPECT_EQ(text_length(std::int64_t{-120}), 4);
  EXPECT_EQ(char_of_code(0xCD), "\xCD");
}

TEST(Picture, RightAlignsZeroBlankWhenZeroAndOverflow) {
  struct Case {
    std::int64_t value;
    Picture picture;
    std::string_view want;
  };
  const Case cases[] = {
      {0, {3, false}, "  0"}, {7, {2, true}, " 7"}, {0, {2, true}, "  "},
      {144, {3, false}, "144"}, {1000, {3, false}, "***"}, {251, {2, true}, "**"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_picture(c.value, c.picture), c.want) << c.value;
}

}  // namespace
}  // namespace sumwise::screen
