// The wall clock as the native backends read it: the local time of day and
// seconds since 1970.  (Each backend keeps its own monotonic clock.)
#pragma once

#include <ctime>

#include "platform/platform.h"

namespace sumwise::platform {

inline TimeOfDay local_time_of_day() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ts.tv_nsec / 10'000'000)};
}

inline std::int64_t local_epoch_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace sumwise::platform
