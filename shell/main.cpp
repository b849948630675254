// The sumwise program: the drill in the terminal it was started from.
#include "platform/terminal/terminal.h"
#include "shell/edition.h"

int main(int argc, char** argv) {
  return sumwise::run_edition<sumwise::platform::terminal::Terminal>(argc, argv, "sumwise");
}
