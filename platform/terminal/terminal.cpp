#include "platform/terminal/terminal.h"

#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/local_clock.h"
#include "platform/terminal/restore.h"
#include "platform/terminal/sequences.h"
#include "platform/terminal/terminfo_keys.h"

namespace sumwise::platform::terminal {

namespace {

// The terminal's size as the kernel has it; terminfo's (bounded) where the
// kernel says 0.
std::pair<int, int> window_size(const TerminfoEntry& entry) {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    return {ws.ws_row, ws.ws_col};
  const auto number = [&](const char* name, int fallback) {
    const auto it = entry.numbers.find(name);
    return it == entry.numbers.end() || it->second <= 0 ? fallback : std::min(it->second, 1000);
  };
  return {number("lines", 24), number("cols", 80)};
}

}  // namespace

std::unique_ptr<Terminal> Terminal::open(std::string& error) {
  std::unique_ptr<Terminal> t(new Terminal());
  if (!t->start(error)) return nullptr;
  return t;
}

bool Terminal::start(std::string& error) {
  // The input's modes, kept to be put back, tell that it is a terminal.
  if (!restore::save_modes() || isatty(STDOUT_FILENO) == 0) {
    error = "standard input and output must be a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set, so the terminal type is not known";
    return false;
  }
  // Everything of terminfo is read and checked before the first byte.
  auto entry = read_terminfo(term, error);
  if (!entry) return false;
  entry_ = std::move(*entry);

  setting_.term = term;
  // Only the character set is looked at.  A locale whose name says UTF-8 is
  // taken at its word, without loading it: the terminal is set up for UTF-8
  // even where the C library lacks that locale, and loading one costs more
  // than the rest of the start-up.
  setting_.utf8 = locale_name_says_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  if (!setting_.utf8) {
    std::setlocale(LC_CTYPE, "");
    setting_.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }
  setting_.linux_console = std::string_view(term).starts_with("linux") && [] {
    char type = 0;
    return ioctl(STDOUT_FILENO, KDGKBTYPE, &type) == 0;
  }();
  setting_.xterm = std::getenv("XTERM_VERSION") != nullptr;
  setting_.gnu_screen = std::getenv("STY") != nullptr;
  f_ = detect(setting_, entry_, answers_);

  if (!restore::open(error)) return false;
  open_ = true;
  refit();
  // The cursor's style is asked before the alternate screen: a terminal
  // that keeps one per screen has the user's on the main one.
  if (f_.queries && f_.cursor_shapes == CursorShapes::decscusr) send(std::string(seq::CURSOR_STYLE_QUERY));
  enter();
  if (f_.queries) {
    // Keyboard protocol (kept per screen too, and pushed on this one),
    // synchronized output and whether REP is drawn; the device attributes,
    // which every terminal answers, say the rest are in.
    std::string queries = std::string(seq::KEYBOARD_QUERY) + std::string(seq::SYNC_QUERY);
    if (f_.repeat_claimed) queries += seq::REPEAT_PROBE;
    send(queries + std::string(seq::DEVICE_ATTRIBUTES_QUERY));
    queried_ = true;
    queried_at_ = monotonic_now();  // they go out with the first frame, at once
  }
  return true;
}

// ---------------------------------------------------------------- in and out

// Made at the first input, not before: nothing is read before the first
// frame, which then goes out sooner.
KeyDecoder& Terminal::decoder() {
  if (decoder_made_) return decoder_;
  decoder_made_ = true;
  decoder_ = KeyDecoder(setting_.utf8);
  for (const auto& [name, code] : TERMINFO_KEYS) {
    const auto it = entry_.strings.find(name);
    decoder_.add_sequence(it == entry_.strings.end() ? std::string_view() : it->second, code);
  }
  if (setting_.linux_console) decoder_.add_linux_console_keys();
  // The erase character is what the Backspace key sends; the other of BS
  // and DEL is then Ctrl-Backspace.
  decoder_.set_backspace(restore::saved_modes().c_cc[VERASE]);
  return decoder_;
}

void Terminal::enter() {
  termios raw = restore::saved_modes();
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  entered_ = true;
  kitty_pushed_ = f_.kitty_keyboard;
  arm_restore();  // before the first byte that changes anything
  untaken_modes_ = raw;

  std::string in = f_.alt_screen_on;
  in += f_.keypad_on;
  in += seq::MOUSE_OFF;
  if (f_.other_keys != 0) in += seq::modify_other_keys(f_.other_keys);
  if (kitty_pushed_) in += seq::KEYBOARD_PUSH;
  in += f_.line_drawing_enable;
  in += f_.cursor_hide;
  shown_ = Shown{};
  shown_.cursor = CursorShape::hidden;
  // Out with the next frame, in its one write.
  held_ += in;
  unsent_enter_ = true;
}

std::string Terminal::leave_sequence() const {
  std::string out = f_.line_drawing_off;
  if (kitty_pushed_) out += seq::KEYBOARD_POP;
  if (f_.other_keys != 0) out += seq::MODIFY_OTHER_KEYS_RESET;
  out += f_.keypad_off;
  out += "\x1b[m";
  if (!f_.alt_screen_off.empty()) {
    out += f_.alt_screen_off;
  } else {
    // No screen of its own to leave: a clear one, the cursor on its last line.
    out += "\x1b[H\x1b[2J\x1b[" + std::to_string(layout_.term_rows) + "H";
  }
  // The cursor last: leaving the alternate screen may restore a saved one.
  // Its style is put back only if ours replaced it: as the terminal said it
  // was, or else as terminfo resets it (where it says nothing, not at all).
  if (f_.cursor_shapes == CursorShapes::decscusr && style_set_) {
    out += f_.cursor_style ? seq::cursor_style(*f_.cursor_style) : f_.cursor_style_reset;
  }
  if (f_.cursor_shapes == CursorShapes::linux_console) out += seq::CONSOLE_CURSOR_DEFAULT;
  out += f_.cursor_show;
  return out;
}

void Terminal::arm_restore() { restore::set_leave_bytes(leave_sequence()); }

void Terminal::leave(Modes modes) {
  if (!entered_) return;
  entered_ = false;
  untaken_modes_.reset();  // a way in that never went out is not taken after it
  std::string out = std::exchange(held_, {});
  // The way in never went out: there is nothing on the terminal to undo.
  if (!unsent_enter_) {
    out += leave_sequence();
    restore::write(out.data(), out.size(), stopping() ? 200 : 2000, false);
  }
  unsent_enter_ = false;
  style_set_ = false;
  if (modes == Modes::given_back) restore::give_back();
}

void Terminal::send(std::string bytes) {
  held_ += bytes;
  // Before the first frame the bytes wait for it, so that it all goes in one write.
  if (have_frame_) flush();
}

void Terminal::flush() {
  if (held_.empty()) return;
  const std::string out = std::exchange(held_, {});
  if (stopping()) return;
  unsent_enter_ = false;
  take_modes();
  if (!restore::write(out.data(), out.size(), -1, true)) {
    // Broken off: the terminal holds part of it, so nothing of it is known.
    shown_ = Shown{};
  }
  restore::handlers_ready();
}

void Terminal::take_modes() {
  if (!untaken_modes_) return;
  restore::take(*untaken_modes_);
  untaken_modes_.reset();
}

Terminal::~Terminal() { close(); }

void Terminal::close() {
  if (!open_) return;
  // The answer to the start-up queries must not reach whoever reads the
  // terminal next: wait for it, within a bound, and let the decoder take it.
  if (queried_ && entered_ && have_frame_ && !input_ended_) {
    const Millis until = queried_at_ + ANSWER_WAIT;
    while (!decoder().saw_device_attributes() && !input_ended_) {
      const Millis now = monotonic_now();
      if (now >= until) break;
      wait_input(static_cast<int>((until - now).count()));
      while (decoder().next(monotonic_now())) {
      }
    }
  }
  leave();
  // Whatever came too late for that, or was typed after the last key read,
  // is not the shell's either.
  restore::discard_input();
  open_ = false;
  restore::close(input_ended_);
}

int Terminal::stop_signal() const { return stop_ != 0 ? stop_ : restore::stop_signal(); }

bool Terminal::stopping() const { return stop_signal() != 0; }

bool Terminal::too_small() const { return layout_.rows == 0; }

// ---------------------------------------------------------------- display

void Terminal::refit() {
  const auto [rows, cols] = window_size(entry_);
  const Layout fresh = layout_for(rows, cols);
  if (fresh != layout_) shown_.valid = false;
  layout_ = fresh;
}

void Terminal::present(const Cells& cells, const Cursor& cursor) {
  cells_ = cells;
  cursor_ = cursor;
  have_frame_ = true;
  if (open_ && entered_) draw();
}

void Terminal::draw() {
  if (stopping() || !entered_) return;
  held_ += encode(shown_, cells_, cursor_, f_, layout_);
  if (shown_.shape && !style_set_) {
    // From now on the way out has a style to put back.
    style_set_ = true;
    arm_restore();
  }
  flush();
}

// ---------------------------------------------------------------- input

void Terminal::wait_input(int timeout_ms) {
  restore::handlers_ready();
  if (!stopping()) take_modes();
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {restore::signal_fd(), POLLIN, 0}};
  const int r = poll(fds, 2, timeout_ms);
  if (r < 0) return;  // EINTR: the handler has written to the pipe
  if ((fds[1].revents & POLLIN) != 0) handle_signals();
  if ((fds[0].revents & POLLIN) != 0) {
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      decoder().feed(std::string_view(buf, static_cast<std::size_t>(n)), monotonic_now());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      input_ended_ = true;
    }
  } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    input_ended_ = true;
  }
}

void Terminal::drain_input() {
  // Bounded, so that a flood cannot keep the program here; decoded read by
  // read, so that the decoder never holds more than one read's bytes.
  for (int i = 0; i < 16 && !input_ended_ && !stopping(); ++i) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) break;
    wait_input(0);
    decode_pending();
  }
}

void Terminal::decode_pending() {
  while (const auto key = decoder().next(monotonic_now())) {
    if (*key == keys::ctrl('C')) {
      stop_ = SIGINT;
      pending_.clear();
      return;
    }
    if (*key == keys::ctrl('Z')) {
      suspend();
      continue;
    }
    // While the notice hides the display, a key would act unseen.
    if (too_small()) continue;
    if (pending_.size() < TYPEAHEAD) pending_.push_back(*key);
  }
  take_answers();
}

void Terminal::take_answers() {
  Answers now;
  now.device_attributes = decoder().saw_device_attributes();
  now.keyboard_flags = decoder().keyboard_flags();
  now.sync_mode = decoder().mode_report(seq::SYNC_MODE);
  now.cursor_style = decoder().cursor_style_report();
  now.repeat_probe_column = decoder().repeat_probe_column();
  if (now == answers_) return;
  answers_ = now;
  f_ = detect(setting_, entry_, answers_);
  if (entered_ && f_.kitty_keyboard && !kitty_pushed_) {
    kitty_pushed_ = true;
    arm_restore();
    send(std::string(seq::KEYBOARD_PUSH));
  } else if (entered_) {
    arm_restore();
  }
}

void Terminal::handle_signals() {
  const auto [resize, resumed, stop] = restore::take_noted();
  if (stopping()) return;
  if (stop) {
    suspend();
    return;
  }
  if (resumed && entered_) {
    // Continued without our own stop: whoever had the terminal meanwhile may
    // have changed it.  Out and in again keeps every push with its pop.  Our
    // modes stay all the while: in the terminal's own, a key typed meanwhile
    // would be echoed onto the shell's screen, and a Ctrl-C or Ctrl-Z taken
    // as a signal, discarding what is on its way to the screen.
    leave(Modes::kept);
    enter();
  }
  if (resize || resumed) {
    refit();
    shown_.valid = false;  // a terminal may reflow or clear on a resize
    arm_restore();
    if (have_frame_) draw();
  }
}

void Terminal::suspend() {
  // Whoever started us chose that we never stop.
  if (!restore::may_stop()) return;
  leave();
  // Stop as the shell's job control expects; where nobody will continue us
  // the run simply goes on.
  restore::stop_as_a_job();
  // Continued (or never stopped).  The SIGCONT this brought is this resume,
  // and the size is read afresh below in any case.
  restore::take_noted();
  if (stopping()) return;
  enter();
  refit();
  arm_restore();
  if (have_frame_) draw();
}

std::optional<keys::KeyCode> Terminal::read_key() {
  for (;;) {
    if (stopping()) return std::nullopt;
    // Whatever the terminal has sent already goes to the decoder first, so
    // that it knows whether another key is waiting behind this one.
    drain_input();
    decode_pending();
    if (stopping()) return std::nullopt;
    // Keys typed ahead while the display was seen wait for it to be seen again.
    if (!pending_.empty() && !too_small()) {
      // The decoder judged a modified Esc, Enter or Space by what it held
      // then; a key queued behind it since also counts as waiting.
      const keys::KeyCode k = keys::as_read(pending_.front(), pending_.size() > 1 || !decoder().empty());
      pending_.pop_front();
      // Off to work on the key: what is held back waits until we wait again.
      decoder().busy();
      return k;
    }
    if (input_ended_) {
      if (stop_ == 0) stop_ = SIGHUP;
      return std::nullopt;
    }
    decoder().waiting(monotonic_now());
    int timeout = -1;
    if (const auto d = decoder().deadline()) {
      timeout = static_cast<int>(std::max<Millis::rep>(0, (*d - monotonic_now()).count()));
    }
    wait_input(timeout);
  }
}

bool Terminal::sleep_until(Millis deadline) {
  for (;;) {
    if (stopping()) return false;
    if (input_ended_) {
      if (stop_ == 0) stop_ = SIGHUP;
      return false;
    }
    const Millis now = monotonic_now();
    if (now >= deadline) return true;
    decoder().waiting(now);  // a pause reads input as it comes: a lone Esc is decided meanwhile
    // Bytes typed meanwhile are read with their arrival times and decoded
    // into the queue, but no key is handed out here.
    wait_input(static_cast<int>((deadline - now).count()));
    decode_pending();
  }
}

// ---------------------------------------------------------------- sound, clocks

void Terminal::tone(int hertz, Millis length) {
  if (f_.linux_console) {
    // The console's bell takes a pitch and a length; set them around this
    // one bell and put the defaults back (the bell already sounding keeps its own).
    send("\x1b[10;" + std::to_string(hertz) + "]\x1b[11;" + std::to_string(length.count()) +
         "]\a\x1b[10]\x1b[11]");
  } else {
    send("\a");
  }
}

Millis Terminal::monotonic_now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return Millis(static_cast<Millis::rep>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000);
}

TimeOfDay Terminal::time_of_day() { return local_time_of_day(); }

std::int64_t Terminal::epoch_seconds() { return local_epoch_seconds(); }

}  // namespace sumwise::platform::terminal
