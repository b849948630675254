// Key codes: a character key gives its code page 437 code (0 to 255), every
// other key a code from 256 up.  The terminal decoder produces these and the
// field-entry layer and the procedures compare with them.
#pragma once

#include <cstdint>

namespace sumwise::keys {

using KeyCode = std::uint16_t;

inline constexpr KeyCode ESC = 256;
inline constexpr KeyCode ENTER = 257;  // also keypad Enter
inline constexpr KeyCode BACKSPACE = 258;
inline constexpr KeyCode TAB = 259;
inline constexpr KeyCode KEYPAD_STAR = 260;
inline constexpr KeyCode HOME = 261;
inline constexpr KeyCode UP = 262;
inline constexpr KeyCode PGUP = 263;
inline constexpr KeyCode KEYPAD_MINUS = 264;
inline constexpr KeyCode LEFT = 265;
inline constexpr KeyCode RIGHT = 266;
inline constexpr KeyCode KEYPAD_PLUS = 267;
inline constexpr KeyCode END = 268;
inline constexpr KeyCode DOWN = 269;
inline constexpr KeyCode PGDN = 270;
inline constexpr KeyCode INS = 271;
inline constexpr KeyCode DEL = 272;
inline constexpr KeyCode SHIFT_ESC = 273;
inline constexpr KeyCode SHIFT_ENTER = 274;
inline constexpr KeyCode SHIFT_BACKSPACE = 275;
inline constexpr KeyCode SHIFT_TAB = 276;
inline constexpr KeyCode SHIFT_KEYPAD_MINUS = 277;
inline constexpr KeyCode SHIFT_KEYPAD_PLUS = 278;
inline constexpr KeyCode CTRL_ESC = 279;
inline constexpr KeyCode CTRL_ENTER = 280;  // also Ctrl with keypad Enter
inline constexpr KeyCode CTRL_BACKSPACE = 281;
inline constexpr KeyCode CTRL_PRTSC = 282;
inline constexpr KeyCode CTRL_HOME = 283;
inline constexpr KeyCode CTRL_PGUP = 284;
inline constexpr KeyCode CTRL_LEFT = 285;
inline constexpr KeyCode CTRL_RIGHT = 286;
inline constexpr KeyCode CTRL_END = 287;
inline constexpr KeyCode CTRL_PGDN = 288;
inline constexpr KeyCode SHIFT_SPACE = 289;
inline constexpr KeyCode CTRL_SPACE = 290;

inline constexpr KeyCode DIGIT_0 = '0';
inline constexpr KeyCode DIGIT_9 = '9';

// Ctrl with a character, by its code page 437 code as typed.
constexpr KeyCode ctrl_character(std::uint8_t c) { return static_cast<KeyCode>(512 + c); }

// Ctrl with a character key; letters are given in upper case (Ctrl-A is 577).
constexpr KeyCode ctrl(char c) {
  return ctrl_character(static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
}

// Alt with a letter or digit key (Alt-A is 1089, Alt-0 is 1072).
constexpr KeyCode alt(char c) {
  const auto u = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return static_cast<KeyCode>(1024 + u);
}

// Function keys F1 to F12, alone and with one modifier.
constexpr KeyCode f(int n) { return static_cast<KeyCode>(2048 + n); }
constexpr KeyCode ctrl_f(int n) { return static_cast<KeyCode>(2560 + n); }
constexpr KeyCode alt_f(int n) { return static_cast<KeyCode>(3072 + n); }
constexpr KeyCode shift_f(int n) { return static_cast<KeyCode>(3584 + n); }

// Shift or Ctrl with Esc, Enter, Space or keypad - and + has a code of its own
// only when no further key is already waiting when it is read; otherwise it
// reads as the plain key.  Every backend that can tell applies this.
constexpr KeyCode unmodified(KeyCode k) {
  switch (k) {
    case SHIFT_ESC: case CTRL_ESC: return ESC;
    case SHIFT_ENTER: case CTRL_ENTER: return ENTER;
    case SHIFT_SPACE: case CTRL_SPACE: return ' ';
    case SHIFT_KEYPAD_MINUS: return KEYPAD_MINUS;
    case SHIFT_KEYPAD_PLUS: return KEYPAD_PLUS;
    default: return k;
  }
}
constexpr KeyCode as_read(KeyCode k, bool another_waiting) {
  return another_waiting ? unmodified(k) : k;
}

constexpr bool is_digit(KeyCode k) { return k >= DIGIT_0 && k <= DIGIT_9; }
constexpr bool is_character(KeyCode k) { return k < 256; }

}  // namespace sumwise::keys
