#include "platform/graphics/pc_keys.h"

#include "platform/cp437.h"

namespace sumwise::platform::graphics {

namespace {

using namespace keys;

constexpr int index_in(PcKey key, PcKey first) { return static_cast<int>(key) - static_cast<int>(first); }
constexpr bool between(PcKey key, PcKey first, PcKey last) {
  return index_in(key, first) >= 0 && index_in(key, last) <= 0;
}

std::optional<KeyCode> character(char32_t text) {
  if (text == 0) return std::nullopt;
  if (const auto b = unicode_to_cp437(text)) return KeyCode{*b};
  return std::nullopt;
}

// The editing and arrow keys, shared by the cursor block and the keypad
// without Num Lock: {plain, with Ctrl}; 0 where Ctrl gives no code.
struct Editing {
  KeyCode plain;
  KeyCode ctrl;
};
std::optional<Editing> editing(PcKey key) {
  switch (key) {
    case PcKey::insert:
    case PcKey::kp_0: return Editing{INS, 0};
    case PcKey::del:
    case PcKey::kp_decimal: return Editing{DEL, 0};
    case PcKey::home:
    case PcKey::kp_7: return Editing{HOME, CTRL_HOME};
    case PcKey::end:
    case PcKey::kp_1: return Editing{END, CTRL_END};
    case PcKey::page_up:
    case PcKey::kp_9: return Editing{PGUP, CTRL_PGUP};
    case PcKey::page_down:
    case PcKey::kp_3: return Editing{PGDN, CTRL_PGDN};
    case PcKey::up:
    case PcKey::kp_8: return Editing{UP, 0};
    case PcKey::down:
    case PcKey::kp_2: return Editing{DOWN, 0};
    case PcKey::left:
    case PcKey::kp_4: return Editing{LEFT, CTRL_LEFT};
    case PcKey::right:
    case PcKey::kp_6: return Editing{RIGHT, CTRL_RIGHT};
    default: return std::nullopt;
  }
}

// Esc, Enter, Backspace, Tab and Space: {plain, Shift, Ctrl}; 0 for none.
struct Special {
  KeyCode plain, shift, ctrl;
};
std::optional<Special> special(PcKey key) {
  switch (key) {
    case PcKey::escape: return Special{ESC, SHIFT_ESC, CTRL_ESC};
    case PcKey::enter:
    case PcKey::kp_enter: return Special{ENTER, SHIFT_ENTER, CTRL_ENTER};
    case PcKey::backspace: return Special{BACKSPACE, SHIFT_BACKSPACE, CTRL_BACKSPACE};
    case PcKey::tab: return Special{TAB, SHIFT_TAB, 0};
    case PcKey::space: return Special{' ', SHIFT_SPACE, CTRL_SPACE};
    case PcKey::kp_minus: return Special{KEYPAD_MINUS, SHIFT_KEYPAD_MINUS, KEYPAD_MINUS};
    case PcKey::kp_plus: return Special{KEYPAD_PLUS, SHIFT_KEYPAD_PLUS, KEYPAD_PLUS};
    case PcKey::kp_multiply: return Special{KEYPAD_STAR, KEYPAD_STAR, KEYPAD_STAR};
    default: return std::nullopt;
  }
}

std::optional<KeyCode> nonzero(KeyCode k) { return k ? std::optional<KeyCode>{k} : std::nullopt; }

}  // namespace

std::optional<KeyCode> key_code(const KeyPress& press) {
  const PcKey key = press.key;
  const Modifiers m = press.mods;

  if (between(key, PcKey::f1, PcKey::f12)) {
    const int n = index_in(key, PcKey::f1) + 1;
    return m.alt ? alt_f(n) : m.ctrl ? ctrl_f(n) : m.shift ? shift_f(n) : f(n);
  }

  const bool letter = between(key, PcKey::a, PcKey::z);
  const bool digit = between(key, PcKey::digit_0, PcKey::digit_9);
  const char name = letter  ? static_cast<char>('A' + index_in(key, PcKey::a))
                    : digit ? static_cast<char>('0' + index_in(key, PcKey::digit_0))
                            : '\0';
  if (m.alt) {
    // Only letters and digits have Alt codes; Alt with anything else is no
    // key at all.
    return name ? std::optional<KeyCode>{keys::alt(name)} : std::nullopt;
  }

  // A keypad digit key types its digit when the text says so; otherwise it
  // is the editing key printed under the digit.
  if (between(key, PcKey::kp_0, PcKey::kp_decimal) && press.text != 0) {
    return m.ctrl ? std::optional<KeyCode>{keys::ctrl(static_cast<char>('0' + index_in(key, PcKey::kp_0)))}
                  : character(press.text);
  }
  if (const auto e = editing(key)) return m.ctrl ? nonzero(e->ctrl) : e->plain;
  if (const auto s = special(key)) return m.ctrl ? nonzero(s->ctrl) : m.shift ? nonzero(s->shift) : s->plain;
  if (key == PcKey::print_screen) return m.ctrl ? std::optional<KeyCode>{CTRL_PRTSC} : std::nullopt;

  if (m.ctrl) {
    if (name) return keys::ctrl(name);
    if (const auto c = character(press.text)) return keys::ctrl_character(static_cast<std::uint8_t>(*c));
    return std::nullopt;
  }
  // Any character key, the keypad's / included: what it typed.
  return character(press.text);
}

std::optional<KeyCode> PendingKeys::pop() {
  if (codes_.empty()) return std::nullopt;
  const KeyCode k = codes_.front();
  codes_.pop_front();
  return as_read(k, !codes_.empty());
}

}  // namespace sumwise::platform::graphics
