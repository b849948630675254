#include "platform/terminal/key_map.h"

#include "platform/cp437.h"

namespace sumwise::platform::terminal::key_map {

namespace k = keys;
using keys::KeyCode;

namespace {

// Modifier bits as the terminals number them (the parameter is 1 + these).
constexpr int SHIFT = 1, ALT = 2, CTRL = 4;
// Caps Lock and Num Lock, which some protocols report: they change nothing.
constexpr int LOCKS = 64 | 128;

std::optional<KeyCode> navigation(KeyCode base, int mods) {
  if (mods == 0 || mods == SHIFT) return base;
  if (mods != CTRL) return std::nullopt;
  switch (base) {
    case k::HOME: return k::CTRL_HOME;
    case k::END: return k::CTRL_END;
    case k::LEFT: return k::CTRL_LEFT;
    case k::RIGHT: return k::CTRL_RIGHT;
    case k::PGUP: return k::CTRL_PGUP;
    case k::PGDN: return k::CTRL_PGDN;
    default: return std::nullopt;
  }
}

std::optional<KeyCode> function_key(int n, int mods) {
  switch (mods) {
    case 0: return k::f(n);
    case SHIFT: return k::shift_f(n);
    case CTRL: return k::ctrl_f(n);
    case ALT: return k::alt_f(n);
    default: return std::nullopt;
  }
}

// The final letters that CSI and SS3 share: the cursor keys, Home and End,
// and F1 to F4.
constexpr std::string_view CURSOR_OR_PF_FINALS = "ABCDHFPQRS";
std::optional<KeyCode> cursor_or_pf_key(char final, int mods) {
  switch (final) {
    case 'A': return navigation(k::UP, mods);
    case 'B': return navigation(k::DOWN, mods);
    case 'C': return navigation(k::RIGHT, mods);
    case 'D': return navigation(k::LEFT, mods);
    case 'H': return navigation(k::HOME, mods);
    case 'F': return navigation(k::END, mods);
    case 'P': return function_key(1, mods);
    case 'Q': return function_key(2, mods);
    case 'R': return function_key(3, mods);
    case 'S': return function_key(4, mods);
    default: return std::nullopt;
  }
}

// A key with up to one of Shift and Ctrl that has its own code when shifted
// or controlled (Enter, Esc, Backspace, Tab, Space, keypad - and +).
std::optional<KeyCode> pick(int mods, KeyCode plain, std::optional<KeyCode> shifted,
                            std::optional<KeyCode> controlled) {
  if (mods == 0) return plain;
  if (mods == SHIFT) return shifted;
  if (mods == CTRL) return controlled;
  return std::nullopt;
}

}  // namespace

std::optional<KeyCode> printable(char32_t c) {
  if (c < 0x20 || c == 0x7F) return std::nullopt;
  return unicode_to_cp437(c);
}

KeyCode control_byte(unsigned char b, std::optional<unsigned char> backspace) {
  switch (b) {
    case 0: return k::CTRL_SPACE;
    case 8:
    case 0x7F: return backspace && *backspace != b ? k::CTRL_BACKSPACE : k::BACKSPACE;
    case 9: return k::TAB;
    case 10:
    case 13: return k::ENTER;
    case 0x1B: return k::ESC;
    default: return k::ctrl(static_cast<char>(b + 64));  // Ctrl-A is 1
  }
}

namespace {

// The control byte that Ctrl with this character sends where the terminal
// reports no modifiers (@ A-Z [ \ ] ^ _ and their lower case, and ?).
std::optional<unsigned char> control_byte_of(std::uint32_t c) {
  if (c >= '@' && c <= '_') return static_cast<unsigned char>(c - '@');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 1);
  if (c == '?') return 0x7F;
  return std::nullopt;
}

// A key given as its character (or the keyboard protocol's number for it)
// and modifiers: CSI code;mods u and CSI 27;mods;code ~.
std::optional<KeyCode> character_key(std::uint32_t code, int mods, std::optional<unsigned char> backspace) {
  switch (code) {
    case 13:
    case 57414:  // keypad Enter
      return pick(mods, k::ENTER, k::SHIFT_ENTER, k::CTRL_ENTER);
    case 27: return pick(mods, k::ESC, k::SHIFT_ESC, k::CTRL_ESC);
    case 8:
    case 127: return pick(mods, k::BACKSPACE, k::SHIFT_BACKSPACE, k::CTRL_BACKSPACE);
    case 9: return pick(mods, k::TAB, k::SHIFT_TAB, std::nullopt);
    case 32: return pick(mods, ' ', k::SHIFT_SPACE, k::CTRL_SPACE);
    case 57411: return pick(mods, k::KEYPAD_STAR, std::nullopt, std::nullopt);
    case 57412: return pick(mods, k::KEYPAD_MINUS, k::SHIFT_KEYPAD_MINUS, std::nullopt);
    case 57413: return pick(mods, k::KEYPAD_PLUS, k::SHIFT_KEYPAD_PLUS, std::nullopt);
    case 57361:  // Print Screen
      if (mods == CTRL) return k::CTRL_PRTSC;
      return std::nullopt;
    default: break;
  }
  if (code >= 57399 && code <= 57408)
    code = '0' + (code - 57399);  // keypad digits
  else if (code == 57409)
    code = '.';
  else if (code == 57410)
    code = '/';
  else if (code == 57415)
    code = '=';
  else if (code >= 57417 && code <= 57426) {
    constexpr KeyCode pad[] = {k::LEFT, k::RIGHT, k::UP,  k::DOWN, k::PGUP,
                               k::PGDN, k::HOME,  k::END, k::INS,  k::DEL};
    return navigation(pad[code - 57417], mods);
  }

  const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  const bool digit = code >= '0' && code <= '9';
  // Ctrl with a key that has a control byte reads as that byte does, so that
  // a key means the same whether the terminal reports it in full or not:
  // Ctrl-I stays Tab, Ctrl-M and Ctrl-J Enter, Ctrl-[ Esc, Ctrl-H Backspace.
  if ((mods & ~SHIFT) == CTRL) {
    if (const auto b = control_byte_of(code)) return control_byte(*b, backspace);
  }
  if ((mods & CTRL) != 0) {
    if ((mods & ALT) != 0 || code < 0x21 || code > 0x7E) return std::nullopt;
    if (!letter && mods != CTRL) return std::nullopt;
    return k::ctrl(static_cast<char>(code));
  }
  if ((mods & ALT) != 0) {
    if (!(letter || digit)) return std::nullopt;
    return k::alt(static_cast<char>(code));
  }
  if (mods == SHIFT && code >= 'a' && code <= 'z') code -= 'a' - 'A';
  return printable(code);
}

}  // namespace

std::optional<std::pair<int, int>> position_report(std::string_view params, char intermediate, char final) {
  if (intermediate != 0 || final != 'R' || params.find_first_not_of("0123456789;") != std::string_view::npos)
    return std::nullopt;
  const Params p = parse_params(params);
  if (p.values.size() != 2 || p.at(0, 1) == 1) return std::nullopt;
  return std::pair(p.at(0, 1), p.at(1, 1));
}

bool is_reply(std::string_view params, char intermediate, char final) {
  return (!params.empty() &&
          (params[0] == '?' || params[0] == '>' || params[0] == '<' || params[0] == '=')) ||
         position_report(params, intermediate, final).has_value();
}

std::optional<KeyCode> alt_key(unsigned char c) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (letter || (c >= '0' && c <= '9')) return k::alt(static_cast<char>(c));
  return std::nullopt;
}

std::optional<KeyCode> linux_console_function_key(unsigned char c) {
  if (c >= 'A' && c <= 'E') return k::f(c - 'A' + 1);
  return std::nullopt;
}

std::optional<KeyCode> csi_key(std::string_view params, char intermediate, char final,
                               std::optional<unsigned char> backspace) {
  if (is_reply(params, intermediate, final) || intermediate != 0) return std::nullopt;
  const Params p = parse_params(params);
  const int mods = (p.at(1, 1) - 1) & ~LOCKS;
  if (mods < 0 || (mods & ~(SHIFT | ALT | CTRL)) != 0) return std::nullopt;
  if (CURSOR_OR_PF_FINALS.find(final) != std::string_view::npos) return cursor_or_pf_key(final, mods);
  switch (final) {
    case 'Z': return k::SHIFT_TAB;
    case 'u': return character_key(static_cast<std::uint32_t>(p.at(0, 0)), mods, backspace);
    case '~': break;
    default: return std::nullopt;
  }
  const int n = p.at(0, 0);
  switch (n) {
    case 1:
    case 7: return navigation(k::HOME, mods);
    case 2: return navigation(k::INS, mods);
    case 3: return navigation(k::DEL, mods);
    case 4:
    case 8: return navigation(k::END, mods);
    case 5: return navigation(k::PGUP, mods);
    case 6: return navigation(k::PGDN, mods);
    case 27: {  // modifyOtherKeys: CSI 27 ; mods ; code ~
      const int m = (p.at(1, 1) - 1) & ~LOCKS;
      return character_key(static_cast<std::uint32_t>(p.at(2, 0)), m, backspace);
    }
    default: break;
  }
  if (n >= 11 && n <= 15) return function_key(n - 10, mods);
  if (n >= 17 && n <= 21) return function_key(n - 11, mods);
  if (n == 23 || n == 24) return function_key(n - 12, mods);
  // The VT220 numbering F13-F20 that the Linux console and rxvt send for
  // Shift with F3-F10 (their Shift-F1 and Shift-F2 are plain F11 and F12).
  if (mods == 0) {
    switch (n) {
      case 25: return k::shift_f(3);
      case 26: return k::shift_f(4);
      case 28: return k::shift_f(5);
      case 29: return k::shift_f(6);
      case 31: return k::shift_f(7);
      case 32: return k::shift_f(8);
      case 33: return k::shift_f(9);
      case 34: return k::shift_f(10);
      default: break;
    }
  }
  return std::nullopt;
}

std::optional<KeyCode> ss3_key(int modifier, char final) {
  const int mods = (modifier > 0 ? modifier - 1 : 0) & ~LOCKS;
  if (CURSOR_OR_PF_FINALS.find(final) != std::string_view::npos) return cursor_or_pf_key(final, mods);
  switch (final) {
    case 'M': return pick(mods, k::ENTER, k::SHIFT_ENTER, k::CTRL_ENTER);
    case 'k': return pick(mods, k::KEYPAD_PLUS, k::SHIFT_KEYPAD_PLUS, std::nullopt);
    case 'm': return pick(mods, k::KEYPAD_MINUS, k::SHIFT_KEYPAD_MINUS, std::nullopt);
    case 'j': return pick(mods, k::KEYPAD_STAR, std::nullopt, std::nullopt);
    default: break;
  }
  if (mods != 0 && mods != SHIFT) return std::nullopt;
  if (final >= 'p' && final <= 'y') return static_cast<KeyCode>('0' + (final - 'p'));
  switch (final) {
    case 'o': return '/';
    case 'l': return ',';
    case 'n': return '.';
    case 'X': return '=';
    default: return std::nullopt;
  }
}

Params parse_params(std::string_view s) {
  Params p;
  int value = -1;
  bool sub = false;  // past a ':' in this field: ignored
  for (const char c : s) {
    if (c == ';') {
      p.values.push_back(value);
      value = -1;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 1'000'000) value = 1'000'000;
    }
  }
  p.values.push_back(value);
  return p;
}

}  // namespace sumwise::platform::terminal::key_map
