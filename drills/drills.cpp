#include "drills/drills.h"

namespace sumwise {

// Placeholders until the drills are built.
void ADDITION() {}
void SUBTRACTION() {}
void MULTIPLY() {}
void DIVISION() {}

}  // namespace sumwise
