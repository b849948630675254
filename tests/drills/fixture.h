// A drill run on the headless platform: scripted steps that look at the
// screen at each wait and type keys, a record of every pause with the
// message it showed, and readers for the big numbers and the score line.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "drills/flow.h"
#include "platform/headless/headless.h"
#include "screen/random.h"
#include "screen/screen.h"
#include "shell/settings.h"
#include "tests/support/drill_view.h"
#include "tests/support/forwarding.h"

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

// Notes each pause as it starts: the message line then on the display and
// the pause's length.
class Probe final : public Forwarding {
 public:
  struct Pause {
    std::string message;
    Millis length;
    platform::Cells cells;  // the display during the pause
  };

  using Forwarding::Forwarding;

  bool sleep_until(Millis deadline) override {
    pauses.push_back({read_message(headless().cells()), deadline - headless().now(), headless().cells()});
    return Forwarding::sleep_until(deadline);
  }

  std::vector<Pause> pauses;
};

// The big number drawn at a column in that many cells; -1 when all blank,
// -3 (and a failure) when it is not a big number as the drills draw them.
inline int big_number_at(const platform::Cells& cells, int col, int digits) {
  const std::optional<int> value = read_big(cells, col, digits);
  if (!value) ADD_FAILURE() << "no big number at column " << col;
  return value.value_or(-3);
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

  [[nodiscard]] std::string message() const { return read_message(h.cells()); }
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
