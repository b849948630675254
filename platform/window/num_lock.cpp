#include "platform/window/num_lock.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#endif

namespace sumwise::platform::window {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
Display* x11_display(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

// The modifier bit that Num Lock sets in this server's keymap.
unsigned num_lock_mask(Display* d) { return XkbKeysymToModifiers(d, XK_Num_Lock); }
#endif

}  // namespace

std::optional<bool> num_lock(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (Display* d = x11_display(window)) {
    const unsigned mask = num_lock_mask(d);
    XkbStateRec state{};
    if (mask != 0 && XkbGetState(d, XkbUseCoreKbd, &state) == Success) return (state.locked_mods & mask) != 0;
  }
#else
  (void)window;
#endif
  return std::nullopt;
}

bool set_num_lock(SDL_Window* window, bool on) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (Display* d = x11_display(window)) {
    const unsigned mask = num_lock_mask(d);
    if (mask == 0 || !XkbLockModifiers(d, XkbUseCoreKbd, mask, on ? mask : 0)) return false;
    XFlush(d);
    return true;
  }
#else
  (void)window;
  (void)on;
#endif
  return false;
}

}  // namespace sumwise::platform::window
