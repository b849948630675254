#include "shell/tallytot.h"

namespace sumwise {

int TALLYTOT(platform::Platform&) { return 0; }

}  // namespace sumwise
