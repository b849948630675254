// What each of the four drills gives the shared flow.
#pragma once

#include "drills/flow.h"

namespace sumwise::drills {

extern const Operation ADDITION_DRILL;
extern const Operation SUBTRACTION_DRILL;
extern const Operation MULTIPLY_DRILL;
extern const Operation DIVISION_DRILL;

// The problems of addition and multiplication: both operands drawn from the
// level's range, or ONE_NUMBER as either one at level 4, and the result
// asked; at level 3 any of the three, with C := combine(A, B).
void pose_from_operands(Problem& p, std::int32_t (*combine)(std::int32_t a, std::int32_t b));

}  // namespace sumwise::drills
