#include "drills/drills.h"
#include "drills/operations.h"
#include "screen/random.h"
#include "screens/drill_screens.h"
#include "shell/settings.h"

namespace sumwise::drills {

namespace {

using screen::random_between;

// Picks A from its range, then B so that both B and A - B lie in 0..limit.
void pick_pair(Problem& p, int limit, int low, int high) {
  p.set(Num::A, random_between(low, high));
  const std::int32_t a = p.get(Num::A);
  p.set(Num::B, a > limit ? random_between(a - limit, limit) : random_between(0, a));
}

void pose(Problem& p) {
  switch (LEVEL) {
    case 2:
      pick_pair(p, 10, 6, 20);
      p.hide_and_ask(Num::C);
      return;
    case 3: {
      const int v = random_between(1, 3);
      pick_pair(p, 10, 0, 20);
      p.set(Num::C, p.get(Num::A) - p.get(Num::B));
      p.hide_and_ask(v == 1 ? Num::C : v == 2 ? Num::B : Num::A);
      return;
    }
    case 4:
      if (random_between(1, 2) == 1) {
        p.set(Num::A, ONE_NUMBER);
        p.set(Num::B, random_between(0, p.get(Num::A)));
      } else {
        p.set(Num::B, ONE_NUMBER);
        p.set(Num::A, random_between(p.get(Num::B), p.get(Num::B) + LEVEL_4_OTHER_MAX));
      }
      p.hide_and_ask(Num::C);
      return;
    default:  // level 1, and any level the menus never give
      pick_pair(p, 5, 0, 10);
      p.hide_and_ask(Num::C);
      return;
  }
}

std::int32_t correct_value(Num entry, const Values& v) {
  switch (entry) {
    case Num::A:
      return v.c + v.b;
    case Num::B:
      return v.a - v.c;
    case Num::C:
      break;
  }
  return v.a - v.b;
}

}  // namespace

constexpr Operation SUBTRACTION_DRILL{
    .procedure = SUBTRACTION,
    .screen = screens::SUBTRACTION_SCREEN,
    .wide_a = false,
    .places = {{{23, 2}, {37, 2}, {51, 2}}},
    // One longer than the underline: it clears through column 57.
    .underline_off_width = 35,
    .pose = pose,
    .right = equals_correct<correct_value>,
    .correct = correct_as_stored<correct_value>,
    .one_number_limit = 12,
    .limit_warning = "Can not be greater than 12",
};

// The limit keeps every difference within 0 to 12; the largest first number
// at level 4, the limit plus 12, must still fit A's cells.
static_assert(SUBTRACTION_DRILL.one_number_limit + LEVEL_4_OTHER_MAX <= largest_shown(SUBTRACTION_DRILL, Num::A));
static_assert(agrees_with(SUBTRACTION_DRILL, screens::SUBTRACTION_LOOK));

}  // namespace sumwise::drills

namespace sumwise {
void SUBTRACTION() { drills::run_drill(drills::SUBTRACTION_DRILL); }
}  // namespace sumwise
