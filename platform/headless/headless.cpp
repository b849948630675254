#include "platform/headless/headless.h"

namespace sumwise::platform {

namespace {
constexpr std::int64_t MS_PER_DAY = 24LL * 60 * 60 * 1000;
}

void Headless::type(std::string_view text) {
  for (const char c : text) keys_.push_back(static_cast<unsigned char>(c));
}

std::string Headless::text(int row, int first, int last) const {
  std::string out;
  for (int c = first; c <= last; ++c) out += static_cast<char>(at(row, c).ch);
  return out;
}

void Headless::present(const Cells& cells, const Cursor& cursor) {
  cells_ = cells;
  cursor_ = cursor;
  ++presents_;
}

std::optional<keys::KeyCode> Headless::read_key() {
  ++waits_;
  if (on_wait) on_wait(*this);
  if (keys_.empty()) return std::nullopt;
  const keys::KeyCode k = keys_.front();
  keys_.pop_front();
  return k;
}

void Headless::tone(int hertz, Millis length) { tones_.push_back({hertz, length, now_}); }

bool Headless::sleep_until(Millis deadline) {
  if (deadline > now_) {
    sleeps_.push_back(deadline - now_);
    now_ = deadline;
  }
  return true;
}

void Headless::set_time_of_day(TimeOfDay t) {
  const std::int64_t ms = ((t.hours * 60LL + t.minutes) * 60 + t.seconds) * 1000 + t.hundredths * 10;
  day_start_ = Millis{ms - now_.count()};
}

TimeOfDay Headless::time_of_day() {
  std::int64_t ms = (day_start_ + now_).count() % MS_PER_DAY;
  if (ms < 0) ms += MS_PER_DAY;
  TimeOfDay t;
  t.hundredths = static_cast<int>(ms / 10 % 100);
  t.seconds = static_cast<int>(ms / 1000 % 60);
  t.minutes = static_cast<int>(ms / 60000 % 60);
  t.hours = static_cast<int>(ms / 3600000);
  return t;
}

std::int64_t Headless::epoch_seconds() { return epoch_start_ + now_.count() / 1000; }

}  // namespace sumwise::platform
