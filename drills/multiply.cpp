#include "drills/drills.h"
#include "drills/operations.h"
#include "screens/drill_screens.h"

namespace sumwise::drills {

namespace {

void pose(Problem& p) {
  pose_from_operands(p, [](std::int32_t a, std::int32_t b) { return a * b; });
}

// Every division gives 0 when the divisor is 0.
double quotient(std::int32_t dividend, std::int32_t divisor) {
  return divisor == 0 ? 0.0 : static_cast<double>(dividend) / static_cast<double>(divisor);
}

// One test for every entry: the product of the factors is the result.
bool right(Num, const Values& v) { return v.a * v.b == v.c; }

double correct(Num entry, const Values& v) {
  switch (entry) {
    case Num::A:
      return quotient(v.c, v.b);
    case Num::B:
      return quotient(v.c, v.a);
    case Num::C:
      break;
  }
  return v.a * v.b;
}

}  // namespace

const Operation MULTIPLY_DRILL{
    .screen = screens::MULTIPLY_SCREEN,
    .wide_a = false,
    .places = {{{23, 2}, {36, 2}, {49, 3}}},
    .underline_off_width = 35,
    .pose = pose,
    .right = right,
    .correct = correct,
};

}  // namespace sumwise::drills

namespace sumwise {
void MULTIPLY() { drills::run_drill(drills::MULTIPLY_DRILL); }
}  // namespace sumwise
