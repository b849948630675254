// What each of the four drills gives the shared flow, and what the level
// window needs of each.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "drills/flow.h"
#include "screens/drill_screens.h"

namespace sumwise::drills {

extern const Operation ADDITION_DRILL;
extern const Operation SUBTRACTION_DRILL;
extern const Operation MULTIPLY_DRILL;
extern const Operation DIVISION_DRILL;

// The operations in the order OPERATION numbers them from 1, which is the
// order of the title screen's menu.
inline constexpr std::array<const Operation*, 4> OPERATIONS{&ADDITION_DRILL, &SUBTRACTION_DRILL,
                                                            &MULTIPLY_DRILL, &DIVISION_DRILL};

// The operation that OPERATION names (1 to 4); none for another value.
const Operation* numbered(int operation);

// The problems of addition and multiplication: both operands drawn from the
// level's range, or ONE_NUMBER as either one at level 4, and the result
// asked; at level 3 any of the three, with C := combine(A, B).
void pose_from_operands(Problem& p, std::int32_t (*combine)(std::int32_t a, std::int32_t b));

// Level 4 pairs ONE_NUMBER with a number drawn up to this.
inline constexpr int LEVEL_4_OTHER_MAX = 12;

// The largest number that `digits` big-digit cells show.
constexpr std::int32_t largest_shown(int digits) {
  std::int32_t largest = 0;
  for (int i = 0; i < digits; ++i) largest = largest * 10 + 9;
  return largest;
}

constexpr std::int32_t largest_shown(const Operation& op, Num n) { return largest_shown(op.places[index(n)].digits); }

// Whether a warning states exactly this limit.
inline constexpr std::string_view LIMIT_WARNING_START = "Can not be greater than ";
constexpr bool warns_of(std::string_view warning, int limit) {
  if (!warning.starts_with(LIMIT_WARNING_START) || warning.size() == LIMIT_WARNING_START.size()) return false;
  int value = 0;
  for (const char c : warning.substr(LIMIT_WARNING_START.size())) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  const bool leading_zero = warning[LIMIT_WARNING_START.size()] == '0' && warning.size() > LIMIT_WARNING_START.size() + 1;
  return value == limit && !leading_zero;
}

// Whether the limit is the largest ONE_NUMBER whose level-4 problems still
// fit the cells of n, the number that grows with it: by a sum with the
// largest other number, or by a product with it.
constexpr bool largest_sum_fits(const Operation& op, Num n) {
  return op.one_number_limit + LEVEL_4_OTHER_MAX == largest_shown(op, n);
}
constexpr bool largest_product_fits(const Operation& op, Num n) {
  const std::int32_t largest = op.one_number_limit * LEVEL_4_OTHER_MAX;
  return largest <= largest_shown(op, n) && largest + LEVEL_4_OTHER_MAX > largest_shown(op, n);
}

// What the level window and the screen take from an operation agree with
// it: the warning states the limit, and each number holds as many digits as
// its entry on the drill screen takes.
constexpr bool agrees_with(const Operation& op, const screens::DrillLook& look) {
  for (const Num n : ALL_NUMS) {
    if (op.places[index(n)].digits != look.entry_width[index(n)]) return false;
  }
  return warns_of(op.limit_warning, op.one_number_limit);
}

// For operations whose answer is right exactly when it equals the entry's
// correct value (computed in whole numbers).
template <std::int32_t (*correct_value)(Num, const Values&)>
bool equals_correct(Num entry, const Values& v) {
  return v.of(entry) == correct_value(entry, v);
}
template <std::int32_t (*correct_value)(Num, const Values&)>
double correct_as_stored(Num entry, const Values& v) {
  return correct_value(entry, v);
}

}  // namespace sumwise::drills
