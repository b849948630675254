// In-memory platform for tests, fuzzing and benchmarks: a scripted key queue,
// a display that keeps what was last presented, a record of tones and of
// Num Lock holds, and a virtual clock that a sleep advances at once, so a
// pause costs no real time.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sumwise::platform {

class Headless final : public Platform {
 public:
  struct Tone {
    int hertz;
    Millis length;
    Millis at;  // virtual time when it sounded
  };

  Headless() = default;
  explicit Headless(std::initializer_list<keys::KeyCode> keys) : keys_(keys) {}

  // Keys the program will read, in order.  When they run out, read_key()
  // reports the end of input, which ends the run.
  void push_key(keys::KeyCode key) { keys_.push_back(key); }
  void push_keys(std::initializer_list<keys::KeyCode> keys) { keys_.insert(keys_.end(), keys); }
  // Each character of the text as its key (digits, letters, "+", "-").
  void type(std::string_view text);
  [[nodiscard]] std::size_t keys_left() const { return keys_.size(); }

  // Called at every read_key() before a key is taken: lets a test look at
  // the screen at each wait, or feed keys one wait at a time.
  std::function<void(Headless&)> on_wait;

  // What was presented last (blanks in 07 before the first present).
  [[nodiscard]] const Cells& cells() const { return cells_; }
  [[nodiscard]] const Cursor& cursor() const { return cursor_; }
  [[nodiscard]] Cell at(int row, int col) const { return cells_[cell_index(row, col)]; }
  // The characters of one row, columns first..last, as code page 437 bytes.
  [[nodiscard]] std::string text(int row, int first = 1, int last = COLS) const;
  [[nodiscard]] int presents() const { return presents_; }
  [[nodiscard]] int waits() const { return waits_; }

  [[nodiscard]] const std::vector<Tone>& tones() const { return tones_; }
  [[nodiscard]] const std::vector<Millis>& sleeps() const { return sleeps_; }
  // Every hold_num_lock() call, in order.
  [[nodiscard]] const std::vector<bool>& num_lock_holds() const { return num_lock_holds_; }

  // The virtual clock: monotonic time since start, and the wall clock it
  // drives (time of day and epoch seconds advance with it).
  [[nodiscard]] Millis now() const { return now_; }
  void advance(Millis by) { now_ += by; }
  void set_time_of_day(TimeOfDay t);
  void set_epoch_seconds(std::int64_t s) { epoch_start_ = s; }

  // Platform
  void present(const Cells& cells, const Cursor& cursor) override;
  std::optional<keys::KeyCode> read_key() override;
  void tone(int hertz, Millis length) override;
  Millis monotonic_now() override { return now_; }
  bool sleep_until(Millis deadline) override;
  void hold_num_lock(bool hold) override { num_lock_holds_.push_back(hold); }
  TimeOfDay time_of_day() override;
  std::int64_t epoch_seconds() override;

 private:
  std::deque<keys::KeyCode> keys_;
  Cells cells_{};
  Cursor cursor_{};
  int presents_ = 0;
  int waits_ = 0;
  std::vector<Tone> tones_;
  std::vector<Millis> sleeps_;
  std::vector<bool> num_lock_holds_;
  Millis now_{0};
  Millis day_start_{0};  // time of day at virtual time 0, in ms since midnight
  std::int64_t epoch_start_ = 1'700'000'000;
};

}  // namespace sumwise::platform
