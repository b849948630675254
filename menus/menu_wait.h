// The field-entry wait that both menus run.
#pragma once

#include <initializer_list>

#include "screen/keys.h"

namespace sumwise::menus {

// Runs the wait with Ctrl-Esc, Ctrl-Enter and `also` as alert keys.
// Ctrl-Enter takes what is highlighted or typed: the field it ended and
// every one after it complete as with Enter, and the wait goes on.  False
// when Ctrl-Esc leaves the menu at once; true when the wait ended otherwise
// (completed_field() and last_key() say how).
bool menu_wait(std::initializer_list<keys::KeyCode> also = {});

}  // namespace sumwise::menus
