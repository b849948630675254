// The drill flow that the four drills share.  An operation supplies only its
// screen, where its numbers go, how it chooses a problem at each level and
// how it judges and corrects an answer; run_drill() does the rest.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/desc.h"
#include "screen/screen.h"
#include "screen/vars.h"

namespace sumwise::drills {

// The three numbers of a problem: operands A and B, result C.
enum class Num : std::uint8_t { A, B, C };

inline constexpr std::array<Num, 3> ALL_NUMS = {Num::A, Num::B, Num::C};

constexpr std::size_t index(Num n) { return static_cast<std::size_t>(n); }

// Where a number's big digits go and how many digits it holds.
struct Place {
  int col;
  int digits;  // 2 or 3
};

// The numbers as an operation's tests see them.
struct Values {
  std::int32_t a, b, c;
  [[nodiscard]] std::int32_t of(Num n) const { return n == Num::A ? a : n == Num::B ? b : c; }
};

// Every division of the drills: in double precision, and 0 when the divisor
// is 0 (a rule, not an error).
constexpr double quotient(double dividend, double divisor) { return divisor == 0 ? 0.0 : dividend / divisor; }

class Problem;

struct Operation {
  // The procedure that runs this drill, for the level window to call.
  void (*procedure)();
  const screen::ScreenDesc& screen;
  // The division drill's dividend is signed 16-bit; every other A is a byte.
  bool wide_a;
  std::array<Place, 3> places;  // A, B, C
  // The underline on row 13 runs from A's first column to C's last; at the
  // end of the drill this many blanks from A's first column remove it.
  int underline_off_width;
  // Chooses the next problem by LEVEL: assigns A and B (and C where the
  // choice computes it), draws, blanks, underlines and asks, in its order.
  void (*pose)(Problem&);
  // Whether the answer typed into an entry is right.
  bool (*right)(Num entry, const Values&);
  // The correct value of the entry's number after the third wrong answer.
  double (*correct)(Num entry, const Values&);
  // The largest ONE_NUMBER that level 4 allows, and the warning the level
  // window shows when a larger one is confirmed.
  std::uint8_t one_number_limit;
  std::string_view limit_warning;
};

// The numbers of the drill with their store rules, and their big digits on
// the drill screen.
class Problem {
 public:
  explicit Problem(const Operation& op) : op_(op) {}

  // Opens the operation's screen with the entries bound to A, B and C.
  screen::OpenScreen open();

  [[nodiscard]] std::int32_t get(Num n) const;
  [[nodiscard]] Values values() const { return {get(Num::A), get(Num::B), get(Num::C)}; }
  // Stores keep the low bits of the number's type.
  void set(Num n, std::int64_t v);
  // A fraction is cut toward zero first.
  void store(Num n, double v);

  // The big digits: right-aligned, leading cells blank.
  void draw(Num n) const;
  void blank(Num n) const;
  void underline(Num n) const;
  void remove_underline() const;
  // Selects the entry of the asked number.
  void ask(Num n) const;
  // Poses the problem with n asked: n := 0 and blanked, the other two
  // drawn, n underlined and its entry selected.
  void hide_and_ask(Num n);

 private:
  const Operation& op_;
  Byte a_byte_;
  Int16 a_wide_;
  Byte b_;
  Int16 c_;
};

// The big-digit rows (10, 11, 12) of a number drawn in `digits` cells.
std::array<std::string, 3> big_number(std::int32_t value, int digits);

// Runs one drill until the child leaves it.
void run_drill(const Operation& op);

}  // namespace sumwise::drills
