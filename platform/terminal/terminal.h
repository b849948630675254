// The real backend: the program's 80x25 display in a text terminal, through
// ncursesw, and its keys decoded from the terminal's own bytes.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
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
  void query_keyboard();
  void load_terminfo_keys();
  void build_mode_strings();
  void out(std::string_view bytes) const;

  // Waits at most timeout_ms (-1: no limit) for input or a signal, then
  // decodes whatever is complete into pending_.
  void wait_input(int timeout_ms);
  void decode_pending();
  void handle_signals();
  void suspend();
  void refit();
  void redraw_all();
  void draw();
  void draw_notice();
  void put_cell(int y, int x, Cell cell);
  short pair_for(int fg, int bg);
  void apply_cursor_shape(CursorShape shape);
  [[nodiscard]] bool stopping() const;

  struct ScreenDeleter {
    void operator()(void* screen) const;
  };
  std::unique_ptr<void, ScreenDeleter> screen_;
  bool open_ = false;

  Cells cells_{};
  Cursor cursor_{};
  Cells drawn_{};  // what the curses window holds at the display's place
  bool drawn_valid_ = false;
  bool notice_drawn_ = false;
  std::optional<CursorShape> shown_shape_;

  int lines_ = 0, cols_ = 0, top_ = 0, left_ = 0;
  bool fits_ = false;

  bool utf8_ = true;
  bool colour_ = false;
  int colours_ = 0;
  std::array<short, 128> pairs_{};  // 0: not allocated yet
  short next_pair_ = 1;

  bool linux_console_ = false;
  bool decscusr_ = false;
  bool has_altscreen_ = false;
  bool kitty_ = false;
  bool other_keys_ = false;
  std::string enter_modes_;
  std::string leave_modes_;

  KeyDecoder decoder_;
  std::deque<keys::KeyCode> pending_;
  bool input_ended_ = false;
  int stop_ = 0;
};

}  // namespace sumwise::platform::terminal
