// What each of the four drills gives the shared flow.
#pragma once

#include "drills/flow.h"

namespace sumwise::drills {

extern const Operation ADDITION_DRILL;
extern const Operation SUBTRACTION_DRILL;
extern const Operation MULTIPLY_DRILL;
extern const Operation DIVISION_DRILL;

}  // namespace sumwise::drills
