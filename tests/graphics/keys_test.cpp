// The PC keyboard rules: physical key, modifiers and typed text to key code,
// the rule for special codes when a further key is waiting, and the bound
// on the keys that wait.
#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/pc_keys.h"

namespace sumwise::platform::graphics {
namespace {

using namespace keys;
using K = PcKey;

constexpr Modifiers NONE{};
constexpr Modifiers SHIFT{.shift = true};
constexpr Modifiers CTRL{.ctrl = true};
constexpr Modifiers ALT{.alt = true};
constexpr Modifiers CTRL_ALT{.ctrl = true, .alt = true};

struct Case {
  const char* what;
  KeyPress press;
  std::optional<KeyCode> code;
};

const Case CASES[] = {
    // Character keys give what they typed, in code page 437.
    {"a", {K::a, NONE, U'a'}, 'a'},
    {"Shift-a", {K::a, SHIFT, U'A'}, 'A'},
    {"7", {K::digit_7, NONE, U'7'}, '7'},
    {"Shift-7 types &", {K::digit_7, SHIFT, U'&'}, '&'},
    {"e acute", {K::other_character, NONE, U'\u00E9'}, 0x82},
    {"plus on the main keys", {K::other_character, SHIFT, U'+'}, '+'},
    {"a character outside the code page", {K::other_character, NONE, U'\u20AC'}, std::nullopt},
    {"a dead key types nothing", {K::other_character, NONE, 0}, std::nullopt},
    {"Space", {K::space, NONE, U' '}, ' '},
    // Ctrl and Alt with letters and digits.
    {"Ctrl-a", {K::a, CTRL, 0}, 577},
    {"Ctrl-z", {K::z, CTRL, 0}, 602},
    {"Ctrl-5", {K::digit_5, CTRL, 0}, 512 + '5'},
    {"Ctrl with a typed punctuation", {K::other_character, CTRL, U'['}, 512 + '['},
    {"Alt-a", {K::a, ALT, U'a'}, 1089},
    {"Alt-0", {K::digit_0, ALT, 0}, 1072},
    {"Ctrl-Alt-x reads as Alt-x", {K::x, CTRL_ALT, 0}, alt('X')},
    {"Alt with punctuation has no code", {K::other_character, ALT, U','}, std::nullopt},
    {"Alt-Esc has no code", {K::escape, ALT, 0}, std::nullopt},
    // Function keys, alone and with each modifier.
    {"F1", {K::f1, NONE, 0}, 2049},
    {"F10", {K::f10, NONE, 0}, 2058},
    {"F12", {K::f12, NONE, 0}, 2060},
    {"Ctrl-F1", {K::f1, CTRL, 0}, 2561},
    {"Alt-F12", {K::f12, ALT, 0}, 3084},
    {"Shift-F11", {K::f11, SHIFT, 0}, 3595},
    // Esc, Enter, Backspace, Tab, Space with Shift and Ctrl.
    {"Esc", {K::escape, NONE, 0}, ESC},
    {"Shift-Esc", {K::escape, SHIFT, 0}, SHIFT_ESC},
    {"Ctrl-Esc", {K::escape, CTRL, 0}, CTRL_ESC},
    {"Enter", {K::enter, NONE, U'\r'}, ENTER},
    {"Shift-Enter", {K::enter, SHIFT, 0}, SHIFT_ENTER},
    {"Ctrl-Enter", {K::enter, CTRL, 0}, CTRL_ENTER},
    {"keypad Enter", {K::kp_enter, NONE, 0}, ENTER},
    {"Ctrl with keypad Enter", {K::kp_enter, CTRL, 0}, CTRL_ENTER},
    {"Backspace", {K::backspace, NONE, 0}, BACKSPACE},
    {"Shift-Backspace", {K::backspace, SHIFT, 0}, SHIFT_BACKSPACE},
    {"Ctrl-Backspace", {K::backspace, CTRL, 0}, CTRL_BACKSPACE},
    {"Tab", {K::tab, NONE, U'\t'}, TAB},
    {"Shift-Tab", {K::tab, SHIFT, 0}, SHIFT_TAB},
    {"Ctrl-Tab has no code", {K::tab, CTRL, 0}, std::nullopt},
    {"Shift-Space", {K::space, SHIFT, U' '}, SHIFT_SPACE},
    {"Ctrl-Space", {K::space, CTRL, 0}, CTRL_SPACE},
    {"Ctrl-PrtSc", {K::print_screen, CTRL, 0}, CTRL_PRTSC},
    {"PrtSc alone has no code", {K::print_screen, NONE, 0}, std::nullopt},
    // The cursor block, alone, with Shift and with Ctrl.
    {"Home", {K::home, NONE, 0}, HOME},
    {"Up", {K::up, NONE, 0}, UP},
    {"PgUp", {K::page_up, NONE, 0}, PGUP},
    {"Left", {K::left, NONE, 0}, LEFT},
    {"Right", {K::right, NONE, 0}, RIGHT},
    {"End", {K::end, NONE, 0}, END},
    {"Down", {K::down, NONE, 0}, DOWN},
    {"PgDn", {K::page_down, NONE, 0}, PGDN},
    {"Ins", {K::insert, NONE, 0}, INS},
    {"Del", {K::del, NONE, 0}, DEL},
    {"Shift-Left is Left", {K::left, SHIFT, 0}, LEFT},
    {"Ctrl-Home", {K::home, CTRL, 0}, CTRL_HOME},
    {"Ctrl-PgUp", {K::page_up, CTRL, 0}, CTRL_PGUP},
    {"Ctrl-Left", {K::left, CTRL, 0}, CTRL_LEFT},
    {"Ctrl-Right", {K::right, CTRL, 0}, CTRL_RIGHT},
    {"Ctrl-End", {K::end, CTRL, 0}, CTRL_END},
    {"Ctrl-PgDn", {K::page_down, CTRL, 0}, CTRL_PGDN},
    {"Ctrl-Up has no code", {K::up, CTRL, 0}, std::nullopt},
    // The keypad: a digit when it typed one, else the key under the digit.
    {"keypad 7 typing 7", {K::kp_7, NONE, U'7'}, '7'},
    {"keypad 7 without Num Lock", {K::kp_7, NONE, 0}, HOME},
    {"keypad 0 typing 0", {K::kp_0, NONE, U'0'}, '0'},
    {"keypad 0 without Num Lock", {K::kp_0, NONE, 0}, INS},
    {"keypad . without Num Lock", {K::kp_decimal, NONE, 0}, DEL},
    {"keypad decimal comma", {K::kp_decimal, NONE, U','}, ','},
    {"keypad 8 without Num Lock", {K::kp_8, NONE, 0}, UP},
    {"keypad 2 without Num Lock", {K::kp_2, NONE, 0}, DOWN},
    {"keypad 4 without Num Lock", {K::kp_4, NONE, 0}, LEFT},
    {"keypad 6 without Num Lock", {K::kp_6, NONE, 0}, RIGHT},
    {"keypad 1 without Num Lock", {K::kp_1, NONE, 0}, END},
    {"keypad 3 without Num Lock", {K::kp_3, NONE, 0}, PGDN},
    {"keypad 9 without Num Lock", {K::kp_9, NONE, 0}, PGUP},
    {"keypad 5 without Num Lock has no code", {K::kp_5, NONE, 0}, std::nullopt},
    {"Ctrl with keypad 7 without Num Lock", {K::kp_7, CTRL, 0}, CTRL_HOME},
    {"keypad -", {K::kp_minus, NONE, U'-'}, KEYPAD_MINUS},
    {"keypad +", {K::kp_plus, NONE, U'+'}, KEYPAD_PLUS},
    {"Shift with keypad -", {K::kp_minus, SHIFT, U'-'}, SHIFT_KEYPAD_MINUS},
    {"Shift with keypad +", {K::kp_plus, SHIFT, U'+'}, SHIFT_KEYPAD_PLUS},
    {"Ctrl with keypad - is keypad -", {K::kp_minus, CTRL, 0}, KEYPAD_MINUS},
    {"keypad *", {K::kp_multiply, NONE, U'*'}, KEYPAD_STAR},
    {"keypad /", {K::kp_divide, NONE, U'/'}, '/'},
    {"no key", {K::none, NONE, 0}, std::nullopt},
};

TEST(PcKeys, EachPressGivesItsCode) {
  for (const Case& c : CASES) EXPECT_EQ(key_code(c.press), c.code) << c.what;
}

TEST(PendingKeys, ASpecialCodeCountsOnlyWhenNoFurtherKeyIsWaiting) {
  PendingKeys pending;
  EXPECT_EQ(pending.pop(), std::nullopt);

  for (const KeyCode k : {SHIFT_ESC, CTRL_ESC, SHIFT_ENTER, CTRL_ENTER, SHIFT_SPACE, CTRL_SPACE,
                          SHIFT_KEYPAD_MINUS, SHIFT_KEYPAD_PLUS}) {
    SCOPED_TRACE(k);
    pending.push(k);
    pending.push('1');
    EXPECT_EQ(pending.pop(), unmodified(k)) << "another key waits";
    EXPECT_EQ(pending.pop(), KeyCode{'1'});
    pending.push(k);
    EXPECT_EQ(pending.pop(), k) << "nothing waits";
    pending.push(k);
    EXPECT_EQ(pending.pop(true), unmodified(k)) << "the backend knows of one more";
  }
  // Other codes are never changed.
  pending.push(CTRL_HOME);
  pending.push(ESC);
  EXPECT_EQ(pending.pop(), CTRL_HOME);
  EXPECT_EQ(pending.pop(), ESC);
  EXPECT_TRUE(pending.empty());
}

TEST(PendingKeys, HoldsTheKeyboardsTypeaheadAndDropsTheKeysPastIt) {
  PendingKeys pending;
  for (KeyCode k = 0; k < 40; ++k) pending.push(k);
  EXPECT_EQ(pending.size(), TYPEAHEAD);
  EXPECT_EQ(pending.pop(), KeyCode{0}) << "the oldest keys are the ones kept";
  pending.push(ESC);  // a key read makes room for one more
  pending.push(ENTER);
  std::vector<KeyCode> rest;
  while (const auto k = pending.pop()) rest.push_back(*k);
  ASSERT_EQ(rest.size(), TYPEAHEAD);
  EXPECT_EQ(rest.front(), KeyCode{1});
  EXPECT_EQ(rest.back(), ESC);
}

}  // namespace
}  // namespace sumwise::platform::graphics
