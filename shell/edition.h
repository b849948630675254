// The start and end that the native editions share: no arguments, a backend
// that may refuse to open (with a reason), and a run ended by a signal
// reported the shell's way.
#pragma once

#include <cstdio>
#include <string>

#include "platform/escaped.h"
#include "shell/tallytot.h"

namespace sumwise {

// Backend::open(error, options...) gives the backend or null;
// backend->stop_signal() is the signal that ended the run, or 0.  The
// backend is given back (the device restored) before the status is returned.
template <class Backend, class... Options>
int run_edition(int argc, char** argv, const char* name, Options... options) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s\n(%s takes no arguments)\n", platform::escaped(argv[0]).c_str(), name);
    return 2;
  }
  std::string error;
  auto backend = Backend::open(error, options...);
  if (!backend) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 1;
  }
  const int status = TALLYTOT(*backend);
  const int signal = backend->stop_signal();
  backend.reset();
  // Ctrl-C counts as SIGINT, a hang-up as SIGHUP.
  return signal != 0 ? 128 + signal : status;
}

}  // namespace sumwise
