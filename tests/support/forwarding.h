// A platform that hands every call on to a headless one.  A test that
// watches a run derives from it, overrides the calls it looks at and passes
// them on (or not) itself.
#pragma once

#include "platform/headless/headless.h"

namespace sumwise::testing {

class Forwarding : public platform::Platform {
 public:
  explicit Forwarding(platform::Headless& h) : h_(h) {}

  void present(const platform::Cells& cells, const platform::Cursor& cursor) override {
    h_.present(cells, cursor);
  }
  std::optional<keys::KeyCode> read_key() override { return h_.read_key(); }
  void tone(int hertz, platform::Millis length) override { h_.tone(hertz, length); }
  platform::Millis monotonic_now() override { return h_.monotonic_now(); }
  bool sleep_until(platform::Millis deadline) override { return h_.sleep_until(deadline); }
  void hold_num_lock(bool hold) override { h_.hold_num_lock(hold); }
  platform::TimeOfDay time_of_day() override { return h_.time_of_day(); }
  std::int64_t epoch_seconds() override { return h_.epoch_seconds(); }

 protected:
  [[nodiscard]] platform::Headless& headless() const { return h_; }

 private:
  platform::Headless& h_;
};

}  // namespace sumwise::testing
