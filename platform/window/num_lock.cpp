#include "platform/window/num_lock.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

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
  // The server may drop what a connection sent last when the process goes
  // with data unread on it: ask for a reply (GetInputFocus, by hand, as Xlib
  // is not for a handler) and read until it comes, for a moment at most.
  const int fd = ConnectionNumber(g_rescue);
  const unsigned char ask[4] = {43, 0, 1, 0};
  if (write(fd, ask, sizeof ask) != static_cast<ssize_t>(sizeof ask)) return;
  unsigned char unit[32];
  for (;;) {
    pollfd in{fd, POLLIN, 0};
    if (poll(&in, 1, 300) <= 0) return;
    // Events, errors and this reply all come in units of 32 bytes.
    std::size_t got = 0;
    while (got < sizeof unit) {
      const ssize_t n = read(fd, unit + got, sizeof unit - got);
      if (n <= 0) return;
      got += static_cast<std::size_t>(n);
    }
    if (unit[0] == 1) return;  // a reply: everything before it is done
  }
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
