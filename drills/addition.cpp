#include "drills/drills.h"
#include "drills/operations.h"
#include "screens/drill_screens.h"

namespace sumwise::drills {

namespace {

void pose(Problem& p) {
  pose_from_operands(p, [](std::int32_t a, std::int32_t b) { return a + b; });
}

std::int32_t correct_value(Num entry, const Values& v) {
  switch (entry) {
    case Num::A:
      return v.c - v.b;
    case Num::B:
      return v.c - v.a;
    case Num::C:
      break;
  }
  return v.a + v.b;
}

}  // namespace

constexpr Operation ADDITION_DRILL{
    .procedure = ADDITION,
    .screen = screens::ADDITION_SCREEN,
    .wide_a = false,
    .places = {{{23, 2}, {38, 2}, {52, 2}}},
    .underline_off_width = 35,
    .pose = pose,
    .right = equals_correct<correct_value>,
    .correct = correct_as_stored<correct_value>,
    .one_number_limit = 87,
    .limit_warning = "Can not be greater than 87",
};

// The largest sum at level 4 is the limit plus the largest other operand.
static_assert(largest_sum_fits(ADDITION_DRILL, Num::C));
static_assert(agrees_with(ADDITION_DRILL, screens::ADDITION_LOOK));

}  // namespace sumwise::drills

namespace sumwise {
void ADDITION() { drills::run_drill(drills::ADDITION_DRILL); }
}  // namespace sumwise
