// The key mapping on its own: each recorded key's bytes cut into the parts
// the decoder's grammar gives it (a control byte, Alt and a byte, a control
// sequence's parameters and final byte), then mapped with no decoder at all.
#include "platform/terminal/key_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tests/terminal/key_sequences.h"

namespace sumwise::platform::terminal::key_map {
namespace {

using keys::KeyCode;
using test::Case;

std::optional<KeyCode> mapped(std::string_view b, bool linux_console,
                              std::optional<unsigned char> backspace) {
  if (linux_console) {
    for (const auto& [bytes, code] : LINUX_CONSOLE_KEYPAD)
      if (b == bytes) return code;
  }
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  if (b.size() == 1)
    return byte(0) < 0x20 || byte(0) == 0x7F ? control_byte(byte(0), backspace) : printable(byte(0));
  if (b.size() == 2 && byte(0) == 0x1B && b[1] != 'O') return alt_key(byte(1));
  if (b.starts_with("\x1b[[") && b.size() == 4) return linux_console_function_key(byte(3));
  if (b.size() < 3 || byte(0) != 0x1B || (b[1] != '[' && b[1] != 'O')) {
    ADD_FAILURE() << "not a key sequence";
    return std::nullopt;
  }
  std::string params;
  char intermediate = 0;
  for (const char c : b.substr(2, b.size() - 3)) {
    if (c >= 0x30 && c <= 0x3F)
      params += c;
    else
      intermediate = c;
  }
  if (b[1] == 'O') return ss3_key(parse_params(params).at(0, 0), b.back());
  return csi_key(params, intermediate, b.back(), backspace);
}

class MappedSequences : public testing::TestWithParam<Case> {};

TEST_P(MappedSequences, AreTheirKey) {
  const Case& c = GetParam();
  EXPECT_EQ(mapped(c.bytes, std::string_view(c.terminal) == "linux", std::nullopt), c.code);
}

INSTANTIATE_TEST_SUITE_P(Terminals, MappedSequences, testing::ValuesIn(test::SEQUENCES));

class MappedRecorded : public testing::TestWithParam<Case> {};

TEST_P(MappedRecorded, AreTheirKey) {
  const Case& c = GetParam();
  // The empty case stands for a NUL, as in the decoder's tests.
  const std::string bytes = *c.bytes == '\0' ? std::string(1, '\0') : std::string(c.bytes);
  EXPECT_EQ(mapped(bytes, false, 0x7F), c.code);
}

INSTANTIATE_TEST_SUITE_P(Terminals, MappedRecorded, testing::ValuesIn(test::RECORDED));

TEST(KeyMap, RepliesAndUnknownSequencesAreNoKey) {
  const struct {
    std::string_view params;
    char intermediate, final;
  } cases[] = {
      {"?62;22", 0, 'c'},                                                         // device attributes
      {"?1", 0, 'u'},                                                             // keyboard-protocol flags
      {">1;2", 0, 'm'},   {"2026;1", '$', 'y'}, {"99", 0, '~'}, {"1;9", 0, 'A'},  // Meta
      {"1;2", 0, 'x'},
  };
  for (const auto& [params, intermediate, final] : cases) {
    const std::string shown =
        std::string(params) + (intermediate ? std::string(1, intermediate) : "") + final;
    EXPECT_EQ(csi_key(params, intermediate, final, std::nullopt), std::nullopt) << shown;
  }
}

}  // namespace
}  // namespace sumwise::platform::terminal::key_map
