// The sumwise-window program: the drill in a desktop window of its own.
// Closing the window ends the run as leaving the title screen does.
#include "platform/window/window.h"
#include "shell/edition.h"

int main(int argc, char** argv) {
  return sumwise::run_edition<sumwise::platform::window::Window>(argc, argv, "sumwise-window");
}
