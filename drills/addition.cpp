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
      const int v = random_between(1, 3);
      p.set(Num::A, random_between(0, 12));
      p.set(Num::B, random_between(0, 12));
      p.set(Num::C, p.get(Num::A) + p.get(Num::B));
      p.hide_and_ask(v == 1 ? Num::C : v == 2 ? Num::B : Num::A);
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
