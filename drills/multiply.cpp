#include "drills/drills.h"
#include "drills/operations.h"
#include "screen/random.h"
#include "screens/drill_screens.h"
#include "shell/settings.h"

namespace sumwise::drills {

namespace {

using screen::random_between;

void pose(Problem& p) {
  switch (LEVEL) {
    case 2:
      p.set(Num::A, random_between(6, 12));
      p.set(Num::B, random_between(6, 12));
      p.hide_and_ask(Num::C);
      return;
    case 3: {
      const int k = random_between(1, 3);
      p.set(Num::A, random_between(0, 12));
      p.set(Num::B, random_between(0, 12));
      p.set(Num::C, p.get(Num::A) * p.get(Num::B));
      p.hide_and_ask(k == 1 ? Num::C : k == 2 ? Num::B : Num::A);
      return;
    }
    case 4:
      if (random_between(1, 2) == 1) {
        p.set(Num::A, ONE_NUMBER);
        p.set(Num::B, random_between(0, 12));
      } else {
        p.set(Num::A, random_between(0, 12));
        p.set(Num::B, ONE_NUMBER);
      }
      p.hide_and_ask(Num::C);
      return;
    default:  // level 1, and any level the menus never give
      p.set(Num::A, random_between(0, 5));
      p.set(Num::B, random_between(0, 5));
      p.hide_and_ask(Num::C);
      return;
  }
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
