// The problems each operation poses at each level, the exact order of its
// random draws, and its tests and correct values of an answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "drills/operations.h"
#include "tests/drills/fixture.h"

namespace sumwise::testing {
namespace {

using drills::Num;
using drills::Operation;
using drills::Values;

enum class Op { add, sub, mul, div };

const Operation& operation(Op op) {
  switch (op) {
    case Op::add:
      return drills::ADDITION_DRILL;
    case Op::sub:
      return drills::SUBTRACTION_DRILL;
    case Op::mul:
      return drills::MULTIPLY_DRILL;
    case Op::div:
      break;
  }
  return drills::DIVISION_DRILL;
}

const char* name(Op op) {
  static constexpr const char* names[] = {"addition", "subtraction", "multiplication", "division"};
  return names[static_cast<int>(op)];
}

// What a posed problem holds: the asked number is 0.
struct Posed {
  int a, b, c;
  Num asked;
  friend bool operator==(const Posed&, const Posed&) = default;
};

std::ostream& operator<<(std::ostream& os, const Posed& p) {
  return os << p.a << ", " << p.b << ", " << p.c << " asking " << "ABC"[drills::index(p.asked)];
}

// A session with the operation's screen open, posing problem after problem.
struct Poser {
  Poser(Op which, int level, std::uint32_t seed, int one = 0) : op(which), problem(operation(op)) {
    reset_settings();
    LEVEL = level;
    ONE_NUMBER = one;
    h.set_epoch_seconds(seed);
  }
  Posed pose() {
    operation(op).pose(problem);
    const Values v = problem.values();
    return {v.a, v.b, v.c, asked()};
  }
  // The display as posed (nothing is presented until a wait).
  [[nodiscard]] int shown(Num n) const {
    const drills::Place& p = operation(op).places[drills::index(n)];
    return big_number_at(screen::display(), p.col, p.digits);
  }
  // The asked number is the one underlined on row 13.
  [[nodiscard]] Num asked() const {
    for (const Num n : drills::ALL_NUMS) {
      const int col = operation(op).places[drills::index(n)].col;
      if (screen::display()[platform::cell_index(13, col)].ch == 0xCD) return n;
    }
    ADD_FAILURE() << "nothing is underlined";
    return Num::C;
  }

  Op op;

  platform::Headless h;
  screen::Session session{h};
  drills::Problem problem;
  screen::OpenScreen open = problem.open();
};

// One draw of the generator: its bounds and the value it is to give.
struct Pick {
  int lo, hi, value;
};

// A problem posed from chosen draws, worked out by hand.
struct Chosen {
  const char* what;
  Op op;
  int level, one;
  std::vector<Pick> picks;  // in the order the operation must draw them
  Posed expected;
};

void expect_posed(const std::vector<Chosen>& cases) {
  for (const Chosen& c : cases) {
    SCOPED_TRACE(std::string(name(c.op)) + " level " + std::to_string(c.level) + ": " + c.what);
    const std::uint32_t seed = find_seed([&c](Model& m) {
      return std::all_of(c.picks.begin(), c.picks.end(), [&m](const Pick& k) { return m.R(k.lo, k.hi) == k.value; });
    });
    Poser p(c.op, c.level, seed, c.one);
    const Posed got = p.pose();
    EXPECT_EQ(got, c.expected);
    // The screen shows the given numbers and leaves the asked one blank.
    for (const Num n : drills::ALL_NUMS) {
      const int want = n == got.asked ? -1 : (n == Num::A ? got.a : n == Num::B ? got.b : got.c);
      EXPECT_EQ(p.shown(n), want) << "number " << "ABC"[drills::index(n)];
    }
  }
}

// Every level of every operation, with draws that differ, so that drawing
// in another order or between other bounds poses another problem.
TEST(Problems, DrawOrderMatchesTheRules) {
  expect_posed({
      {"A then B", Op::add, 1, 0, {{0, 5, 3}, {0, 5, 4}}, {3, 4, 0, Num::C}},
      {"A then B", Op::add, 2, 0, {{6, 12, 9}, {6, 12, 7}}, {9, 7, 0, Num::C}},
      {"1 asks C", Op::add, 3, 0, {{1, 3, 1}, {0, 12, 8}, {0, 12, 5}}, {8, 5, 0, Num::C}},
      {"2 asks B", Op::add, 3, 0, {{1, 3, 2}, {0, 12, 8}, {0, 12, 5}}, {8, 0, 13, Num::B}},
      {"3 asks A", Op::add, 3, 0, {{1, 3, 3}, {0, 12, 8}, {0, 12, 5}}, {0, 5, 13, Num::A}},
      {"the number first", Op::add, 4, 20, {{1, 2, 1}, {0, 12, 6}}, {20, 6, 0, Num::C}},
      {"the number second", Op::add, 4, 20, {{1, 2, 2}, {0, 12, 6}}, {6, 20, 0, Num::C}},

      {"A above the limit", Op::sub, 1, 0, {{0, 10, 8}, {3, 5, 4}}, {8, 4, 0, Num::C}},
      {"A within the limit", Op::sub, 1, 0, {{0, 10, 3}, {0, 3, 2}}, {3, 2, 0, Num::C}},
      {"A above the limit", Op::sub, 2, 0, {{6, 20, 15}, {5, 10, 7}}, {15, 7, 0, Num::C}},
      {"A within the limit", Op::sub, 2, 0, {{6, 20, 6}, {0, 6, 4}}, {6, 4, 0, Num::C}},
      {"1 asks C", Op::sub, 3, 0, {{1, 3, 1}, {0, 20, 12}, {2, 10, 5}}, {12, 5, 0, Num::C}},
      {"2 asks B", Op::sub, 3, 0, {{1, 3, 2}, {0, 20, 4}, {0, 4, 1}}, {4, 0, 3, Num::B}},
      {"3 asks A", Op::sub, 3, 0, {{1, 3, 3}, {0, 20, 17}, {7, 10, 9}}, {0, 9, 8, Num::A}},
      {"taken from the number", Op::sub, 4, 9, {{1, 2, 1}, {0, 9, 6}}, {9, 6, 0, Num::C}},
      {"the number taken away", Op::sub, 4, 9, {{1, 2, 2}, {9, 21, 15}}, {15, 9, 0, Num::C}},

      {"A then B", Op::mul, 1, 0, {{0, 5, 2}, {0, 5, 5}}, {2, 5, 0, Num::C}},
      {"A then B", Op::mul, 2, 0, {{6, 12, 11}, {6, 12, 7}}, {11, 7, 0, Num::C}},
      {"2 asks B", Op::mul, 3, 0, {{1, 3, 2}, {0, 12, 6}, {0, 12, 9}}, {6, 0, 54, Num::B}},
      {"3 asks A", Op::mul, 3, 0, {{1, 3, 3}, {0, 12, 7}, {0, 12, 8}}, {0, 8, 56, Num::A}},
      {"the number first", Op::mul, 4, 11, {{1, 2, 1}, {0, 12, 3}}, {11, 3, 0, Num::C}},
      {"the number second", Op::mul, 4, 11, {{1, 2, 2}, {0, 12, 3}}, {3, 11, 0, Num::C}},

      {"quotient then divisor", Op::div, 1, 0, {{0, 5, 4}, {0, 5, 3}}, {12, 3, 0, Num::C}},
      {"quotient then divisor", Op::div, 2, 0, {{6, 12, 8}, {6, 12, 11}}, {88, 11, 0, Num::C}},
      {"1 asks C", Op::div, 3, 0, {{1, 3, 1}, {0, 12, 7}, {0, 12, 9}}, {63, 9, 0, Num::C}},
      {"2 asks B", Op::div, 3, 0, {{1, 3, 2}, {0, 12, 7}, {0, 12, 9}}, {63, 0, 7, Num::B}},
      {"3 asks A", Op::div, 3, 0, {{1, 3, 3}, {0, 12, 7}, {0, 12, 9}}, {0, 9, 7, Num::A}},
      {"a product of 0 gives a dividend over 0", Op::div, 3, 0, {{1, 3, 2}, {0, 12, 0}, {0, 12, 5}, {1, 12, 10}},
       {10, 0, 0, Num::B}},
      {"the number is the divisor", Op::div, 4, 6, {{1, 12, 9}}, {54, 6, 0, Num::C}},
      {"a number 0 gives a dividend over 0", Op::div, 4, 0, {{1, 12, 11}}, {11, 0, 0, Num::C}},
  });
}

TEST(Problems, RangesOverManyDraws) {
  struct Range {
    int lo, hi;
  };
  struct Case {
    Op op;
    int level, one;
    Range a, b, c;  // each reached at both ends
  };
  const std::vector<Case> cases = {
      {Op::add, 1, 0, {0, 5}, {0, 5}, {0, 10}},
      {Op::add, 2, 0, {6, 12}, {6, 12}, {12, 24}},
      {Op::add, 3, 0, {0, 12}, {0, 12}, {0, 24}},
      {Op::add, 4, 87, {0, 87}, {0, 87}, {87, 99}},
      {Op::sub, 1, 0, {0, 10}, {0, 5}, {0, 5}},
      {Op::sub, 2, 0, {6, 20}, {0, 10}, {0, 10}},
      {Op::sub, 3, 0, {0, 20}, {0, 10}, {0, 10}},
      {Op::sub, 4, 12, {12, 24}, {0, 12}, {0, 12}},
      {Op::sub, 4, 0, {0, 12}, {0, 0}, {0, 12}},
      {Op::mul, 1, 0, {0, 5}, {0, 5}, {0, 25}},
      {Op::mul, 2, 0, {6, 12}, {6, 12}, {36, 144}},
      {Op::mul, 3, 0, {0, 12}, {0, 12}, {0, 144}},
      {Op::mul, 4, 83, {0, 83}, {0, 83}, {0, 996}},
      {Op::div, 1, 0, {1, 25}, {0, 5}, {0, 5}},
      {Op::div, 2, 0, {36, 144}, {6, 12}, {6, 12}},
      {Op::div, 3, 0, {1, 144}, {0, 12}, {0, 12}},
      {Op::div, 4, 83, {83, 996}, {83, 83}, {1, 12}},
      {Op::div, 4, 0, {1, 12}, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(name(c.op)) + " level " + std::to_string(c.level) + " one " + std::to_string(c.one));
    Poser p(c.op, c.level, 31337, c.one);
    const Operation& op = operation(c.op);
    std::map<Num, std::set<int>> seen;
    std::set<Num> asked;
    for (int i = 0; i < 3000; ++i) {
      const Posed got = p.pose();
      asked.insert(got.asked);
      Values v{got.a, got.b, got.c};
      const double right = op.correct(got.asked, v);
      (got.asked == Num::A ? v.a : got.asked == Num::B ? v.b : v.c) = static_cast<int>(right);
      ASSERT_TRUE(op.right(got.asked, v)) << got;
      if (c.op == Op::sub) {
        ASSERT_LE(v.b, v.a) << "never negative";
      }
      // Over a divisor of 0 any dividend is right, so an asked one says nothing.
      const bool unknown_dividend = c.op == Op::div && got.asked == Num::A && v.b == 0;
      if (c.op == Op::div && got.asked != Num::A) {
        ASSERT_GE(v.a, 1) << "a dividend of 0 is never posed";
      }
      if (!unknown_dividend) seen[Num::A].insert(v.a);
      seen[Num::B].insert(v.b);
      seen[Num::C].insert(v.c);
    }
    for (const auto& [n, r] : {std::pair{Num::A, c.a}, std::pair{Num::B, c.b}, std::pair{Num::C, c.c}}) {
      SCOPED_TRACE(std::string("number ") + "ABC"[drills::index(n)]);
      ASSERT_FALSE(seen[n].empty());
      EXPECT_EQ(*seen[n].begin(), r.lo);
      EXPECT_EQ(*seen[n].rbegin(), r.hi);
    }
    EXPECT_EQ(asked.size(), c.level == 3 ? 3u : 1u) << "level 3 asks any number, the others C";
  }
}

TEST(Problems, ChosenPicks) {
  expect_posed({
      {"12 x 12 with the product shown", Op::mul, 3, 0, {{1, 3, 2}, {0, 12, 12}, {0, 12, 12}}, {12, 0, 144, Num::B}},
      {"12 x 12 asking the product", Op::mul, 3, 0, {{1, 3, 1}, {0, 12, 12}, {0, 12, 12}}, {12, 12, 0, Num::C}},
      {"83 x 12", Op::mul, 4, 83, {{1, 2, 1}, {0, 12, 12}}, {83, 12, 0, Num::C}},
      {"144 / 12", Op::div, 2, 0, {{6, 12, 12}, {6, 12, 12}}, {144, 12, 0, Num::C}},
      {"3 then 0: a third draw gives the dividend", Op::div, 1, 0, {{0, 5, 3}, {0, 5, 0}, {1, 5, 4}},
       {4, 0, 0, Num::C}},
      {"0 then 4: likewise", Op::div, 1, 0, {{0, 5, 0}, {0, 5, 4}, {1, 5, 2}}, {2, 0, 0, Num::C}},
      {"996 / 83", Op::div, 4, 83, {{1, 12, 12}}, {996, 83, 0, Num::C}},
      {"8 - B takes B from 3 to 5", Op::sub, 1, 0, {{0, 10, 8}, {3, 5, 3}}, {8, 3, 0, Num::C}},
      {"an operand 0 is drawn as one digit 0", Op::add, 1, 0, {{0, 5, 0}, {0, 5, 5}}, {0, 5, 0, Num::C}},
  });
}

struct AnswerCase {
  Op op;
  Num entry;
  Values v;
  bool right;
  double correct;
};

TEST(Problems, TestsAndCorrectValues) {
  const std::vector<AnswerCase> cases = {
      {Op::add, Num::C, {3, 4, 7}, true, 7},
      {Op::add, Num::C, {3, 4, 8}, false, 7},
      {Op::add, Num::B, {3, 2, 9}, false, 6},
      {Op::add, Num::A, {5, 4, 9}, true, 5},
      {Op::sub, Num::C, {13, 4, 9}, true, 9},
      {Op::sub, Num::B, {13, 5, 9}, false, 4},
      {Op::sub, Num::A, {12, 4, 9}, false, 13},
      // One test for every entry: A x B = C.
      {Op::mul, Num::A, {5, 7, 56}, false, 8},
      {Op::mul, Num::B, {8, 5, 56}, false, 7},
      {Op::mul, Num::C, {12, 12, 144}, true, 144},
      {Op::mul, Num::C, {83, 12, 996}, true, 996},
      {Op::mul, Num::A, {9, 0, 0}, true, 0},  // over a factor 0 any typed factor is right
      {Op::mul, Num::A, {0, 0, 0}, true, 0},
      {Op::mul, Num::B, {0, 4, 0}, true, 0},
      {Op::div, Num::C, {56, 7, 8}, true, 8},
      {Op::div, Num::B, {56, 7, 8}, true, 7},
      {Op::div, Num::B, {56, 3, 8}, false, 7},
      {Op::div, Num::A, {57, 7, 8}, false, 56},  // not a multiple of B: wrong
      {Op::div, Num::A, {996, 83, 12}, true, 996},
      // A divisor of 0 gives a quotient of 0.
      {Op::div, Num::C, {5, 0, 0}, true, 0},
      {Op::div, Num::C, {5, 0, 3}, false, 0},
      {Op::div, Num::B, {5, 0, 0}, true, 0},
      {Op::div, Num::B, {5, 3, 0}, false, 0},
      {Op::div, Num::A, {9, 0, 0}, true, 0},
      {Op::div, Num::A, {0, 0, 0}, true, 0},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(std::string(name(c.op)) + " entry " + "ABC"[drills::index(c.entry)] + " with " +
                 std::to_string(c.v.a) + ", " + std::to_string(c.v.b) + ", " + std::to_string(c.v.c));
    const Operation& op = operation(c.op);
    EXPECT_EQ(op.right(c.entry, c.v), c.right);
    EXPECT_EQ(op.correct(c.entry, c.v), c.correct);
  }
}

TEST(Problems, NumbersKeepTheirTypesStoreRules) {
  drills::Problem add(drills::ADDITION_DRILL);
  drills::Problem div(drills::DIVISION_DRILL);
  struct Case {
    drills::Problem& p;
    Num n;
    std::int64_t stored;
    std::int32_t kept;
  };
  const std::vector<Case> cases = {
      {add, Num::A, 300, 44},     {add, Num::A, -5, 251},       {div, Num::A, 996, 996},
      {div, Num::A, -5, -5},      {div, Num::A, 40000, -25536}, {add, Num::B, 256, 0},
      {add, Num::C, 70000, 4464}, {add, Num::C, -7, -7},
  };
  for (const Case& c : cases) {
    c.p.set(c.n, c.stored);
    EXPECT_EQ(c.p.get(c.n), c.kept) << c.stored;
  }
  add.store(Num::B, 7.9);
  EXPECT_EQ(add.get(Num::B), 7) << "a fraction is cut toward zero";
}

}  // namespace
}  // namespace sumwise::testing
