#include "platform/web/web.h"

#include <emscripten.h>

#include <array>
#include <cmath>

#include "platform/graphics/contrast.h"
#include "platform/graphics/render.h"
#include "platform/web/dom_keys.h"

// The page's functions (page.js) as the program calls them.
EM_ASYNC_JS(void, page_wait, (double deadline, int keys_wake, int room),
            { await sumwisePage.wait(deadline, keys_wake != 0, room); });

// Copies the oldest key into the buffers; its modifiers as bits, or -1 when
// there is none.
EM_JS(int, page_take_key, (char* code, int code_size, char* text, int text_size), {
  const key = sumwisePage.takeKey();
  if (!key) return -1;
  stringToUTF8(key.code, code, code_size);
  stringToUTF8(key.text, text, text_size);
  return (key.shift ? 1 : 0) | (key.ctrl ? 2 : 0) | (key.alt ? 4 : 0);
});

EM_JS(void, page_show, (const void* rgba, int x, int y, int w, int h),
      { sumwisePage.show(HEAPU8.subarray(rgba, rgba + 640 * 400 * 4), x, y, w, h); });

// Returns once what is drawn has been painted.
EM_ASYNC_JS(void, page_painted, (int room), { await sumwisePage.painted(room); });

EM_JS(void, page_tone, (int hertz, int milliseconds), { sumwisePage.tone(hertz, milliseconds); });

EM_JS(void, page_show_end, (), { sumwisePage.showEnd(); });

// The display in words for the page's live regions, and what the user's
// system asks of the look: bit 0 steady (no blinking), bit 1 strong contrast.
EM_JS(void, page_say, (int voice, const char* text), { sumwisePage.say(voice, UTF8ToString(text)); });
EM_JS(int, page_look, (), { return sumwisePage.look(); });

EM_JS(double, page_local_time, (int* parts), {
  const now = new Date();
  HEAP32[parts >> 2] = now.getHours();
  HEAP32[(parts >> 2) + 1] = now.getMinutes();
  HEAP32[(parts >> 2) + 2] = now.getSeconds();
  HEAP32[(parts >> 2) + 3] = Math.floor(now.getMilliseconds() / 10);
  return now.getTime();
});

namespace sumwise::platform::web {

namespace {

// What the canvas shows, kept to send only what changes.  A megabyte: static
// storage rather than the program's small stack.
graphics::Canvas& canvas() {
  static graphics::Canvas c(graphics::PixelFormat::rgba_bytes);
  return c;
}

}  // namespace

void Web::present(const Cells& cells, const Cursor& cursor) {
  cells_ = cells;
  cursor_ = cursor;
  draw();
  // The first frame goes to the screen before the program does anything
  // more, the words included: until then the page shows nothing at all.
  if (!painted_) {
    painted_ = true;
    page_painted(static_cast<int>(TYPEAHEAD - keys_.size()));
  }
  for (const graphics::Said& s : narrator_.present(cells))
    page_say(static_cast<int>(s.voice), s.text.c_str());
}

void Web::draw() {
  const bool steady = (page_look() & 1) != 0;
  show(steady ? graphics::Blink{} : graphics::blink_at(monotonic_now()), cursor_);
}

void Web::show(graphics::Blink blink, const Cursor& cursor) {
  const bool strong = (page_look() & 2) != 0;
  const graphics::Rect changed =
      canvas().update(strong ? graphics::strong_contrast(cells_) : cells_, cursor, blink);
  if (!changed.empty()) page_show(canvas().pixels(), changed.x, changed.y, changed.w, changed.h);
}

void Web::wait(std::optional<Millis> deadline, bool keys_wake) {
  for (;;) {
    const Millis now = monotonic_now();
    if (deadline && now >= *deadline) return;
    // Only a blinking display needs waking before the deadline or a key,
    // and only when its picture changes.
    std::optional<Millis> until = deadline;
    const bool steady = (page_look() & 1) != 0;
    if (const auto change = graphics::next_blink_change(now, cells_, cursor_); change && !steady) {
      if (!until || *change < *until) until = change;
    }
    // The page keeps no more keys than the program has room for, so that
    // together they hold the keyboard's TYPEAHEAD and drop the rest at once.
    page_wait(until ? static_cast<double>(until->count()) : -1.0, keys_wake ? 1 : 0,
              static_cast<int>(TYPEAHEAD - keys_.size()));
    draw();
    if (keys_wake) {
      take_keys();
      if (!keys_.empty()) return;
    }
  }
}

void Web::take_keys() {
  std::array<char, 32> code{};
  std::array<char, 16> text{};
  for (;;) {
    const int bits = page_take_key(code.data(), code.size(), text.data(), text.size());
    if (bits < 0) return;
    const graphics::Modifiers mods{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    if (const auto k = graphics::key_code(key_press(code.data(), text.data(), mods))) keys_.push(*k);
  }
}

std::optional<keys::KeyCode> Web::read_key() {
  take_keys();
  if (keys_.empty()) wait(std::nullopt, true);
  return keys_.pop();
}

void Web::tone(int hertz, Millis length) {
  narrator_.beeped();
  page_tone(hertz, static_cast<int>(length.count()));
}

Millis Web::monotonic_now() { return Millis{static_cast<Millis::rep>(std::floor(emscripten_get_now()))}; }

bool Web::sleep_until(Millis deadline) {
  // Keys typed meanwhile stay with the page until the next read.
  wait(deadline, false);
  return true;
}

TimeOfDay Web::time_of_day() {
  std::array<int, 4> parts{};
  page_local_time(parts.data());
  return {parts[0], parts[1], parts[2], parts[3]};
}

std::int64_t Web::epoch_seconds() {
  std::array<int, 4> parts{};
  return static_cast<std::int64_t>(std::floor(page_local_time(parts.data()) / 1000.0));
}

void Web::show_end() {
  // Nothing blinks once the program has ended, and with no prompt after it
  // the cursor the run leaves at the bottom left would be a stray mark.
  show(graphics::Blink{}, Cursor{});
  page_show_end();
}

}  // namespace sumwise::platform::web
