// Random whole numbers for the drills: a 32-bit linear congruential
// generator with a 15-bit output, seeded once per run from the clock.
#pragma once

#include <cstdint>

namespace sumwise::screen {

class Random {
 public:
  // One generator step; returns the raw 15-bit output (0 to 32767).
  int next_raw();

  // The value that pick r (1 to 32767) gives for the bounds.
  static std::int32_t value_for_pick(int r, double low, double high);

  // One draw between the bounds, both included; seeds from epoch_seconds
  // on the first draw of the generator's life.
  std::int32_t between(double low, double high, std::int64_t epoch_seconds);

  [[nodiscard]] std::uint32_t state() const { return state_; }
  [[nodiscard]] bool seeded() const { return seeded_; }
  // For tests: start the series from a known state, as if already seeded.
  void seed(std::uint32_t state) {
    state_ = state;
    seeded_ = true;
  }

 private:
  std::uint32_t state_ = 1;
  bool seeded_ = false;
};

// A draw from the current run's generator (seeded from the platform clock).
std::int32_t random_between(double low, double high);

}  // namespace sumwise::screen
