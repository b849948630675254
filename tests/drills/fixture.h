// A drill run on the headless platform: scripted steps that look at the
// screen at each wait and type keys, a record of every pause with the
// message it showed, and readers for the big numbers and the score line.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "drills/digit_font.h"
#include "drills/flow.h"
#include "platform/headless/headless.h"
#include "screen/random.h"
#include "screen/screen.h"
#include "shell/settings.h"

namespace sumwise::testing {

using platform::Millis;

// The run's generator as the tests model it: the state seeded from the low
// 16 bits of the clock, one raw output per pick.
class Model {
 public:
  explicit Model(std::uint32_t seed) { r_.seed(seed & 0xFFFFu); }
  int R(double low, double high) { return screen::Random::value_for_pick(1 + r_.next_raw() % 32767, low, high); }

 private:
  screen::Random r_;
};

// The first seed whose picks make `wanted` true.
inline std::uint32_t find_seed(const std::function<bool(Model&)>& wanted) {
  for (std::uint32_t s = 0; s < 0x10000; ++s) {
    Model m(s);
    if (wanted(m)) return s;
  }
  ADD_FAILURE() << "no seed gives the wanted picks";
  return 0;
}

// Forwards to the headless platform and notes each pause as it starts: the
// message line then on the display and the pause's length.
class Probe final : public platform::Platform {
 public:
  struct Pause {
    std::string message;
    Millis length;
    platform::Cells cells;  // the display during the pause
  };

  explicit Probe(platform::Headless& h) : h_(h) {}

  void present(const platform::Cells& cells, const platform::Cursor& cursor) override { h_.present(cells, cursor); }
  std::optional<keys::KeyCode> read_key() override { return h_.read_key(); }
  void tone(int hertz, Millis length) override { h_.tone(hertz, length); }
  Millis monotonic_now() override { return h_.monotonic_now(); }
  bool sleep_until(Millis deadline) override {
    pauses.push_back({h_.text(18, 25, 54), deadline - h_.now(), h_.cells()});
    return h_.sleep_until(deadline);
  }
  platform::TimeOfDay time_of_day() override { return h_.time_of_day(); }
  std::int64_t epoch_seconds() override { return h_.epoch_seconds(); }

  std::vector<Pause> pauses;

 private:
  platform::Headless& h_;
};

inline std::string row_text(const platform::Cells& cells, int row, int first, int last) {
  std::string out;
  for (int c = first; c <= last; ++c) out += static_cast<char>(cells[platform::cell_index(row, c)].ch);
  return out;
}

// The big number drawn at a column in that many cells; -1 when all blank,
// -3 when a cell is no big digit.
inline int big_number_at(const platform::Cells& cells, int col, int digits) {
  int value = -1;
  for (int i = 0; i < digits; ++i) {
    const int at = col + 3 * i;
    int found = -2;
    for (int d = -1; d <= 9 && found == -2; ++d) {
      bool same = true;
      for (int r = 0; r < 3; ++r) same = same && row_text(cells, 10 + r, at, at + 2) == digit_cell(r, d);
      if (same) found = d;
    }
    if (found == -2) {
      ADD_FAILURE() << "no big digit at column " << at;
      return -3;
    }
    if (found >= 0) value = (value < 0 ? 0 : value * 10) + found;
  }
  return value;
}

class DrillRun {
 public:
  using Step = std::function<void(DrillRun&)>;

  explicit DrillRun(const drills::Operation& operation, int level, std::uint32_t seed = 4242, int one_number = 0)
      : op(operation) {
    reset_settings();
    LEVEL = level;
    ONE_NUMBER = one_number;
    h.set_epoch_seconds(seed);
    h.on_wait = [this](platform::Headless&) {
      while (h.keys_left() == 0 && !steps_.empty()) {
        Step s = std::move(steps_.front());
        steps_.pop_front();
        s(*this);
      }
    };
  }

  // Runs at the first wait where the scripted keys have run out; steps that
  // type nothing run at the same wait as the step after them.
  DrillRun& then(Step s) {
    steps_.push_back(std::move(s));
    return *this;
  }
  DrillRun& keys(std::vector<keys::KeyCode> ks) {
    return then([ks](DrillRun& r) {
      for (const auto k : ks) r.h.push_key(k);
    });
  }
  // Each character as its key; "\n" stands for Enter.
  DrillRun& type(std::string text) {
    return then([text](DrillRun& r) {
      for (const char c : text) r.h.push_key(c == '\n' ? keys::ENTER : static_cast<keys::KeyCode>(c));
    });
  }
  // The answer of the posed problem, typed and confirmed.
  DrillRun& answer_right() {
    return then([](DrillRun& r) { r.enter(r.answer()); });
  }
  // A wrong answer for the posed problem, typed and confirmed.
  DrillRun& answer_wrong() {
    return then([](DrillRun& r) { r.enter(r.answer() == 1 ? 2 : 1); });
  }
  // Looks at the screen at this wait.
  DrillRun& check(std::function<void(DrillRun&)> f) {
    return then([f](DrillRun& r) { f(r); });
  }

  void run(void (*drill)()) {
    try {
      drill();
      returned = true;
    } catch (const screen::RunEnded&) {
    }
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " scripted steps never ran";
  }

  void enter(std::int32_t value) {
    h.type(std::to_string(value));
    h.push_key(keys::ENTER);
  }

  [[nodiscard]] int big(drills::Num n) const { return big_in(h.cells(), n); }
  // As drawn on the display that a pause showed.
  [[nodiscard]] int big_in(const platform::Cells& cells, drills::Num n) const {
    const drills::Place& p = op.places[drills::index(n)];
    return big_number_at(cells, p.col, p.digits);
  }
  // The asked number is the one underlined on row 13.
  [[nodiscard]] drills::Num asked() const {
    for (const drills::Num n : drills::ALL_NUMS) {
      if (h.at(13, op.places[drills::index(n)].col).ch == 0xCD) return n;
    }
    ADD_FAILURE() << "nothing is underlined";
    return drills::Num::C;
  }
  // The right answer of the posed problem, from what the screen shows.
  [[nodiscard]] std::int32_t answer() const {
    drills::Values v{big(drills::Num::A), big(drills::Num::B), big(drills::Num::C)};
    const drills::Num n = asked();
    (n == drills::Num::A ? v.a : n == drills::Num::B ? v.b : v.c) = 0;
    return static_cast<std::int32_t>(op.correct(n, v));
  }

  [[nodiscard]] std::string message() const { return h.text(18, 25, 54); }
  [[nodiscard]] std::string score() const { return h.text(22, 52, 54); }
  [[nodiscard]] std::string problems() const { return h.text(22, 63, 65); }

  const drills::Operation& op;
  platform::Headless h;
  Probe probe{h};
  screen::Session session{probe};
  bool returned = false;

 private:
  std::deque<Step> steps_;
};

// The text centred in the 30 columns of the message line.
inline std::string centred(const std::string& text) {
  const std::size_t left = (31 - text.size()) / 2;
  std::string out(left, ' ');
  out += text;
  out.resize(30, ' ');
  return out;
}

}  // namespace sumwise::testing
