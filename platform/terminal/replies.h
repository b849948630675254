// What the terminal answered to the program's start-up queries.  The key
// decoder drops the answers as it reads them and tells them to this.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sumwise::platform::terminal {

class Replies {
 public:
  // A control sequence with private parameters, or a cursor position
  // report (key_map::is_reply): its parameter bytes, intermediate byte (0
  // for none) and final byte.
  void control_sequence(std::string_view params, char intermediate, char final);
  // The body of a device control string (between ESC P and its terminator).
  void device_control_string(std::string_view body);

  // A primary device attributes reply (CSI ? ... c).
  [[nodiscard]] bool saw_device_attributes() const { return saw_da_; }
  // The keyboard-protocol flags reply (CSI ? flags u).
  [[nodiscard]] std::optional<int> keyboard_flags() const { return kbd_flags_; }
  // The answer to a private-mode query (CSI ? mode $ p), by mode: 1 set,
  // 2 reset, 0 unknown to the terminal (DECRPM: CSI ? mode ; value $ y).
  [[nodiscard]] std::optional<int> mode_report(int mode) const;
  // The cursor style the terminal reported (DECRQSS answer DCS 1 $ r N SP q ST,
  // N from 0 to 6); empty until such an answer came (DCS 0 $ r ST is a refusal).
  [[nodiscard]] std::optional<int> cursor_style() const { return cursor_style_; }
  // The column of the cursor position report (CSI row ; column R) for the
  // repeat probe's row; empty until one came.
  [[nodiscard]] std::optional<int> probe_column() const { return probe_column_; }

 private:
  void note_mode(int mode, int value);
  static constexpr std::size_t MAX_MODE_REPORTS = 32;

  bool saw_da_ = false;
  std::optional<int> kbd_flags_;
  std::vector<std::pair<int, int>> mode_reports_;
  std::optional<int> cursor_style_;
  std::optional<int> probe_column_;
};

}  // namespace sumwise::platform::terminal
