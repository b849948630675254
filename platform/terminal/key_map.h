// The key codes that a terminal's bytes stand for, once the decoder's
// grammar has cut them into a byte, a character or a control sequence's
// parts.  Pure functions: no state, no timing, no replies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/keys.h"

namespace sumwise::platform::terminal::key_map {

// A control byte (C0 or DEL) typed as itself.  Line feed is Enter: alacritty
// sends it for keypad Enter, and Ctrl-J is Enter to every shell.  Where the
// Backspace key's byte is known, the other of BS and DEL is what Ctrl with
// it sends.
keys::KeyCode control_byte(unsigned char b, std::optional<unsigned char> backspace);

// A character typed as itself, by its code page 437 code; none for a
// control character or one code page 437 lacks.
std::optional<keys::KeyCode> printable(char32_t c);

// Esc and then this byte: Alt with a letter or a digit.
std::optional<keys::KeyCode> alt_key(unsigned char c);

// The Linux console's F1 to F5: ESC [ [ and a letter from A to E.
std::optional<keys::KeyCode> linux_console_function_key(unsigned char c);

// The Linux console's keypad in application mode sends ESC O l, S, R for
// + - * (where other terminals send F4 and F3 for ESC O S and R): its own
// strings for them, which win over ss3_key.
struct KeyString {
  std::string_view bytes;
  keys::KeyCode code;
};
inline constexpr KeyString LINUX_CONSOLE_KEYPAD[] = {
    {"\x1bOl", keys::KEYPAD_PLUS},
    {"\x1bOS", keys::KEYPAD_MINUS},
    {"\x1bOR", keys::KEYPAD_STAR},
};

// The row and column of a cursor position report (CSI row ; column R) on
// any row but the first, where a modified F3 looks the same; empty for
// anything else.
std::optional<std::pair<int, int>> position_report(std::string_view params, char intermediate, char final);
// Private parameters (a first byte ? > < or =) or a position report: an
// answer to a query, never a key.
bool is_reply(std::string_view params, char intermediate, char final);

// A control sequence: ESC [ (or CSI), the parameter bytes (0x30-0x3F), at
// most one intermediate byte (0x20-0x2F, 0 for none) and the final byte.
std::optional<keys::KeyCode> csi_key(std::string_view params, char intermediate, char final,
                                     std::optional<unsigned char> backspace);

// An SS3 key: ESC O (or SS3), a modifier parameter (0 for none) and the
// final byte.
std::optional<keys::KeyCode> ss3_key(int modifier, char final);

// A sequence's parameters as numbers.
struct Params {
  std::vector<int> values;  // the first sub-field of each; -1 when empty
  [[nodiscard]] int at(std::size_t i, int fallback) const {
    return i < values.size() && values[i] >= 0 ? values[i] : fallback;
  }
};
Params parse_params(std::string_view s);

}  // namespace sumwise::platform::terminal::key_map
