// SDL's key events onto the PC keyboard of platform/graphics.
#include "platform/window/window.h"

namespace sumwise::platform::window {

using graphics::PcKey;

namespace {

PcKey offset(PcKey first, int by) { return static_cast<PcKey>(static_cast<int>(first) + by); }

}  // namespace

PcKey pc_key(const SDL_Keysym& key) {
  // Letters and digits by what the layout puts on the key, so Ctrl-Z is the
  // key that types z; the digit row by its place where the layout types
  // something else there unshifted.
  const SDL_Keycode k = key.sym;
  const SDL_Scancode s = key.scancode;
  if (k >= SDLK_a && k <= SDLK_z) return offset(PcKey::a, k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return offset(PcKey::digit_0, k - SDLK_0);
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return offset(PcKey::digit_1, s - SDL_SCANCODE_1);
  if (s == SDL_SCANCODE_0) return PcKey::digit_0;
  // A layout without Latin letters still has Ctrl and Alt with them.
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z && (k & SDLK_SCANCODE_MASK) == 0 && k >= 0x80)
    return offset(PcKey::a, s - SDL_SCANCODE_A);
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return offset(PcKey::f1, s - SDL_SCANCODE_F1);
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) return offset(PcKey::kp_1, s - SDL_SCANCODE_KP_1);
  switch (s) {
    case SDL_SCANCODE_SPACE: return PcKey::space;
    case SDL_SCANCODE_ESCAPE: return PcKey::escape;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2: return PcKey::enter;
    case SDL_SCANCODE_BACKSPACE: return PcKey::backspace;
    case SDL_SCANCODE_TAB: return PcKey::tab;
    case SDL_SCANCODE_INSERT: return PcKey::insert;
    case SDL_SCANCODE_DELETE: return PcKey::del;
    case SDL_SCANCODE_HOME: return PcKey::home;
    case SDL_SCANCODE_END: return PcKey::end;
    case SDL_SCANCODE_PAGEUP: return PcKey::page_up;
    case SDL_SCANCODE_PAGEDOWN: return PcKey::page_down;
    case SDL_SCANCODE_UP: return PcKey::up;
    case SDL_SCANCODE_DOWN: return PcKey::down;
    case SDL_SCANCODE_LEFT: return PcKey::left;
    case SDL_SCANCODE_RIGHT: return PcKey::right;
    case SDL_SCANCODE_KP_0: return PcKey::kp_0;
    case SDL_SCANCODE_KP_PERIOD:
    case SDL_SCANCODE_KP_COMMA: return PcKey::kp_decimal;
    case SDL_SCANCODE_KP_ENTER: return PcKey::kp_enter;
    case SDL_SCANCODE_KP_PLUS: return PcKey::kp_plus;
    case SDL_SCANCODE_KP_MINUS: return PcKey::kp_minus;
    case SDL_SCANCODE_KP_MULTIPLY: return PcKey::kp_multiply;
    case SDL_SCANCODE_KP_DIVIDE: return PcKey::kp_divide;
    case SDL_SCANCODE_PRINTSCREEN:
    case SDL_SCANCODE_SYSREQ: return PcKey::print_screen;
    default: break;
  }
  // Modifiers, locks and keys with no character have no use; every other
  // key types something (its text tells what).
  if (k & SDLK_SCANCODE_MASK) return PcKey::none;
  return k >= SDLK_SPACE ? PcKey::other_character : PcKey::none;
}

graphics::Modifiers modifiers(Uint16 mod) {
  return {.shift = (mod & KMOD_SHIFT) != 0, .ctrl = (mod & KMOD_CTRL) != 0, .alt = (mod & KMOD_ALT) != 0};
}

}  // namespace sumwise::platform::window
