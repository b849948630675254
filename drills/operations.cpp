#include "drills/operations.h"

#include <array>

namespace sumwise::drills {

const Operation* numbered(int operation) {
  static constexpr std::array<const Operation*, 4> BY_NUMBER{&ADDITION_DRILL, &SUBTRACTION_DRILL,
                                                             &MULTIPLY_DRILL, &DIVISION_DRILL};
  if (operation < 1 || operation > static_cast<int>(BY_NUMBER.size())) return nullptr;
  return BY_NUMBER[static_cast<std::size_t>(operation - 1)];
}

}  // namespace sumwise::drills
