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

}  // namespace sumwise::platform::window
