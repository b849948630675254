// The sumwise program: the drill in the terminal it was started from.
#include <cstdio>
#include <string>

#include "platform/escaped.h"
#include "platform/terminal/terminal.h"
#include "shell/tallytot.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s\n(sumwise takes no arguments)\n",
                 sumwise::platform::escaped(argv[0]).c_str());
    return 2;
  }
  std::string error;
  auto terminal = sumwise::platform::terminal::Terminal::open(error);
  if (!terminal) {
    std::fprintf(stderr, "sumwise: %s\n", error.c_str());
    return 1;
  }
  const int status = sumwise::TALLYTOT(*terminal);
  const int signal = terminal->stop_signal();
  terminal->close();
  // A run ended by a signal (Ctrl-C counts as SIGINT, a hang-up as SIGHUP)
  // reports it the shell's way.
  return signal != 0 ? 128 + signal : status;
}
