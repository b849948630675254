#include "platform/window/x11.h"

#include <SDL_syswm.h>

namespace sumwise::platform::window {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
bool x11_info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}
#endif

}  // namespace

int x11_connection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (x11_info(window, info)) return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
  return -1;
}

bool x11_events_waiting(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (x11_info(window, info)) return XEventsQueued(info.info.x11.display, QueuedAfterFlush) > 0;
#else
  (void)window;
#endif
  return false;
}

std::optional<std::pair<int, int>> x11_window_size(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!x11_info(window, info)) return std::nullopt;
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth) == 0)
    return std::nullopt;
  return std::pair{static_cast<int>(w), static_cast<int>(h)};
#else
  (void)window;
  return std::nullopt;
#endif
}

unsigned long x11_next_request(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (x11_info(window, info)) return NextRequest(info.info.x11.display);
#else
  (void)window;
#endif
  return 0;
}

void x11_drop_exposures_before(SDL_Window* window, unsigned long serial) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!x11_info(window, info)) return;
  struct Stale {
    ::Window window;
    unsigned long serial;
  } stale{info.info.x11.window, serial};
  const auto is_stale = [](Display*, XEvent* e, XPointer arg) -> Bool {
    const auto* s = reinterpret_cast<const Stale*>(arg);
    return e->type == Expose && e->xexpose.window == s->window && e->xexpose.serial < s->serial;
  };
  XEvent e;
  while (XCheckIfEvent(info.info.x11.display, &e, is_stale, reinterpret_cast<XPointer>(&stale))) {
  }
#else
  (void)window;
  (void)serial;
#endif
}

}  // namespace sumwise::platform::window
