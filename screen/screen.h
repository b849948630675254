// The text screen layer, display side: a run's session, opening and closing
// screens, display items, writing texts, the colour override, the cursor and
// the clock.  Field entry and keys are in screen/fields.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/platform.h"
#include "screen/desc.h"
#include "screen/layer.h"
#include "screen/vars.h"

namespace sumwise::screen {

// Thrown out of a wait or a pause when the input has ended or the user asked
// the program to stop.  Unwinding closes every open screen on the way out.
class RunEnded : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "the run has ended"; }
};

// The screen layer's state for one run: the display, the screen stack, the
// alert keys, the generator.  Exactly one exists while the program runs; a
// test makes one per case.
class Session {
 public:
  explicit Session(platform::Platform& platform);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

 private:
  Layer layer_;
};

// What the display holds now (not necessarily presented yet).
[[nodiscard]] const platform::Cells& display();
[[nodiscard]] const platform::Cursor& cursor();
// Sends the display to the platform (done before every wait and pause).
void present();

// A field's bound variable, by the name that the screen description uses.
struct Binding {
  std::string_view name;
  std::variant<NumberRef, TextVar*> var;
};
template <class T>
Binding bind(std::string_view name, Whole<T>& var) {
  return {name, NumberRef(var)};
}
inline Binding bind(std::string_view name, TextVar& var) { return {name, &var}; }

// An open screen.  It closes, restoring what lay beneath, when this goes out
// of scope: the procedure that opened it has returned.
class [[nodiscard]] OpenScreen {
 public:
  OpenScreen(OpenScreen&& other) noexcept : depth_(other.depth_) { other.depth_ = 0; }
  OpenScreen& operator=(OpenScreen&&) = delete;
  OpenScreen(const OpenScreen&) = delete;
  ~OpenScreen();

 private:
  friend OpenScreen open_screen(const ScreenDesc&, std::initializer_list<Binding>);
  explicit OpenScreen(std::size_t depth) : depth_(depth) {}
  std::size_t depth_;  // 1 for the bottom screen; 0 once moved from
};

OpenScreen open_screen(const ScreenDesc& desc, std::initializer_list<Binding> bindings = {});

// Number of open screens.
[[nodiscard]] std::size_t open_screens();

// Top-left display cell of a frame of that size asked for at that place.
struct Placement {
  int row, col;
};
[[nodiscard]] constexpr Placement place_frame(const Frame& f) {
  if (f.height >= platform::ROWS && f.width >= platform::COLS) return {1, 1};
  int row;
  if (f.row + f.height - 1 <= platform::ROWS) {
    row = f.row;
  } else if (f.height <= f.row - 2) {
    row = f.row - 1 - f.height;
  } else {
    row = (platform::ROWS - f.height) / 2 + 1;
  }
  const int c = std::clamp(f.col, 1, platform::COLS);
  int col;
  if (c + f.width - 1 <= platform::COLS) {
    col = c;
  } else if (f.width <= c) {
    col = c - f.width + 1;
  } else {
    col = (platform::COLS - f.width) / 2 + 1;
  }
  return {row, col};
}

// Writes at a row and column of the current screen's frame.  Without a colour
// override the cells keep their colours; code 0 leaves a cell unchanged.
void show_text(int row, int col, std::string_view text);
void show_text(int row, int col, std::int64_t number);

// The colour override: foreground 0-15 (+16 for blink), background 0-7.
void set_colour(int foreground, int background, std::optional<int> border = std::nullopt);
void reset_colour();

void hide_cursor();
// Shows the cursor as an underline at a display row and column (at the end of a run).
void show_cursor_at(int row, int col);

// Field ranges: none for all fields, one for that field alone; 0 names the
// field last completed.
void redisplay_fields();
void redisplay_fields(int field);
void redisplay_fields(int first, int last);
void store_fields();
void store_fields(int field);
void store_fields(int first, int last);

// Time of day in hundredths of a second, plus 1 (1 at midnight).
[[nodiscard]] std::int32_t clock_hundredths();

// Shows the display and sleeps for that many hundredths of a second without
// reading keys; keys typed meanwhile wait for the next field-entry wait.
void pause(int hundredths);

// A text variable that lives on the screen: assigning it shows it at once,
// padded or cut to its width, while its screen is the current one.
class DisplayText {
 public:
  DisplayText(const ScreenDesc& desc, std::string_view name) : desc_(&desc), name_(name) {}
  DisplayText& operator=(std::string_view text);
  [[nodiscard]] const std::string& value() const { return value_; }

 private:
  const ScreenDesc* desc_;
  std::string_view name_;
  std::string value_;
};

// A number that lives on the screen, shown with its picture.  It keeps its
// whole value even when the picture can only show asterisks.
class DisplayNumber {
 public:
  DisplayNumber(const ScreenDesc& desc, std::string_view name) : desc_(&desc), name_(name) {}
  DisplayNumber& operator=(std::int32_t value);
  [[nodiscard]] std::int32_t value() const { return value_; }
  operator std::int32_t() const { return value_; }  // NOLINT: reads like the number it is

 private:
  const ScreenDesc* desc_;
  std::string_view name_;
  std::int32_t value_ = 0;
};

}  // namespace sumwise::screen
