#include "screen/random.h"

#include <cmath>

#include "screen/layer.h"

namespace sumwise::screen {

int Random::next_raw() {
  state_ = state_ * 22695477u + 1u;  // mod 2^32 by unsigned wrap-around
  return static_cast<int>((state_ >> 16) & 0x7FFF);
}

std::int32_t Random::value_for_pick(int r, double low, double high) {
  // The order of the operations matters: it decides which picks give which value.
  double m = r / 32767.0;
  m = m * (high - low + 0.999999999999999);
  m = m + low;
  if (m > high) {
    m = high;
  } else if (m < low) {
    m = low;
  }
  if (!(std::fabs(m) < 2147483648.0)) return m < 0 ? INT32_MIN : INT32_MAX;
  // Rounding down is truncation for the drills' bounds, and keeps a range
  // below zero as even as one above it.
  return static_cast<std::int32_t>(std::floor(m));
}

std::int32_t Random::between(double low, double high, std::int64_t epoch_seconds) {
  if (!seeded_) {
    state_ = static_cast<std::uint32_t>(epoch_seconds) & 0xFFFFu;
    seeded_ = true;
  }
  const int g = next_raw();
  return value_for_pick(1 + g % 32767, low, high);
}

std::int32_t random_between(double low, double high) {
  Layer& l = Layer::get();
  return l.random.between(low, high, l.platform.epoch_seconds());
}

}  // namespace sumwise::screen
