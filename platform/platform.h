// The platform interface: everything the program needs of the machine.  The
// core talks to nothing else, so it runs the same against a real terminal
// (platform/terminal) and against the in-memory backend used by the tests
// (platform/headless/headless.h).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "screen/keys.h"

namespace sumwise::platform {

inline constexpr int ROWS = 25;
inline constexpr int COLS = 80;

// At most this many keys wait to be read; the rest are dropped, as the
// keyboard buffer of the PC the program was made for did.
inline constexpr std::size_t TYPEAHEAD = 15;

// One display cell: a code page 437 character and a text-mode attribute byte
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

// Row-major, row 1 column 1 first.
using Cells = std::array<Cell, ROWS * COLS>;

constexpr std::size_t cell_index(int row, int col) {
  return static_cast<std::size_t>((row - 1) * COLS + (col - 1));
}

enum class CursorShape : std::uint8_t { hidden, underline, block };

struct Cursor {
  CursorShape shape = CursorShape::hidden;
  int row = 1;
  int col = 1;
  friend constexpr bool operator==(const Cursor&, const Cursor&) = default;
};

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

using Millis = std::chrono::milliseconds;

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;

  // Makes the device show these cells and this cursor.  Called before every
  // wait for a key and before every sleep; a backend sends only what changed.
  virtual void present(const Cells& cells, const Cursor& cursor) = 0;

  // Blocks until a key that has a code arrives.  Empty when the input has
  // ended (hang-up, end of file) or the user asked the program to stop: the
  // run must then end.
  virtual std::optional<keys::KeyCode> read_key() = 0;

  // The error tone.  May return before the tone has finished.
  virtual void tone(int hertz, Millis length) = 0;

  // A clock that never jumps (not the time of day), for pauses.
  virtual Millis monotonic_now() = 0;

  // Sleeps until monotonic_now() reaches the deadline, without reading keys.
  // False when the run must end (a stop was requested meanwhile).
  virtual bool sleep_until(Millis deadline) = 0;

  // An entry field with the Num Lock option calls this with true when its
  // editing starts and false when it ends: the backend notes the lock's
  // state and switches it on, then puts it back as it was.  A backend that
  // cannot set the lock does nothing.
  virtual void hold_num_lock(bool /*hold*/) {}

  // Local time of day, and seconds since 1970 for seeding the random numbers.
  virtual TimeOfDay time_of_day() = 0;
  virtual std::int64_t epoch_seconds() = 0;
};

}  // namespace sumwise::platform
