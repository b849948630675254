// The display in words, for those who cannot see it: short texts read off
// the 80 x 25 cells that are actually drawn, so what is said can never
// disagree with the picture.  Pure functions shared by the graphical
// editions; each edition only carries the texts to its screen reader.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drills/flow.h"
#include "platform/platform.h"

namespace sumwise::platform::graphics {

// What a text is about.  A page gives each its own live region; a speech
// service says the message first, as it interrupts.
enum class Voice : std::uint8_t {
  message,  // the drill's message line, the level window's warning
  score,    // the drill's score line
  screen,   // the highlighted menu item, the level-4 prompt or the problem
  answer,   // the number typed so far
};
inline constexpr std::size_t VOICES = 4;

// One text for each voice; an empty text says nothing.
struct Words {
  std::array<std::string, VOICES> texts;
  // The problems counted so far on a drill screen: a new problem is said
  // even when it reads like the last one.
  int problems = -1;

  [[nodiscard]] const std::string& of(Voice v) const { return texts[static_cast<std::size_t>(v)]; }
  std::string& of(Voice v) { return texts[static_cast<std::size_t>(v)]; }
  friend bool operator==(const Words&, const Words&) = default;
};

// What the display says as a whole.
Words describe(const Cells& cells);

struct Said {
  Voice voice;
  std::string text;
  friend bool operator==(const Said&, const Said&) = default;
};

// What is said when the display goes from `before` to `after`: each voice
// whose text changed and is not empty, in voice order.
std::vector<Said> changes(const Words& before, const Words& after);

// What an edition says as its display changes: the texts that each new
// picture brings.  A wrong answer shown twice looks the same both times, so
// the error beep that comes with each makes the message due again.
class Narrator {
 public:
  std::vector<Said> present(const Cells& cells);
  void beeped() { last_.of(Voice::message).clear(); }

 private:
  Words last_;
};

// Reading the drill screens back.  The drill whose screen covers the
// display, told by the title in its box.
const drills::Operation* drill_on_display(const Cells& cells);
// A big number drawn in `digits` cells from a column of rows 10 to 12: -1
// when all its cells are blank, none when a cell is no big digit or a blank
// follows a digit.
std::optional<int> read_big(const Cells& cells, int col, int digits);
// The number underlined on row 13, if any.
std::optional<drills::Num> underlined(const Cells& cells, const drills::Operation& op);

}  // namespace sumwise::platform::graphics
