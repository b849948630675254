// The window backend: the PC display in a desktop window through SDL2, with
// its font, its tone and its keyboard.
#pragma once

#include <SDL.h>
#include <signal.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/graphics/pc_keys.h"
#include "platform/graphics/render.h"
#include "platform/graphics/words.h"
#include "platform/platform.h"

namespace sumwise::platform::window {

class Speech;

// Where the 640 x 400 display goes in a window of w x h pixels: the largest
// whole-number scale that fits (at least 1), centred.
struct Layout {
  int scale = 1;
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(const Layout&, const Layout&) = default;
};
Layout layout_for(int width, int height);

// The scale the window opens at: 2, or less when the desktop is smaller.
int starting_scale(int desktop_width, int desktop_height);

// The PC key of an SDL key event (none for keys the program has no use for,
// such as the modifiers themselves).
graphics::PcKey pc_key(const SDL_Keysym& key);
graphics::Modifiers modifiers(Uint16 mod);

// The tone's sample format: signed 16-bit mono at this rate.
inline constexpr int AUDIO_RATE = 48000;

class Window final : public Platform {
 public:
  static constexpr const char* TITLE = "SUMWISE";

  // Opens the window; empty with a one-line reason when there is no
  // display.  Without DISPLAY or WAYLAND_DISPLAY only a video driver named in
  // SDL_VIDEODRIVER is tried.  The sound device is opened only while a tone
  // plays; a missing one is no error: the tone is then silent.  What the
  // display says where the desktop's screen reader is on comes from
  // `describe`; without one the window says nothing.
  static std::unique_ptr<Window> open(std::string& error, graphics::Describe describe = nullptr);
  ~Window() override;

  // Platform
  void present(const Cells& cells, const Cursor& cursor) override;
  std::optional<keys::KeyCode> read_key() override;
  void tone(int hertz, Millis length) override;
  Millis monotonic_now() override;
  bool sleep_until(Millis deadline) override;
  void hold_num_lock(bool hold) override;
  TimeOfDay time_of_day() override;
  std::int64_t epoch_seconds() override;

  // The user closed the window (or a signal ended the run).
  [[nodiscard]] bool closed() const;
  // The signal (Ctrl-C's SIGINT, SIGTERM, SIGHUP) that ended the run, or 0.
  // Any other fatal signal sent to the program ends the run the same way,
  // and the destructor then raises it again with its default action.
  [[nodiscard]] int stop_signal() const;

  // How long the end of a run ended by a signal may take: past it the
  // process ends at once (an X server that is stopped never answers).
  static constexpr Millis SIGNALLED_END{700};
  // At most this much sound waits to be played; a tone beyond it is dropped.
  static constexpr Millis MOST_QUEUED_SOUND{1000};
  // The silence between two tones queued one after the other.
  static constexpr Millis TONE_GAP{40};
  // Frames put on the screen, and returns from the event wait, since the
  // start: what a test needs to see that the wait neither spins nor misses
  // a redraw.
  [[nodiscard]] int frames() const { return frames_; }
  [[nodiscard]] int wakes() const { return wakes_; }
  // Whether the last tone found a sound device.
  [[nodiscard]] bool has_sound() const { return sound_found_; }
  [[nodiscard]] SDL_Window* sdl_window() const { return window_; }

 private:
  Window() = default;

  // Takes every event that is already queued, without waiting.
  void take_events();
  // Waits for one event, up to the next moment the picture must change.
  void wait_event(std::optional<Millis> deadline);
  void handle(const SDL_Event& e);
  void key_down(const SDL_KeyboardEvent& key);
  void text(const char* utf8);
  // Puts the display on the screen if anything about it changed.
  void draw();
  void start_speech();
  void stop_tone_when_done();
  bool open_audio();
  void close_audio();
  [[nodiscard]] std::optional<Millis> next_change();

  SDL_Window* window_ = nullptr;
  SDL_Surface* frame_ = nullptr;  // the canvas's pixels, 640 x 400
  int x11_fd_ = -1;               // the X connection, waited on with the signals' pipe
  bool sound_found_ = false;
  SDL_AudioDeviceID audio_ = 0;  // open while a tone plays
  std::unique_ptr<graphics::Canvas> canvas_ = std::make_unique<graphics::Canvas>(graphics::PixelFormat::argb);
  Cells cells_{};
  Cursor cursor_{};
  graphics::PendingKeys pending_;
  bool closed_ = false;
  bool exposed_ = true;  // the whole window must be drawn again
  bool fullscreen_ = false;
  bool switched_full_screen_ = false;  // ever: SDL's idea of the size may be wrong
  Layout layout_{};                    // where the display is, for the size the window has
  std::optional<Millis> tone_end_;
  // The Num Lock option: a field holds it, and whether this program
  // switched it on for the field (only that is undone).
  bool num_lock_held_ = false;
  bool num_lock_switched_on_ = false;
  // Off X11, the thread that turns a signal into SDL's quit event.
  std::thread forwarder_;
  Uint64 start_ = 0;
  int frames_ = 0;
  int wakes_ = 0;
  // The display in words, spoken where the desktop's screen reader is on.
  graphics::Narrator narrator_;
  std::unique_ptr<Speech> speech_;
};

}  // namespace sumwise::platform::window
