// A browser keydown as a PC key press: the event's `code` names the physical
// key, its `key` the text typed.  Plain C++, so the mapping is tested natively.
#pragma once

#include <string_view>

#include "platform/graphics/pc_keys.h"

namespace sumwise::platform::web {

// `text` is the event's `key` when that is one character (UTF-8), else empty.
graphics::KeyPress key_press(std::string_view code, std::string_view text, graphics::Modifiers mods);

}  // namespace sumwise::platform::web
