// The shared drill settings: the child's choices, carried from the menus to
// the drills.  They live for the whole run and start at 0.
#pragma once

#include "screen/vars.h"

namespace sumwise {

// 1 addition, 2 subtraction, 3 multiplication, 4 division.
extern Byte OPERATION;
// 1 Beginner, 2 Advanced, 3 Ultra Combination, 4 One Number Only.
extern Byte LEVEL;
// The number every level-4 problem uses.
extern Byte ONE_NUMBER;

// Gives the settings their starting values (the start of a run).
void reset_settings();

}  // namespace sumwise
