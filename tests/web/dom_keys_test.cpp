// The page's keydowns (`code`, `key`, modifiers) become the program's codes.
#include "platform/web/dom_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

using namespace sumwise;
using platform::graphics::Modifiers;

struct Case {
  std::string_view code;
  std::string_view key;  // the event's `key` when it is one character, else ""
  Modifiers mods;
  std::optional<keys::KeyCode> expected;
};

constexpr Modifiers NONE{};
constexpr Modifiers SHIFT{.shift = true};
constexpr Modifiers CTRL{.ctrl = true};
constexpr Modifiers ALT{.alt = true};

const Case CASES[] = {
    // The keys the program reads.
    {"Digit7", "7", NONE, '7'},
    {"Enter", "", NONE, keys::ENTER},
    {"NumpadEnter", "", NONE, keys::ENTER},
    {"Escape", "", NONE, keys::ESC},
    {"Backspace", "", NONE, keys::BACKSPACE},
    {"ArrowUp", "", NONE, keys::UP},
    {"ArrowDown", "", NONE, keys::DOWN},
    {"ArrowLeft", "", NONE, keys::LEFT},
    {"ArrowRight", "", NONE, keys::RIGHT},
    {"Escape", "", CTRL, keys::CTRL_ESC},
    {"Enter", "", CTRL, keys::CTRL_ENTER},
    {"Escape", "", SHIFT, keys::SHIFT_ESC},
    {"Space", " ", NONE, ' '},
    {"Tab", "", SHIFT, keys::SHIFT_TAB},
    // The keypad: digits with Num Lock, cursor keys without, as the text says.
    {"Numpad7", "7", NONE, '7'},
    {"Numpad7", "", NONE, keys::HOME},
    {"Numpad8", "", NONE, keys::UP},
    {"Numpad0", "", NONE, keys::INS},
    {"NumpadDecimal", "", NONE, keys::DEL},
    {"NumpadSubtract", "-", NONE, keys::KEYPAD_MINUS},
    {"NumpadAdd", "+", SHIFT, keys::SHIFT_KEYPAD_PLUS},
    {"NumpadMultiply", "*", NONE, keys::KEYPAD_STAR},
    // Letters by what the layout types; Ctrl and Alt with them.
    {"KeyA", "a", NONE, 'a'},
    {"KeyA", "A", SHIFT, 'A'},
    {"KeyQ", "a", CTRL, keys::ctrl('A')},  // a layout with A where Q is
    {"KeyM", "m", ALT, keys::alt('M')},
    {"KeyZ", "\xCE\xB6", ALT, keys::alt('Z')},  // a Greek layout: by the key's place
    {"Digit3", "3", ALT, keys::alt('3')},
    // Typed text of other layouts and punctuation: its code page 437 code.
    {"Semicolon", "\xC3\xB6", NONE, 0x94},  // o with diaeresis
    {"Minus", "-", NONE, '-'},
    {"Equal", "+", SHIFT, '+'},
    // Function keys, F10 and up included.
    {"F1", "", NONE, keys::f(1)},
    {"F10", "", NONE, keys::f(10)},
    {"F12", "", CTRL, keys::ctrl_f(12)},
    {"F13", "", NONE, std::nullopt},
    // A keyboard that names no physical key: what it types.
    {"", "7", NONE, '7'},
    // Keys with no code: nothing is read.
    {"", "", NONE, std::nullopt},
    {"AudioVolumeUp", "", NONE, std::nullopt},
    {"Semicolon", "\xE2\x82\xAC", NONE, std::nullopt},  // a euro sign: no code page 437 code
    {"Backquote", "ab", NONE, std::nullopt},            // a dead-key pair is no one character
    {"Quote", "\xC3", NONE, std::nullopt},              // a cut UTF-8 sequence
};

TEST(DomKeys, KeydownsReadAsTheirCodes) {
  for (const Case& c : CASES) {
    const auto got = platform::graphics::key_code(platform::web::key_press(c.code, c.key, c.mods));
    EXPECT_EQ(got, c.expected) << c.code << " \"" << c.key << "\" shift=" << c.mods.shift
                               << " ctrl=" << c.mods.ctrl << " alt=" << c.mods.alt;
  }
}

}  // namespace
