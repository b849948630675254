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

bool right(Num entry, const Values& v) { return v.of(entry) == correct_value(entry, v); }

double correct(Num entry, const Values& v) { return correct_value(entry, v); }

}  // namespace

const Operation ADDITION_DRILL{
    .screen = screens::ADDITION_SCREEN,
    .wide_a = false,
    .places = {{{23, 2}, {38, 2}, {52, 2}}},
    .underline_off_width = 35,
    .pose = pose,
    .right = right,
    .correct = correct,
};

}  // namespace sumwise::drills

namespace sumwise {
void ADDITION() { drills::run_drill(drills::ADDITION_DRILL); }
}  // namespace sumwise
