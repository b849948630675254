// sumwise_sdl_floor: the least an SDL program does to show one frame in a
// window like the window edition's: the same hints, a window of the same
// size, one opaque frame scaled into its surface and handed over, then a
// blocked wait for the window to close or a signal.  The window bench sets
// the window edition's start-up and memory beside it.
#include <SDL.h>

#include <cstdint>

int main(int, char**) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
  constexpr int WIDTH = 640, HEIGHT = 400, SCALE = 2;
  SDL_Window* window = SDL_CreateWindow("SUMWISE floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        WIDTH * SCALE, HEIGHT * SCALE, SDL_WINDOW_RESIZABLE);
  SDL_Surface* screen = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_ARGB8888);
  if (screen == nullptr || frame == nullptr) return 1;
  // Opaque magenta, the title screen's own background.
  SDL_FillRect(frame, nullptr, SDL_MapRGB(frame->format, 0xAA, 0x00, 0xAA));
  SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
  SDL_Rect to{0, 0, WIDTH * SCALE, HEIGHT * SCALE};
  SDL_BlitScaled(frame, nullptr, screen, &to);
  SDL_UpdateWindowSurface(window);
  SDL_Event e;
  while (SDL_WaitEvent(&e) != 0 && e.type != SDL_QUIT) {
  }
  SDL_FreeSurface(frame);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
