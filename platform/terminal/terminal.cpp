#include "platform/terminal/terminal.h"

// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/terminal/cp437.h"

// term.h defines these as macros over cur_term; they collide with our names.
#undef lines
#undef columns
#undef tone

namespace sumwise::platform::terminal {

namespace {

// What the signal handlers share with the rest: they may only touch these.
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_stop = 0;    // first stop signal received
volatile std::sig_atomic_t g_active = 0;  // the terminal is ours and needs restoring
termios g_saved{};
// The bytes that give the terminal back, ready for write(2) from a handler.
char g_reset[1024];
volatile std::sig_atomic_t g_reset_len = 0;

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
constexpr int NOTE_SIGNALS[] = {SIGWINCH, SIGTSTP, SIGCONT};
struct sigaction g_old[NSIG];

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void notify(int sig) {
  const int saved = errno;
  const auto b = static_cast<unsigned char>(sig);
  if (g_pipe[1] >= 0) [[maybe_unused]] auto r = ::write(g_pipe[1], &b, 1);
  errno = saved;
}

extern "C" void on_stop(int sig) {
  if (g_stop == 0) g_stop = sig;
  notify(sig);
}

extern "C" void on_note(int sig) { notify(sig); }

void restore_from_handler() {
  if (g_active == 0) return;
  g_active = 0;
  write_all(STDOUT_FILENO, g_reset, static_cast<std::size_t>(g_reset_len));
  tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
}

extern "C" void on_crash(int sig, siginfo_t* info, void*) {
  restore_from_handler();
  // Hand the signal to whoever had it before (the default action, or a
  // sanitizer's report).  A fault repeats by itself when we return; a sent
  // signal has to be sent again.
  struct sigaction old = g_old[sig];
  if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) old.sa_handler = SIG_DFL;
  sigaction(sig, &old, nullptr);
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, &g_old[sig]);
}

void install_handlers() {
  for (const int s : STOP_SIGNALS) install(s, on_stop);
  for (const int s : NOTE_SIGNALS) install(s, on_note);
  for (const int s : CRASH_SIGNALS) {
    struct sigaction sa {};
    sa.sa_sigaction = on_crash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigaction(s, &sa, &g_old[s]);
  }
}

void uninstall_handlers() {
  for (const int s : STOP_SIGNALS) sigaction(s, &g_old[s], nullptr);
  for (const int s : NOTE_SIGNALS) sigaction(s, &g_old[s], nullptr);
  for (const int s : CRASH_SIGNALS) sigaction(s, &g_old[s], nullptr);
}

std::string cap(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// Code page 437's colour numbers run blue-green-red, curses' red-green-blue.
constexpr int swap_rb(int c) { return (c & ~5) | ((c & 1) << 2) | ((c & 4) >> 2); }

chtype line_drawing(std::uint8_t c) {
  switch (c) {
    case 0xB3: case 0xBA: return ACS_VLINE;
    case 0xC4: case 0xCD: return ACS_HLINE;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return ACS_ULCORNER;
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return ACS_URCORNER;
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return ACS_LLCORNER;
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return ACS_LRCORNER;
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return ACS_LTEE;
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return ACS_RTEE;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return ACS_TTEE;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return ACS_BTEE;
    case 0xC5: case 0xCE: case 0xD8: case 0xD7: return ACS_PLUS;
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return ACS_BLOCK;
    case 0xF8: return ACS_DEGREE;
    case 0xF1: return ACS_PLMINUS;
    case 0xF2: return ACS_GEQUAL;
    case 0xF3: return ACS_LEQUAL;
    case 0xE3: return ACS_PI;
    case 0x9C: return ACS_STERLING;
    case 0x07: case 0xF9: case 0xFA: return ACS_BULLET;
    case 0x04: return ACS_DIAMOND;
    case 0x18: case 0x1E: return ACS_UARROW;
    case 0x19: case 0x1F: return ACS_DARROW;
    case 0x1A: case 0x10: return ACS_RARROW;
    case 0x1B: case 0x11: return ACS_LARROW;
    default: return 0;
  }
}

bool starts_with(const char* s, std::string_view prefix) {
  return s != nullptr && std::string_view(s).substr(0, prefix.size()) == prefix;
}

}  // namespace

void Terminal::ScreenDeleter::operator()(void* screen) const { delscreen(static_cast<SCREEN*>(screen)); }

std::unique_ptr<Terminal> Terminal::open(std::string& error) {
  std::unique_ptr<Terminal> t(new Terminal());
  if (!t->start(error)) return nullptr;
  return t;
}

bool Terminal::start(std::string& error) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    error = "standard input and output must be a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set, so the terminal type is not known";
    return false;
  }
  {
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
      error = err == -1 ? "the terminfo database cannot be found"
                        : "terminal type '" + std::string(term) + "' is not known to terminfo";
      return false;
    }
    const bool addressable = !cap("cup").empty();
    del_curterm(cur_term);
    if (!addressable) {
      error = "terminal type '" + std::string(term) + "' cannot move the cursor";
      return false;
    }
  }

  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  decoder_ = KeyDecoder(utf8_);
  if (tcgetattr(STDIN_FILENO, &g_saved) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  g_stop = 0;
  // Before curses starts, so that it leaves these signals to us.
  install_handlers();

  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    uninstall_handlers();
    error = "cannot start curses on terminal type '" + std::string(term) + "'";
    return false;
  }
  screen_.reset(screen);
  open_ = true;
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // we decode the keys ourselves
  intrflush(stdscr, FALSE);
  typeahead(-1);          // never cut an update short because keys are waiting
  if (has_colors()) {
    start_color();
    colour_ = true;
    colours_ = COLORS;
  }

  linux_console_ = starts_with(term, "linux") && [] {
    char type = 0;
    return ioctl(STDOUT_FILENO, KDGKBTYPE, &type) == 0;
  }();
  decscusr_ = !linux_console_ &&
              (!cap("Ss").empty() || starts_with(term, "xterm") || starts_with(term, "tmux") ||
               starts_with(term, "kitty") || starts_with(term, "foot") || starts_with(term, "alacritty") ||
               starts_with(term, "vte") || starts_with(term, "gnome") || starts_with(term, "rxvt-unicode"));
  has_altscreen_ = !cap("smcup").empty();
  other_keys_ = !linux_console_;
  load_terminfo_keys();

  refit();
  refresh();  // the first update: enters the alternate screen, clears it
  build_mode_strings();
  out(enter_modes_);
  g_active = 1;
  query_keyboard();
  redraw_all();
  return true;
}

void Terminal::load_terminfo_keys() {
  using namespace keys;
  const std::pair<const char*, KeyCode> names[] = {
      {"kcuu1", UP},          {"kcud1", DOWN},         {"kcub1", LEFT},       {"kcuf1", RIGHT},
      {"khome", HOME},        {"kend", END},           {"kich1", INS},        {"kdch1", DEL},
      {"kpp", PGUP},          {"knp", PGDN},           {"kent", ENTER},       {"kcbt", SHIFT_TAB},
      {"kLFT5", CTRL_LEFT},   {"kRIT5", CTRL_RIGHT},   {"kHOM5", CTRL_HOME},  {"kEND5", CTRL_END},
      {"kPRV5", CTRL_PGUP},   {"kNXT5", CTRL_PGDN},
  };
  for (const auto& [name, code] : names) decoder_.add_sequence(cap(name), code);
  for (int n = 1; n <= 12; ++n) decoder_.add_sequence(cap(("kf" + std::to_string(n)).c_str()), f(n));
  if (starts_with(std::getenv("TERM"), "linux")) decoder_.add_linux_console_keys();
}

void Terminal::build_mode_strings() {
  enter_modes_ = cap("smkx");  // keypad transmit: + - * Enter on the keypad are told apart
  if (other_keys_) enter_modes_ += "\x1b[>4;1m";  // modifyOtherKeys 1
  if (kitty_) enter_modes_ += "\x1b[>1u";         // push keyboard flags: disambiguate

  leave_modes_.clear();
  if (kitty_) leave_modes_ += "\x1b[<u";
  if (other_keys_) leave_modes_ += "\x1b[>4m";  // back to the terminal's own setting
  leave_modes_ += cap("rmkx");
  if (decscusr_) leave_modes_ += "\x1b[0 q";
  if (linux_console_) leave_modes_ += "\x1b[?0c";
  leave_modes_ += cap("cnorm");
  leave_modes_ += cap("sgr0");

  // For a handler: all of the above and the way off the alternate screen;
  // without one, a cleared screen and the cursor on the bottom line.
  std::string reset = leave_modes_;
  if (has_altscreen_) {
    reset += cap("rmcup");
  } else {
    reset += cap("clear");
    if (const std::string cup = cap("cup"); !cup.empty()) reset += tparm(cup.c_str(), lines_ - 1, 0);
  }
  const std::size_t n = std::min(reset.size(), sizeof g_reset);
  g_reset_len = 0;
  std::memcpy(g_reset, reset.data(), n);
  g_reset_len = static_cast<std::sig_atomic_t>(n);
}

void Terminal::query_keyboard() {
  if (linux_console_) return;  // it knows neither query
  // Ask for the keyboard-protocol flags (and primary device attributes,
  // which every terminal answers).  The answer is taken whenever it comes,
  // so the first screen is not held back by a round trip.
  out("\x1b[?u\x1b[c");
}

void Terminal::take_keyboard_answer() {
  if (kitty_ || !decoder_.keyboard_flags().has_value()) return;
  kitty_ = true;
  out("\x1b[>1u");
  build_mode_strings();
}

Terminal::~Terminal() { close(); }

void Terminal::close() {
  if (!open_) return;
  open_ = false;
  g_active = 0;
  if (!has_altscreen_) {
    werase(stdscr);
    wnoutrefresh(stdscr);
    doupdate();
  }
  out(leave_modes_);
  endwin();  // leaves the alternate screen, or puts the cursor bottom-left
  tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved);
  screen_.reset();
  uninstall_handlers();
  // After a hang-up the kernel may send SIGHUP more than once (to us as the
  // session's leader and as its foreground group), and one may still be on
  // its way: the run has already ended for that reason, so none must kill us.
  if (input_ended_ || stop_signal() == SIGHUP) signal(SIGHUP, SIG_IGN);
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int Terminal::stop_signal() const { return stop_ != 0 ? stop_ : static_cast<int>(g_stop); }

bool Terminal::stopping() const { return stop_signal() != 0; }

void Terminal::out(std::string_view bytes) const { write_all(STDOUT_FILENO, bytes.data(), bytes.size()); }

// ---------------------------------------------------------------- display

void Terminal::refit() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != ::COLS)) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  lines_ = ::LINES;
  cols_ = ::COLS;
  fits_ = lines_ >= ROWS && cols_ >= platform::COLS;
  top_ = fits_ ? (lines_ - ROWS) / 2 : 0;
  left_ = fits_ ? (cols_ - platform::COLS) / 2 : 0;
}

void Terminal::redraw_all() {
  werase(stdscr);
  clearok(curscr, TRUE);  // the terminal's contents are unknown: repaint it all
  drawn_valid_ = false;
  notice_drawn_ = false;
  shown_shape_.reset();
  draw();
}

void Terminal::present(const Cells& cells, const Cursor& cursor) {
  cells_ = cells;
  cursor_ = cursor;
  if (open_) draw();
}

void Terminal::draw() {
  if (!fits_) {
    draw_notice();
    return;
  }
  for (int r = 0; r < ROWS; ++r) {
    for (int c = 0; c < platform::COLS; ++c) {
      const std::size_t i = cell_index(r + 1, c + 1);
      if (drawn_valid_ && drawn_[i] == cells_[i]) continue;
      put_cell(top_ + r, left_ + c, cells_[i]);
    }
  }
  drawn_ = cells_;
  drawn_valid_ = true;
  const bool visible = cursor_.shape != CursorShape::hidden && cursor_.row >= 1 && cursor_.row <= ROWS &&
                       cursor_.col >= 1 && cursor_.col <= platform::COLS;
  if (visible) wmove(stdscr, top_ + cursor_.row - 1, left_ + cursor_.col - 1);
  const CursorShape shape = visible ? cursor_.shape : CursorShape::hidden;
  const bool shape_changed = shown_shape_ != shape;
  if (shape_changed) curs_set(visible ? 1 : 0);
  leaveok(stdscr, visible ? FALSE : TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  if (shape_changed) apply_cursor_shape(shape);
}

void Terminal::apply_cursor_shape(CursorShape shape) {
  shown_shape_ = shape;
  if (shape == CursorShape::hidden) return;
  const bool block = shape == CursorShape::block;
  if (linux_console_) out(block ? "\x1b[?8c" : "\x1b[?2c");
  else if (decscusr_) out(block ? "\x1b[2 q" : "\x1b[4 q");  // steady
}

void Terminal::draw_notice() {
  if (notice_drawn_) return;
  notice_drawn_ = true;
  drawn_valid_ = false;
  werase(stdscr);
  const std::string text = "Please make this window at least 80 x 25.";
  const int n = std::min(static_cast<int>(text.size()), cols_);
  wattrset(stdscr, A_NORMAL);
  mvwaddnstr(stdscr, lines_ / 2, std::max(0, (cols_ - n) / 2), text.c_str(), n);
  curs_set(0);
  shown_shape_ = CursorShape::hidden;
  leaveok(stdscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
}

short Terminal::pair_for(int fg, int bg) {
  // Every combination gets a pair of its own, white on black too: pair 0
  // is the terminal's default colours, which may be anything.
  const int key = fg * 8 + bg;
  if (pairs_[static_cast<std::size_t>(key)] == 0) {
    if (next_pair_ >= COLOR_PAIRS) return 0;  // out of pairs (64 at most on 8 colours)
    init_pair(next_pair_, static_cast<short>(fg), static_cast<short>(bg));
    pairs_[static_cast<std::size_t>(key)] = next_pair_++;
  }
  return pairs_[static_cast<std::size_t>(key)];
}

void Terminal::put_cell(int y, int x, Cell cell) {
  const int fg = cell.attr & 0x0F;
  const int bg = (cell.attr >> 4) & 0x07;
  attr_t a = (cell.attr & 0x80) != 0 ? A_BLINK : A_NORMAL;
  short pair = 0;
  if (colour_ && colours_ >= 16) {
    pair = pair_for(swap_rb(fg & 7) | (fg & 8), swap_rb(bg));
  } else if (colour_) {
    pair = pair_for(swap_rb(fg & 7), swap_rb(bg));
    if ((fg & 8) != 0) a |= A_BOLD;
  } else {
    if (bg != 0) a |= A_REVERSE;
    if ((fg & 8) != 0) a |= A_BOLD;
  }
  if (utf8_) {
    const wchar_t wc[2] = {static_cast<wchar_t>(CP437_TO_UNICODE[cell.ch]), L'\0'};
    cchar_t cc{};
    setcchar(&cc, wc, a, pair, nullptr);
    mvwadd_wch(stdscr, y, x, &cc);
  } else {
    chtype ch = line_drawing(cell.ch);
    if (ch == 0) ch = static_cast<unsigned char>(cp437_to_ascii(cell.ch));
    mvwaddch(stdscr, y, x, ch | a | static_cast<chtype>(COLOR_PAIR(pair)));
  }
}

// ---------------------------------------------------------------- input

void Terminal::wait_input(int timeout_ms) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
  const int r = poll(fds, 2, timeout_ms);
  if (r < 0) return;  // EINTR: the handler has written to the pipe
  if ((fds[1].revents & POLLIN) != 0) handle_signals();
  if ((fds[0].revents & POLLIN) != 0) {
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), monotonic_now());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      input_ended_ = true;
    }
  } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    input_ended_ = true;
  }
  decode_pending();
}

void Terminal::decode_pending() {
  while (const auto key = decoder_.next(monotonic_now())) {
    if (*key == keys::ctrl('C')) {
      stop_ = SIGINT;
      pending_.clear();
      return;
    }
    if (*key == keys::ctrl('Z')) {
      suspend();
      continue;
    }
    pending_.push_back(*key);
  }
  take_keyboard_answer();
}

void Terminal::handle_signals() {
  bool resize = false, redraw = false, stop = false;
  unsigned char buf[64];
  ssize_t n;
  while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == SIGWINCH) resize = true;
      else if (buf[i] == SIGCONT) redraw = true;
      else if (buf[i] == SIGTSTP) stop = true;
    }
  }
  if (stop) {
    suspend();
    return;  // it refits and redraws on the way back
  }
  if (resize || redraw) {
    if (redraw) {
      reset_prog_mode();  // whoever had the terminal meanwhile may have changed its modes
      out(enter_modes_);
    }
    refit();
    build_mode_strings();
    redraw_all();
  }
}

void Terminal::suspend() {
  g_active = 0;
  out(leave_modes_);
  endwin();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved);
  raise(SIGSTOP);
  // Continued.
  reset_prog_mode();
  refit();
  build_mode_strings();
  refresh();  // back onto the alternate screen
  out(enter_modes_);
  g_active = 1;
  redraw_all();
}

std::optional<keys::KeyCode> Terminal::read_key() {
  for (;;) {
    if (stopping()) return std::nullopt;
    // A read can end inside a sequence.  Its rest may already be waiting
    // while the keys before it are handed out; take it in now, so it is
    // stamped near its arrival and not taken for a late, separate key.
    if (!pending_.empty() && !decoder_.empty() && !input_ended_) wait_input(0);
    if (!pending_.empty()) {
      const keys::KeyCode k = pending_.front();
      pending_.pop_front();
      // Off to work on the key: what is held back waits until we wait again.
      decoder_.busy();
      return k;
    }
    if (input_ended_) {
      if (stop_ == 0) stop_ = SIGHUP;
      return std::nullopt;
    }
    decoder_.waiting(monotonic_now());
    int timeout = -1;
    if (const auto d = decoder_.deadline()) timeout = static_cast<int>(std::max<Millis::rep>(0, (*d - monotonic_now()).count()));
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
    decoder_.waiting(now);  // a pause reads input as it comes: a lone Esc is decided meanwhile
    // Bytes typed meanwhile are read with their arrival times and decoded
    // into the queue, but no key is handed out here.
    wait_input(static_cast<int>((deadline - now).count()));
  }
}

// ---------------------------------------------------------------- sound, clocks

void Terminal::tone(int hertz, Millis length) {
  if (linux_console_) {
    // The console's bell takes a pitch and a length; set them around this
    // one bell and put the defaults back (the bell already sounding keeps its own).
    out("\x1b[10;" + std::to_string(hertz) + "]\x1b[11;" + std::to_string(length.count()) + "]\a\x1b[10]\x1b[11]");
  } else {
    out("\a");
  }
}

Millis Terminal::monotonic_now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return Millis(static_cast<Millis::rep>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000);
}

TimeOfDay Terminal::time_of_day() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ts.tv_nsec / 10'000'000)};
}

std::int64_t Terminal::epoch_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace sumwise::platform::terminal
