#include "drills/operations.h"
#include "screen/random.h"
#include "shell/settings.h"

namespace sumwise::drills {

using screen::random_between;

void pose_from_operands(Problem& p, std::int32_t (*combine)(std::int32_t a, std::int32_t b)) {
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
      p.set(Num::C, combine(p.get(Num::A), p.get(Num::B)));
      p.hide_and_ask(v == 1 ? Num::C : v == 2 ? Num::B : Num::A);
      return;
    }
    case 4:
      if (random_between(1, 2) == 1) {
        p.set(Num::A, ONE_NUMBER);
        p.set(Num::B, random_between(0, LEVEL_4_OTHER_MAX));
      } else {
        p.set(Num::A, random_between(0, LEVEL_4_OTHER_MAX));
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

}  // namespace sumwise::drills
