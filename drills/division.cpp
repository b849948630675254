#include "drills/drills.h"
#include "drills/operations.h"
#include "screen/random.h"
#include "screens/drill_screens.h"
#include "shell/settings.h"

namespace sumwise::drills {

namespace {

using screen::random_between;

// Problems are built backwards from a product so the quotient is whole.  A
// product of 0 would pose a dividend of 0; such a problem becomes one with a
// dividend from 1 up over a divisor of 0, whose quotient counts as 0.
void pose(Problem& p) {
  switch (LEVEL) {
    case 2:
      p.set(Num::A, random_between(6, 12));
      p.set(Num::B, random_between(6, 12));
      p.set(Num::A, p.get(Num::A) * p.get(Num::B));
      p.hide_and_ask(Num::C);
      return;
    case 3: {
      const int k = random_between(1, 3);
      p.set(Num::C, random_between(0, 12));
      p.set(Num::B, random_between(0, 12));
      p.set(Num::A, p.get(Num::C) * p.get(Num::B));
      if (p.get(Num::A) == 0) {
        p.set(Num::A, random_between(1, 12));
        p.set(Num::B, 0);
        p.set(Num::C, 0);
      }
      p.hide_and_ask(k == 1 ? Num::C : k == 2 ? Num::B : Num::A);
      return;
    }
    case 4:
      p.set(Num::B, ONE_NUMBER);
      if (p.get(Num::B) == 0) {
        p.set(Num::A, random_between(1, 12));
      } else {
        p.set(Num::C, random_between(1, LEVEL_4_OTHER_MAX));
        p.set(Num::A, p.get(Num::B) * p.get(Num::C));
      }
      p.hide_and_ask(Num::C);
      return;
    default:  // level 1, and any level the menus never give
      p.set(Num::A, random_between(0, 5));
      p.set(Num::B, random_between(0, 5));
      p.set(Num::A, p.get(Num::A) * p.get(Num::B));
      if (p.get(Num::A) == 0) {
        p.set(Num::A, random_between(1, 5));
        p.set(Num::B, 0);
      }
      p.hide_and_ask(Num::C);
      return;
  }
}

// Quotients compare as doubles, so a dividend that is no multiple of B is wrong.
bool right(Num, const Values& v) { return quotient(v.a, v.b) == static_cast<double>(v.c); }

double correct(Num entry, const Values& v) {
  switch (entry) {
    case Num::A:
      return static_cast<double>(v.c) * v.b;
    case Num::B:
      return quotient(v.a, v.c);
    case Num::C:
      break;
  }
  return quotient(v.a, v.b);
}

}  // namespace

constexpr Operation DIVISION_DRILL{
    .procedure = DIVISION,
    .screen = screens::DIVISION_SCREEN,
    .wide_a = true,
    .places = {{{21, 3}, {39, 2}, {53, 2}}},
    .underline_off_width = 38,
    .pose = pose,
    .right = right,
    .correct = correct,
    .one_number_limit = 83,
    .limit_warning = "Can not be greater than 83",
};

// At level 4 the limit is the divisor, and the largest dividend the limit
// times the largest quotient.
static_assert(largest_product_fits(DIVISION_DRILL, Num::A));
static_assert(agrees_with(DIVISION_DRILL, screens::DIVISION_LOOK));

}  // namespace sumwise::drills

namespace sumwise {
void DIVISION() { drills::run_drill(drills::DIVISION_DRILL); }
}  // namespace sumwise
