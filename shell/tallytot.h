// The main program: one run, from the title screen to the end.
#pragma once

#include "platform/platform.h"

namespace sumwise {

// Runs the program on the given platform and returns its exit status.  Every
// setting and every procedure's variables start from their starting values.
int TALLYTOT(platform::Platform& platform);

}  // namespace sumwise
