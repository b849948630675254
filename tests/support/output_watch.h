// Follows what a program writes to a terminal far enough to know which
// character set each printable byte goes to and which modes it leaves set:
// the checks a lenient emulator cannot make.  Free of libvterm and gtest, so
// the fuzzers use it as well as the pty harness.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sumwise::test {

class OutputWatch {
 public:
  // `repeats` false: a terminal that draws no REP at all, which cancels
  // every one.
  explicit OutputWatch(bool repeats = true) : repeats_(repeats) {}

  // Takes in the next bytes.  Returns them as a terminal strict about the
  // VT100 line-drawing set and about REP shows them: every character other
  // than the set's own (0x5F to 0x7E) written while the set is in use,
  // blanks and digits as much as anything, becomes a missing glyph
  // (U+FFFD); a REP of a character of more than one byte is cancelled, as
  // terminals that repeat only a one-byte character (tmux) drop it.
  std::string take(std::string_view bytes);

  // How many characters went into the line-drawing set that are not its own,
  // and the first of them with the bytes before it, for a report.
  [[nodiscard]] std::size_t misplaced() const { return misplaced_; }
  [[nodiscard]] const std::string& first_misplaced() const { return first_misplaced_; }
  // Likewise the repeats of a character of more than one byte.
  [[nodiscard]] std::size_t unrepeated() const { return unrepeated_; }
  [[nodiscard]] const std::string& first_unrepeated() const { return first_unrepeated_; }
  [[nodiscard]] bool line_drawing() const;

  // Each DEC private mode (CSI ? n h / l) as it was last set: true for set.
  [[nodiscard]] const std::map<int, bool>& private_modes() const { return modes_; }
  // The keypad as last set (ESC = application, ESC > numeric); empty if never.
  [[nodiscard]] std::optional<bool> keypad_application() const { return keypad_; }

  static constexpr std::string_view MISSING_GLYPH = "\xEF\xBF\xBD";

 private:
  enum class State { ground, escape, designate, escape_intermediate, csi, string, string_escape };
  void control_sequence_done(char final);
  void printable(std::string& out, std::string_view ch);

  bool repeats_;
  State state_ = State::ground;
  int designating_ = 0;          // which of G0..G3 an ESC ( ) * + designates
  bool g_line_drawing_[4] = {};  // G0..G3 hold the line-drawing set
  int gl_ = 0;                   // G0 or G1 (SI / SO) is in use
  std::string params_;           // of the CSI sequence under way
  int utf8_left_ = 0;            // continuation bytes still to come
  std::string utf8_char_;
  std::size_t last_char_bytes_ = 0;  // of the last graphic character
  std::size_t misplaced_ = 0;
  std::string first_misplaced_;
  std::size_t unrepeated_ = 0;
  std::string first_unrepeated_;
  std::string recent_;  // the last bytes taken, for the report
  std::map<int, bool> modes_;
  std::optional<bool> keypad_;
};

}  // namespace sumwise::test
