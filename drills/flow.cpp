#include "drills/flow.h"

#include <cmath>
#include <cstdlib>

#include "drills/digit_font.h"
#include "screen/fields.h"
#include "screen/text.h"
#include "screens/drill_screens.h"

namespace sumwise::drills {

namespace {

constexpr int FIRST_BIG_ROW = 10;
constexpr int UNDERLINE_ROW = 13;
constexpr int MESSAGE_WIDTH = 30;
constexpr int MESSAGE_PAUSE = 150;
constexpr int FINAL_PAUSE = 250;

constexpr std::string_view RIGHT_TEXT = "YES!  You are right!";
constexpr std::string_view WRONG_TEXT = "Wrong answer - TRY AGAIN!";
constexpr std::string_view CORRECT_TEXT = "The correct answer is: ";
constexpr std::string_view FINAL_TEXT = "Your final score was ";
constexpr std::string_view PERCENT_TEXT = " %";

int decimal_digits(std::int32_t v) {
  const auto digits = std::to_string(std::abs(static_cast<std::int64_t>(v)));
  return static_cast<int>(digits.size());
}

void set_drill_alert_keys() {
  using namespace keys;
  screen::clear_alert_keys();
  screen::add_alert_keys(DIGIT_0, DIGIT_9);
  screen::add_alert_keys(ENTER);
  screen::add_alert_keys(BACKSPACE);
  screen::add_alert_keys(ESC);
  screen::add_alert_keys(UP);
  screen::add_alert_keys(DOWN);
  screen::add_alert_keys(LEFT);
  screen::add_alert_keys(RIGHT);
}

}  // namespace

// ---- Problem -------------------------------------------------------------

screen::OpenScreen Problem::open() {
  const auto& names = screens::DRILL_NUMBER_NAMES;
  const screen::Binding a = op_.wide_a ? screen::bind(names[0], a_wide_) : screen::bind(names[0], a_byte_);
  return screen::open_screen(op_.screen, {a, screen::bind(names[1], b_), screen::bind(names[2], c_)});
}

std::int32_t Problem::get(Num n) const {
  switch (n) {
    case Num::A:
      return op_.wide_a ? a_wide_.value() : a_byte_.value();
    case Num::B:
      return b_;
    case Num::C:
      return c_;
  }
  return 0;
}

void Problem::set(Num n, std::int64_t v) {
  switch (n) {
    case Num::A:
      if (op_.wide_a) {
        a_wide_ = v;
      } else {
        a_byte_ = v;
      }
      break;
    case Num::B:
      b_ = v;
      break;
    case Num::C:
      c_ = v;
      break;
  }
}

void Problem::store(Num n, double v) {
  // Through the variable's own store rule, so the cut toward zero and the
  // low-bit wrap match every other store.
  switch (n) {
    case Num::A:
      if (op_.wide_a) {
        a_wide_.store(v);
      } else {
        a_byte_.store(v);
      }
      break;
    case Num::B:
      b_.store(v);
      break;
    case Num::C:
      c_.store(v);
      break;
  }
}

std::array<std::string, 3> big_number(std::int32_t value, int digits) {
  // No sign is drawn.  A value wider than its cells (reachable only by
  // walking into an entry that was not asked) keeps its last digits, so the
  // drawing never spills over the signs beside it.
  std::string text = std::to_string(std::abs(static_cast<std::int64_t>(value)));
  const auto k = static_cast<std::size_t>(digits);
  if (text.size() > k) text.erase(0, text.size() - k);
  text.insert(0, k - text.size(), ' ');
  std::array<std::string, 3> rows;
  for (int r = 0; r < 3; ++r) {
    for (const char ch : text) rows[static_cast<std::size_t>(r)] += digit_cell(r, ch == ' ' ? -1 : ch - '0');
  }
  return rows;
}

void Problem::draw(Num n) const {
  const Place& p = op_.places[index(n)];
  const auto rows = big_number(get(n), p.digits);
  for (int r = 0; r < 3; ++r) screen::show_text(FIRST_BIG_ROW + r, p.col, rows[static_cast<std::size_t>(r)]);
}

void Problem::blank(Num n) const {
  const Place& p = op_.places[index(n)];
  const std::string blanks(static_cast<std::size_t>(3 * p.digits), ' ');
  for (int r = 0; r < 3; ++r) screen::show_text(FIRST_BIG_ROW + r, p.col, blanks);
}

void Problem::underline(Num n) const {
  // One text over the whole span, so the underline of the last problem goes.
  const auto first = [&](Num k) { return op_.places[index(k)].col; };
  const auto width = [&](Num k) { return 3 * op_.places[index(k)].digits; };
  std::string text(static_cast<std::size_t>(first(Num::C) + width(Num::C) - first(Num::A)), ' ');
  text.replace(static_cast<std::size_t>(first(n) - first(Num::A)), static_cast<std::size_t>(width(n)),
               static_cast<std::size_t>(width(n)), '\xCD');
  screen::show_text(UNDERLINE_ROW, first(Num::A), text);
}

void Problem::remove_underline() const {
  screen::show_text(UNDERLINE_ROW, op_.places[index(Num::A)].col,
                    std::string(static_cast<std::size_t>(op_.underline_off_width), ' '));
}

void Problem::ask(Num n) const {
  screen::select_field(screens::DRILL_ENTRY_A_FIELD + static_cast<int>(index(n)));
}

void Problem::hide_and_ask(Num n) {
  set(n, 0);
  blank(n);
  for (const Num other : ALL_NUMS) {
    if (other != n) draw(other);
  }
  underline(n);
  ask(n);
}

// ---- The flow ------------------------------------------------------------

namespace {

class Drill {
 public:
  explicit Drill(const Operation& op)
      : op_(op),
        p_(op),
        MESSAGE(op.screen, screens::DRILL_MESSAGE),
        SCORE(op.screen, screens::DRILL_SCORE),
        PROBLEMS(op.screen, screens::DRILL_PROBLEMS) {}

  void run() {
    screen::reset_colour();
    NONE_JUDGED = true;
    const screen::OpenScreen open = p_.open();
    SCORE = 0;
    PROBLEMS = 0;
    MESSAGE = "";
    PAUSE = MESSAGE_PAUSE;
    for (;;) {
      set_drill_alert_keys();
      screen::accept_field();
      const int field = screen::completed_field();
      if (field == screens::DRILL_START_FIELD) {
        start_point();
      } else if (field == screens::DRILL_END_FIELD) {
        end_point();
        return;
      } else if (field >= screens::DRILL_ENTRY_A_FIELD && field < screens::DRILL_END_FIELD) {
        if (!entry(ALL_NUMS[static_cast<std::size_t>(field - screens::DRILL_ENTRY_A_FIELD)])) return;
      }
    }
  }

 private:
  void start_point() {
    if (!NONE_JUDGED) {
      if (!MISSED) SCORE = SCORE + 1;
      PROBLEMS = PROBLEMS + 1;
    }
    p_.set(Num::C, 0);
    MISSED = false;
    LAST_A = 0;
    LAST_B = 0;
    LAST_C = 0;
    EDITED = false;
    ESC_COUNT = 0;
    TRIES = 0;
    RESTARTED = false;
    op_.pose(p_);
  }

  // One wait in the entry of X ended.  False when the drill returns at once.
  bool entry(Num x) {
    using namespace keys;
    const int key = screen::last_key();
    const int capacity = op_.places[index(x)].digits;
    if (key >= DIGIT_0 && key <= DIGIT_9) {
      ESC_COUNT = 0;
      EDITED = true;
      if (MISSED && !RESTARTED) {
        RESTARTED = true;
        p_.set(x, 0);
        p_.blank(x);
      }
      if (decimal_digits(p_.get(x)) < capacity) {
        p_.set(x, p_.get(x) * 10 + (key - DIGIT_0));
        p_.draw(x);
      } else {
        screen::error_beep();
      }
      screen::select_relative(0);
    } else if (key == LEFT || key == RIGHT) {
      screen::select_relative(0);
    } else if (key == ESC || key == UP) {
      ESC_COUNT = ESC_COUNT + 1;
      if (ESC_COUNT == 1 && EDITED) {
        p_.set(x, last(x));
        p_.draw(x);
        screen::select_relative(0);
      } else {
        if (NONE_JUDGED) return false;
        screen::select_field(screens::DRILL_END_FIELD);
      }
    } else if (key == BACKSPACE) {
      ESC_COUNT = 0;
      EDITED = true;
      p_.set(x, p_.get(x) / 10);
      p_.draw(x);
      screen::select_relative(0);
    } else if (key == ENTER || key == DOWN) {
      judge(x);
    }
    // Any other key completed the entry by itself: no field is selected, so
    // the next wait runs the field after it.
    return true;
  }

  void judge(Num x) {
    NONE_JUDGED = false;
    ESC_COUNT = 0;
    EDITED = false;
    last(x) = p_.get(x);
    if (op_.right(x, p_.values())) {
      MESSAGE = screen::centre_text(RIGHT_TEXT, MESSAGE_WIDTH);
      screen::pause(PAUSE);
      MESSAGE = "";
      screen::select_field(screens::DRILL_START_FIELD);
      return;
    }
    screen::error_beep();
    MISSED = true;
    MESSAGE = screen::centre_text(WRONG_TEXT, MESSAGE_WIDTH);
    TRIES = TRIES + 1;
    if (TRIES < 3) {
      RESTARTED = false;
      screen::select_relative(0);
      return;
    }
    p_.store(x, op_.correct(x, p_.values()));
    p_.draw(x);
    MESSAGE = screen::centre_text(std::string(CORRECT_TEXT) + std::to_string(p_.get(x)), MESSAGE_WIDTH);
    screen::pause(PAUSE);
    MESSAGE = "";
    screen::select_field(screens::DRILL_START_FIELD);
  }

  void end_point() {
    // A problem left after a wrong answer counts, however the child left it:
    // by Esc or Up, or by a key that walked the entries on to the end point.
    if (MISSED) PROBLEMS = PROBLEMS + 1;
    for (const Num n : ALL_NUMS) {
      p_.set(n, 0);
      p_.blank(n);
    }
    p_.remove_underline();
    // First the quotient, then the product, each a double: 29 of 100 is 28 %.
    const double product = quotient(SCORE, PROBLEMS) * 100.0;
    PERCENT = static_cast<std::int32_t>(std::trunc(product));
    MESSAGE = screen::centre_text(std::string(FINAL_TEXT) + std::to_string(PERCENT) + std::string(PERCENT_TEXT),
                                  MESSAGE_WIDTH);
    PAUSE = FINAL_PAUSE;
    screen::pause(PAUSE);
  }

  Int16& last(Num x) { return x == Num::A ? LAST_A : x == Num::B ? LAST_B : LAST_C; }

  const Operation& op_;
  Problem p_;

  // Drill state.
  bool NONE_JUDGED = true;
  screen::DisplayText MESSAGE;
  screen::DisplayNumber SCORE;
  screen::DisplayNumber PROBLEMS;
  Int16 PAUSE = MESSAGE_PAUSE;
  std::int32_t PERCENT = 0;

  // Problem state.
  bool MISSED = false;
  Int16 LAST_A;
  Int16 LAST_B;
  Int16 LAST_C;
  bool EDITED = false;
  Byte ESC_COUNT;
  Byte TRIES;
  bool RESTARTED = false;
};

}  // namespace

void run_drill(const Operation& op) { Drill(op).run(); }

}  // namespace sumwise::drills
