// The display in words, for those who cannot see it: what each new picture
// brings to say, voice by voice.  What a picture says is read off its cells
// by a describing function that the edition gives its backend, since only
// the program knows its screens; a backend given none says nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
using Describe = Words (*)(const Cells& cells);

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
  explicit Narrator(Describe describe = nullptr) : describe_(describe) {}

  std::vector<Said> present(const Cells& cells);
  void beeped() { last_.of(Voice::message).clear(); }

 private:
  Describe describe_;
  Words last_;
};

}  // namespace sumwise::platform::graphics
