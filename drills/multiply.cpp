#include "drills/drills.h"
#include "drills/operations.h"
#include "screens/drill_screens.h"

namespace sumwise::drills {

namespace {

void pose(Problem& p) {
  pose_from_operands(p, [](std::int32_t a, std::int32_t b) { return a * b; });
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

constexpr Operation MULTIPLY_DRILL{
    .procedure = MULTIPLY,
    .screen = screens::MULTIPLY_SCREEN,
    .wide_a = false,
    .places = {{{23, 2}, {36, 2}, {49, 3}}},
    .underline_off_width = 35,
    .pose = pose,
    .right = right,
    .correct = correct,
    .one_number_limit = 83,
    .limit_warning = "Can not be greater than 83",
};

// The largest product at level 4 is the limit times the largest other factor.
static_assert(largest_product_fits(MULTIPLY_DRILL, Num::C));
static_assert(agrees_with(MULTIPLY_DRILL, screens::MULTIPLY_LOOK));

}  // namespace sumwise::drills

namespace sumwise {
void MULTIPLY() { drills::run_drill(drills::MULTIPLY_DRILL); }
}  // namespace sumwise
