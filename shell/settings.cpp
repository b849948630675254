#include "shell/settings.h"

namespace sumwise {

Byte OPERATION;
Byte LEVEL;
Byte ONE_NUMBER;

void reset_settings() {
  OPERATION = 0;
  LEVEL = 0;
  ONE_NUMBER = 0;
}

}  // namespace sumwise
