// Text shown in messages: nothing in it can act on the terminal.
#include "platform/escaped.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace sumwise::platform {
namespace {

TEST(Escaped, ControlCharactersAreShownNotActedOn) {
  const std::pair<std::string, std::string> cases[] = {
      {"xterm-256color", "xterm-256color"},
      {"\x1b]2;owned\x07", "\\x1b]2;owned\\x07"},
      {"a\x7f" "b", "a\\x7fb"},
      {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},         // CSI as a C1 character in UTF-8
      {"\x9b" "2J", "\\x9b2J"},                 // and as a byte
      {"/home/j\xc3\xb6rg/sumwise", "/home/j\xc3\xb6rg/sumwise"},  // a name in UTF-8 stays
      {"\xe2\x82", "\\xe2\\x82"},               // cut short
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},       // an overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},       // a surrogate
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(escaped(in), out) << testing::PrintToString(in);
}

}  // namespace
}  // namespace sumwise::platform
