// The sumwise-window program: the drill in a desktop window of its own,
// said in words where the desktop's screen reader is on.  Closing the
// window ends the run as leaving the title screen does.
#include "platform/window/window.h"
#include "shell/edition.h"
#include "shell/words.h"

int main(int argc, char** argv) {
  return sumwise::run_edition<sumwise::platform::window::Window>(argc, argv, "sumwise-window",
                                                                 &sumwise::words::describe);
}
