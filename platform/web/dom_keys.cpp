#include "platform/web/dom_keys.h"

#include <array>
#include <utility>

#include "platform/utf8.h"

namespace sumwise::platform::web {

namespace {

using graphics::PcKey;

// The keys whose `code` is not of the KeyX / DigitN / FN / NumpadN forms.
constexpr std::array<std::pair<std::string_view, PcKey>, 28> NAMED = {{
    {"Space", PcKey::space},
    {"Escape", PcKey::escape},
    {"Enter", PcKey::enter},
    {"Backspace", PcKey::backspace},
    {"Tab", PcKey::tab},
    {"Insert", PcKey::insert},
    {"Delete", PcKey::del},
    {"Home", PcKey::home},
    {"End", PcKey::end},
    {"PageUp", PcKey::page_up},
    {"PageDown", PcKey::page_down},
    {"ArrowUp", PcKey::up},
    {"ArrowDown", PcKey::down},
    {"ArrowLeft", PcKey::left},
    {"ArrowRight", PcKey::right},
    {"NumpadDecimal", PcKey::kp_decimal},
    {"NumpadComma", PcKey::kp_decimal},
    {"NumpadEnter", PcKey::kp_enter},
    {"NumpadAdd", PcKey::kp_plus},
    {"NumpadSubtract", PcKey::kp_minus},
    {"NumpadMultiply", PcKey::kp_multiply},
    {"NumpadDivide", PcKey::kp_divide},
    {"PrintScreen", PcKey::print_screen},
    // Keys that some browsers report for the keypad without Num Lock.
    {"NumpadHome", PcKey::kp_7},
    {"NumpadEnd", PcKey::kp_1},
    {"NumpadPageUp", PcKey::kp_9},
    {"NumpadPageDown", PcKey::kp_3},
    {"NumpadInsert", PcKey::kp_0},
}};

PcKey offset(PcKey first, int n) { return static_cast<PcKey>(static_cast<int>(first) + n); }

// The one code point of a UTF-8 text, or 0 when it is empty, more than one
// character or not UTF-8.
char32_t one_character(std::string_view s) {
  const auto c = utf8::decode(s);
  return c.status == utf8::Decoded::Status::character && c.length == s.size() ? c.code : 0;
}

PcKey physical(std::string_view code, char32_t text) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    // A letter key is named by what it types in the layout, where that is a
    // letter (KeyQ types "a" on some layouts); else by its place.
    if (text >= 'a' && text <= 'z') return offset(PcKey::a, static_cast<int>(text - 'a'));
    if (text >= 'A' && text <= 'Z') return offset(PcKey::a, static_cast<int>(text - 'A'));
    return offset(PcKey::a, code[3] - 'A');
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return offset(PcKey::digit_0, code[5] - '0');
  }
  if (code.size() == 7 && code.starts_with("Numpad") && code[6] >= '0' && code[6] <= '9') {
    return offset(PcKey::kp_0, code[6] - '0');
  }
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    int n = 0;
    for (const char c : code.substr(1)) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : 99;
    if (n >= 1 && n <= 12) return offset(PcKey::f1, n - 1);
  }
  for (const auto& [name, key] : NAMED) {
    if (code == name) return key;
  }
  // Punctuation and the keys of other layouts: whatever they type.
  return text != 0 ? PcKey::other_character : PcKey::none;
}

}  // namespace

graphics::KeyPress key_press(std::string_view code, std::string_view text, graphics::Modifiers mods) {
  const char32_t typed = one_character(text);
  return {physical(code, typed), mods, typed};
}

}  // namespace sumwise::platform::web
