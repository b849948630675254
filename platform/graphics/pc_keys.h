// The PC keyboard as the graphical backends see it: a physical key, the
// Shift/Ctrl/Alt state and the character it typed, turned into the program's
// key codes by one set of rules.  A backend maps its own key events (SDL
// scancodes, DOM `code`/`key`) onto PcKey and hands in the typed text; the
// rules here decide the code.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/platform.h"
#include "screen/keys.h"

namespace sumwise::platform::graphics {

// clang-format off: the keys in groups, a line a group
enum class PcKey : std::uint8_t {
  none,
  // Letter and digit keys of the main block, named by what they type
  // unshifted in the current layout.
  a,
  b,
  c,
  d,
  e,
  f,
  g,
  h,
  i,
  j,
  k,
  l,
  m,
  n,
  o,
  p,
  q,
  r,
  s,
  t,
  u,
  v,
  w,
  x,
  y,
  z,
  digit_0,
  digit_1,
  digit_2,
  digit_3,
  digit_4,
  digit_5,
  digit_6,
  digit_7,
  digit_8,
  digit_9,
  // Any other key that types a character (punctuation, letters outside A-Z).
  other_character,
  space,
  escape,
  enter,
  backspace,
  tab,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  // The separate cursor block.
  insert,
  del,
  home,
  end,
  page_up,
  page_down,
  up,
  down,
  left,
  right,
  // The keypad: its digit keys type a digit exactly when the layout and Num
  // Lock make them, which the typed text tells.
  kp_0,
  kp_1,
  kp_2,
  kp_3,
  kp_4,
  kp_5,
  kp_6,
  kp_7,
  kp_8,
  kp_9,
  kp_decimal,
  kp_enter,
  kp_plus,
  kp_minus,
  kp_multiply,
  kp_divide,
  print_screen,
};
// clang-format on

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

struct KeyPress {
  PcKey key = PcKey::none;
  Modifiers mods{};
  // The character the press typed (Unicode; after Shift, the layout and Num
  // Lock), or 0 when it typed none.
  char32_t text = 0;
};

// The key code of one press, with its special Shift/Ctrl code where it has
// one (apply keys::as_read when the key is read); empty for keys that have
// no code, which the program ignores.
std::optional<keys::KeyCode> key_code(const KeyPress& press);

// Keys that arrived and are not read yet, at most TYPEAHEAD of them (a key
// pushed when they are full is dropped).  Reading applies the rule that a
// Shift or Ctrl special code counts only when no further key is waiting.
class PendingKeys {
 public:
  void push(keys::KeyCode code) {
    if (codes_.size() < TYPEAHEAD) codes_.push_back(code);
  }
  [[nodiscard]] bool empty() const { return codes_.empty(); }
  [[nodiscard]] std::size_t size() const { return codes_.size(); }
  // `more_coming`: the backend knows of further keys not yet pushed.
  std::optional<keys::KeyCode> pop(bool more_coming = false);
  void clear() { codes_.clear(); }

 private:
  std::deque<keys::KeyCode> codes_;
};

}  // namespace sumwise::platform::graphics
