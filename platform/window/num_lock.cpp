#include "platform/window/num_lock.h"

#include <SDL_syswm.h>
#include <signal.h>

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

Display* g_rescue = nullptr;
unsigned g_rescue_mask = 0;
volatile sig_atomic_t g_rescue_armed = 0;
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

void arm_num_lock_rescue(SDL_Window* window, bool armed) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (armed && !g_rescue) {
    if (Display* d = x11_display(window)) {
      g_rescue = XOpenDisplay(DisplayString(d));
      if (g_rescue) g_rescue_mask = num_lock_mask(g_rescue);
    }
  }
  g_rescue_armed = armed && g_rescue != nullptr;
#else
  (void)window;
  (void)armed;
#endif
}

void num_lock_rescue_from_handler() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (g_rescue_armed == 0) return;
  g_rescue_armed = 0;
  XkbLockModifiers(g_rescue, XkbUseCoreKbd, g_rescue_mask, 0);
  XFlush(g_rescue);
#endif
}

void close_num_lock_rescue() {
#if defined(SDL_VIDEO_DRIVER_X11)
  g_rescue_armed = 0;
  if (g_rescue) XCloseDisplay(g_rescue);
  g_rescue = nullptr;
#endif
}

}  // namespace sumwise::platform::window
