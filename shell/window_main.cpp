// The sumwise-window program: the drill in a desktop window of its own.
#include <cstdio>
#include <string>

#include "platform/window/window.h"
#include "shell/tallytot.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s\n(sumwise-window takes no arguments)\n", argv[0]);
    return 2;
  }
  std::string error;
  auto window = sumwise::platform::window::Window::open(error);
  if (!window) {
    std::fprintf(stderr, "sumwise-window: %s\n", error.c_str());
    return 1;
  }
  // Closing the window ends the run like leaving the title screen; a run
  // ended by a signal reports it the shell's way, as sumwise does.
  const int status = sumwise::TALLYTOT(*window);
  const int signal = window->stop_signal();
  window.reset();
  return signal != 0 ? 128 + signal : status;
}
