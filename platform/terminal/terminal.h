// The real backend: the program's 80x25 display in a text terminal, drawn
// with our own bytes (encoder.h) from what terminfo says the terminal has,
// and its keys decoded from the terminal's own bytes.
#pragma once

#include <termios.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/encoder.h"
#include "platform/terminal/features.h"
#include "platform/terminal/key_decoder.h"

namespace sumwise::platform::terminal {

class Terminal final : public Platform {
 public:
  // Takes over the terminal on standard input and output (alternate screen,
  // raw modes, signal handlers).  Empty, with a one-line reason in `error`,
  // when they are not a terminal or terminfo does not know it.  One at a time.
  static std::unique_ptr<Terminal> open(std::string& error);

  ~Terminal() override;

  // Gives the terminal back as it was found; the destructor does it too, and
  // a second call does nothing.
  void close();

  // The signal that ended the run: SIGINT (also for Ctrl-C), SIGTERM, SIGHUP
  // (also for a hang-up or the end of the input) or SIGQUIT; 0 while none.
  [[nodiscard]] int stop_signal() const;

  // The end of a run waits for the terminal's answer to the start-up
  // queries, so that none of it reaches the shell: until the device
  // attributes (the last, and one every terminal gives) are in, but at most
  // this long after the queries went out (over a slow link answers take
  // more than a second).
  static constexpr Millis ANSWER_WAIT{3000};

  // Platform
  void present(const Cells& cells, const Cursor& cursor) override;
  std::optional<keys::KeyCode> read_key() override;
  void tone(int hertz, Millis length) override;
  Millis monotonic_now() override;
  bool sleep_until(Millis deadline) override;
  TimeOfDay time_of_day() override;
  std::int64_t epoch_seconds() override;

 private:
  Terminal() = default;
  bool start(std::string& error);

  // The one way in and the one way out, for start, end, Ctrl-Z, resume and
  // (made ahead of time) the signal handlers.
  void enter();
  // Whether leaving gives the terminal its own modes back, or keeps ours
  // for a way in that follows at once.
  enum class Modes { given_back, kept };
  void leave(Modes modes = Modes::given_back);
  [[nodiscard]] std::string leave_sequence() const;
  void arm_restore();

  // Writes now, or keeps the bytes for the next frame's one write.
  void send(std::string bytes);
  void flush();

  // Waits at most timeout_ms (-1: no limit) for input or a signal, then
  // takes in what came.
  void wait_input(int timeout_ms);
  // Takes in all the input already there, without waiting.
  void drain_input();
  void decode_pending();
  void take_answers();
  void handle_signals();
  void suspend();
  // The raw modes enter() chose, set at the last moment: before the write
  // that sends the way in, or before a read.
  void take_modes();
  void refit();
  void draw();
  [[nodiscard]] bool stopping() const;
  // The window cannot hold the display: the notice is shown instead.
  [[nodiscard]] bool too_small() const;

  bool open_ = false;
  bool entered_ = false;
  bool queried_ = false;
  Millis queried_at_{};
  bool kitty_pushed_ = false;
  bool unsent_enter_ = false;             // the way in waits in held_ for the next frame
  std::optional<termios> untaken_modes_;  // enter()'s modes, not set yet
  bool style_set_ = false;                // a cursor style of ours has gone out since the way in

  Setting setting_;
  TerminfoEntry entry_;
  Answers answers_;
  Features f_;

  Cells cells_{};
  Cursor cursor_{};
  bool have_frame_ = false;
  Shown shown_;
  Layout layout_;
  std::string held_;  // bytes for the next write

  KeyDecoder decoder_;  // through decoder(), which makes it
  bool decoder_made_ = false;
  KeyDecoder& decoder();
  std::deque<keys::KeyCode> pending_;
  bool input_ended_ = false;
  int stop_ = 0;
};

}  // namespace sumwise::platform::terminal
