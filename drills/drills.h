// The four drill procedures.  Each runs the shared drill flow on its own
// screen until the child leaves, then returns to the level window.
#pragma once

namespace sumwise {

void ADDITION();
void SUBTRACTION();
void MULTIPLY();
void DIVISION();

}  // namespace sumwise
