// What the window needs of X itself, where SDL's video driver is X11: the
// connection to wait on and the size the window really has.  Elsewhere these
// report that they cannot.
#pragma once

#include <SDL.h>

#include <optional>
#include <utility>

namespace sumwise::platform::window {

// The descriptor of the window's X connection; -1 off X11.
int x11_connection(SDL_Window* window);
// Whether X events wait in the connection's own queue or its socket, after
// the requests made so far are sent.
bool x11_events_waiting(SDL_Window* window);
// The width and height the X window has on the server, which may differ
// from SDL's idea of it (full screen without a window manager).
std::optional<std::pair<int, int>> x11_window_size(SDL_Window* window);
// The serial that the next request to the server will have; 0 off X11.
unsigned long x11_next_request(SDL_Window* window);
// Takes out of the connection's queue the window's exposures that the
// server sent before it took request `serial`: a whole frame drawn by that
// request leaves nothing of them to draw.
void x11_drop_exposures_before(SDL_Window* window, unsigned long serial);

}  // namespace sumwise::platform::window
