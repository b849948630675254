// The browser backend: the display is a canvas on the page, the keys come
// from the page's keydown events (and its on-screen keys), the tone is a Web
// Audio square wave.  A wait for a key or the end of a pause suspends the
// program's stack and gives the browser its thread back until then.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/graphics/pc_keys.h"
#include "platform/graphics/render.h"
#include "platform/graphics/words.h"
#include "platform/platform.h"

namespace sumwise::platform::web {

class Web final : public Platform {
 public:
  // What the display says in the page's live regions comes from
  // `describe`; without one the page says nothing.
  explicit Web(graphics::Describe describe = nullptr) : narrator_(describe) {}

  void present(const Cells& cells, const Cursor& cursor) override;
  // Always a key, as sleep_until always sleeps: the page's input never ends,
  // so no run ends by throwing here (the page is built without catching it).
  std::optional<keys::KeyCode> read_key() override;
  void tone(int hertz, Millis length) override;
  Millis monotonic_now() override;
  bool sleep_until(Millis deadline) override;
  TimeOfDay time_of_day() override;
  std::int64_t epoch_seconds() override;

  // Says on the page, outside the display, that the run has ended.
  void show_end();

 private:
  // Waits until the deadline, or until a key arrives when keys wake it, and
  // redraws at each change of the blink phase meanwhile.
  void wait(std::optional<Millis> deadline, bool keys_wake);
  void take_keys();
  void draw();
  // Paints what changed, in the look the user's system asks for.
  void show(graphics::Blink blink, const Cursor& cursor);

  Cells cells_{};
  Cursor cursor_{};
  graphics::PendingKeys keys_;
  graphics::Narrator narrator_;
  bool painted_ = false;
};

}  // namespace sumwise::platform::web
