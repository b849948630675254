// The keyboard's Num Lock, where the windowing system lets a program set it
// (X11, through XKB).  Elsewhere these report that they cannot.
#pragma once

#include <SDL.h>

#include <optional>

namespace sumwise::platform::window {

// Whether Num Lock is on; empty when it cannot be told.
std::optional<bool> num_lock(SDL_Window* window);
// Locks or unlocks it; false when that cannot be done.
bool set_num_lock(SDL_Window* window, bool on);

// For a crash, while this program keeps the lock switched on: a connection
// of its own (opened by the first arm) on which a fault's signal handler can
// switch it off, since the program's own may be in the middle of a request.
void arm_num_lock_rescue(SDL_Window* window, bool armed);
void num_lock_rescue_from_handler();
void close_num_lock_rescue();

}  // namespace sumwise::platform::window
