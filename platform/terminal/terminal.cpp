#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <utility>

#include "platform/local_clock.h"

namespace sumwise::platform::terminal {

namespace {

// What the signal handlers share with the rest: they may only touch these.
int g_pipe[2] = {-1, -1};
int g_out = -1;                           // the terminal, opened anew without blocking
volatile std::sig_atomic_t g_stop = 0;    // first stop signal received
volatile std::sig_atomic_t g_active = 0;  // the terminal is ours and needs restoring
termios g_saved{};
// The bytes that give the terminal back, made ahead of time for a handler;
// swapped only with every signal blocked.
char* g_leave = nullptr;
std::size_t g_leave_len = 0;

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Faults: always ours to catch, to restore before the report or the core.
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// The rest whose default ends the process (and the real-time ones, below).
constexpr int OTHER_FATAL_SIGNALS[] = {SIGUSR1, SIGUSR2, SIGALRM,   SIGPIPE, SIGXFSZ, SIGXCPU,
                                       SIGVTALRM, SIGPROF, SIGSTKFLT, SIGIO,   SIGPWR};
constexpr int NOTE_SIGNALS[] = {SIGWINCH, SIGTSTP, SIGCONT};
struct sigaction g_old[NSIG];
bool g_installed[NSIG];

// Writes it all unless a stop comes first (or, from a handler, the terminal
// takes nothing for `patience_ms`).  The descriptor never blocks, so a
// terminal that has stopped reading cannot hold the program.
bool write_all(const char* p, std::size_t n, int patience_ms, bool give_up_on_stop) {
  while (n > 0) {
    const ssize_t w = ::write(g_out, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) return false;
    if (give_up_on_stop && g_stop != 0) return false;
    pollfd fds[2] = {{g_out, POLLOUT, 0}, {g_pipe[0], POLLIN, 0}};
    const int r = poll(fds, give_up_on_stop && g_pipe[0] >= 0 ? 2 : 1, patience_ms);
    if (r == 0) return false;
    if (give_up_on_stop && g_stop != 0) return false;
    if (r > 0 && (fds[0].revents & POLLOUT) == 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      return false;
    }
    // Only the pipe woke us: it is read elsewhere, so wait on the terminal alone.
    if (r > 0 && (fds[0].revents & POLLOUT) == 0) {
      pollfd out{g_out, POLLOUT, 0};
      if (poll(&out, 1, patience_ms) == 0) return false;
    }
  }
  return true;
}

// Sets the terminal's modes at once, in one call where the C library's
// tcsetattr() would make three (a read before, and one after to check what
// a pseudo-terminal ignores, which nothing here looks at).  Its termios
// starts with the kernel's own, which is all the kernel reads.
void set_modes(const termios& t) {
#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
  static_assert(offsetof(termios, c_cc) == 4 * sizeof(tcflag_t) + 1);
  ioctl(STDIN_FILENO, TCSETS, &t);
#else
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
#endif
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
  write_all(g_leave, g_leave_len, 200, false);
  tcflush(STDIN_FILENO, TCIFLUSH);  // the queries' answers, keys: none of it the shell's
  set_modes(g_saved);
}

// Only a fault of our own code repeats by itself when the handler returns:
// the kernel's own report of a bad access, instruction or division.  The
// same signal sent by anyone (kill, a timer, a limit) has to be sent again.
bool repeats_by_itself(int sig, const siginfo_t* info) {
  if (info == nullptr || info->si_code <= 0) return false;
  // BUS_MCEERR_AO: memory that failed somewhere, at no instruction of ours.
  if (sig == SIGBUS) return info->si_code != BUS_MCEERR_AO;
  return sig == SIGSEGV || sig == SIGILL || sig == SIGFPE;
}

// Sent again to this thread, blocked until the handler returns; the C
// library's raise() may refuse a signal it keeps for itself.
void send_again(int sig) { syscall(SYS_tgkill, getpid(), gettid(), sig); }

// The C library keeps signals 32 and 33 for its threads (its first real-time
// signal is 34) and its sigaction() refuses them; their default action still
// ends the process.  This single-threaded program has no use for them, so
// they are set with the kernel's own call, in the kernel's own layout (known
// here for x86-64 and arm64; elsewhere they are left as they are).
struct KernelAction {
  void* handler = nullptr;
  unsigned long flags = 0;
  void (*restorer)() = nullptr;
  std::uint64_t mask = 0;
};
constexpr unsigned long KERNEL_RESTORER = 0x04000000;  // SA_RESTORER
constexpr int FIRST_LIBRARY_SIGNAL = 32, LAST_LIBRARY_SIGNAL = 33;
KernelAction g_old_library[2];
bool g_installed_library[2];

bool is_library_signal(int sig) { return sig >= FIRST_LIBRARY_SIGNAL && sig <= LAST_LIBRARY_SIGNAL; }

long kernel_sigaction(int sig, const KernelAction* action, KernelAction* old) {
#if defined(__x86_64__) || defined(__aarch64__)
  return syscall(SYS_rt_sigaction, sig, action, old, sizeof(std::uint64_t));
#else
  (void)sig, (void)action, (void)old;
  errno = ENOSYS;
  return -1;
#endif
}

void* as_handler(void (*h)(int)) { return reinterpret_cast<void*>(h); }

bool is_crash(int sig) {
  return std::find(std::begin(CRASH_SIGNALS), std::end(CRASH_SIGNALS), sig) != std::end(CRASH_SIGNALS);
}

extern "C" void on_fatal(int sig, siginfo_t* info, void*) {
  const bool library = is_library_signal(sig);
  KernelAction old_library = library ? g_old_library[sig - FIRST_LIBRARY_SIGNAL] : KernelAction{};
  struct sigaction old = g_old[sig];
  const bool ignored = library ? old_library.handler == as_handler(SIG_IGN)
                               : (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN;
  const auto put_back = [&] {
    if (library)
      kernel_sigaction(sig, &old_library, nullptr);
    else
      sigaction(sig, &old, nullptr);
  };
  // Between setting ours and seeing that whoever started us ignores it
  // (install_fatal): it is ignored still.
  if (ignored && !is_crash(sig)) {
    put_back();
    return;
  }
  restore_from_handler();
  // Hand the signal to whoever had it before (the default action, or a
  // sanitizer's report).
  if (ignored) {
    old_library.handler = as_handler(SIG_DFL);
    old.sa_handler = SIG_DFL;
  }
  put_back();
  if (library || !repeats_by_itself(sig, info)) send_again(sig);
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, &g_old[sig]);
  g_installed[sig] = true;
}

// One call for each signal: ours is set, and the one it replaced put back
// only where whoever started us ignores the signal (nohup, a shell): such a
// signal stays ignored, unless it is a crash.
void install_fatal(int sig, bool even_if_ignored) {
  struct sigaction sa {};
  sa.sa_sigaction = on_fatal;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
  if (sigaction(sig, &sa, &g_old[sig]) != 0) return;
  const struct sigaction& old = g_old[sig];
  if (!even_if_ignored && (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) {
    sigaction(sig, &old, nullptr);
    return;
  }
  g_installed[sig] = true;
}

// Signals 32 and 33, as install_fatal() does the others.  The kernel's call
// needs the C library's way back from a handler (its restorer), which it
// keeps with every action the library has set: `model` is one of them.
void install_library_fatal(int model) {
  KernelAction ours;
  if (kernel_sigaction(model, nullptr, &ours) != 0) return;
  ours.handler = reinterpret_cast<void*>(on_fatal);
  ours.flags = (ours.flags & KERNEL_RESTORER) | SA_SIGINFO | SA_RESETHAND;
  ours.mask = ~std::uint64_t{0};
  for (int s = FIRST_LIBRARY_SIGNAL; s <= LAST_LIBRARY_SIGNAL; ++s) {
    KernelAction& old = g_old_library[s - FIRST_LIBRARY_SIGNAL];
    if (kernel_sigaction(s, &ours, &old) != 0) continue;
    // Ignored by whoever started us: stays ignored.
    if (old.handler == as_handler(SIG_IGN)) {
      kernel_sigaction(s, &old, nullptr);
      continue;
    }
    g_installed_library[s - FIRST_LIBRARY_SIGNAL] = true;
  }
}

void install_handlers() {
  // No SA_RESTART: a stop must break off a write to a terminal that is not reading.
  for (const int s : STOP_SIGNALS) install(s, on_stop, 0);
  for (const int s : NOTE_SIGNALS) install(s, on_note, SA_RESTART);
  for (const int s : CRASH_SIGNALS) install_fatal(s, true);
  for (const int s : OTHER_FATAL_SIGNALS) install_fatal(s, false);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) install_fatal(s, false);
  install_library_fatal(SIGSEGV);
}

void uninstall_handlers() {
  for (int s = 1; s < NSIG; ++s) {
    if (g_installed[s]) sigaction(s, &g_old[s], nullptr);
    g_installed[s] = false;
  }
  for (int s = FIRST_LIBRARY_SIGNAL; s <= LAST_LIBRARY_SIGNAL; ++s) {
    const int i = s - FIRST_LIBRARY_SIGNAL;
    if (g_installed_library[i]) kernel_sigaction(s, &g_old_library[i], nullptr);
    g_installed_library[i] = false;
  }
}

// The handlers' copy of the way out.
// Swaps in the handlers' bytes, with every signal blocked while a handler
// may use them (the terminal is ours); before that no handler looks at them.
char* swap_leave_bytes(char* fresh, std::size_t n) {
  const bool live = g_active != 0;
  sigset_t all, old;
  if (live) {
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
  }
  char* stale = std::exchange(g_leave, fresh);
  g_leave_len = n;
  if (live) sigprocmask(SIG_SETMASK, &old, nullptr);
  return stale;
}

void set_leave_bytes(const std::string& bytes) {
  char* fresh = new char[bytes.size() + 1];
  std::memcpy(fresh, bytes.data(), bytes.size());
  delete[] swap_leave_bytes(fresh, bytes.size());
}

void free_leave_bytes() { delete[] swap_leave_bytes(nullptr, 0); }

// Our own way to the terminal, so that not blocking on it changes nothing
// for the shell that shares the standard output's file description.
int open_output() {
  // The standard output is a terminal: opened anew it is that terminal.
  const int fd = ::open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) return fd;
  if (const char* name = ttyname(STDOUT_FILENO)) {
    const int tty = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (tty >= 0) return tty;
  }
  return -1;
}

bool starts_with(const char* s, std::string_view prefix) {
  return s != nullptr && std::string_view(s).substr(0, prefix.size()) == prefix;
}

// The terminal's size as the kernel has it; terminfo's (bounded) where the
// kernel says 0.
std::pair<int, int> window_size(const TerminfoEntry& entry) {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) return {ws.ws_row, ws.ws_col};
  const auto number = [&](const char* name, int fallback) {
    const auto it = entry.numbers.find(name);
    return it == entry.numbers.end() || it->second <= 0 ? fallback : std::min(it->second, 1000);
  };
  return {number("lines", 24), number("cols", 80)};
}

constexpr const char* MOUSE_OFF = "\x1b[?1000;1002;1003;1005;1006;1015l";

}  // namespace

std::unique_ptr<Terminal> Terminal::open(std::string& error) {
  std::unique_ptr<Terminal> t(new Terminal());
  if (!t->start(error)) return nullptr;
  return t;
}

bool Terminal::start(std::string& error) {
  // The input's modes, kept to be put back, tell that it is a terminal.
  if (tcgetattr(STDIN_FILENO, &g_saved) != 0 || isatty(STDOUT_FILENO) == 0) {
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

  std::setlocale(LC_CTYPE, "");  // only the character set is looked at
  setting_.term = term;
  setting_.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  setting_.linux_console = starts_with(term, "linux") && [] {
    char type = 0;
    return ioctl(STDOUT_FILENO, KDGKBTYPE, &type) == 0;
  }();
  setting_.xterm = std::getenv("XTERM_VERSION") != nullptr;
  f_ = detect(setting_, entry_, answers_);

  decoder_ = KeyDecoder(setting_.utf8);
  using namespace keys;
  const std::pair<const char*, KeyCode> names[] = {
      {"kcuu1", UP},          {"kcud1", DOWN},         {"kcub1", LEFT},       {"kcuf1", RIGHT},
      {"khome", HOME},        {"kend", END},           {"kich1", INS},        {"kdch1", DEL},
      {"kpp", PGUP},          {"knp", PGDN},           {"kent", ENTER},       {"kcbt", SHIFT_TAB},
      {"kLFT5", CTRL_LEFT},   {"kRIT5", CTRL_RIGHT},   {"kHOM5", CTRL_HOME},  {"kEND5", CTRL_END},
      {"kPRV5", CTRL_PGUP},   {"kNXT5", CTRL_PGDN},
  };
  const auto key_string = [&](const std::string& name) {
    const auto it = entry_.strings.find(name);
    return it == entry_.strings.end() ? std::string() : it->second;
  };
  for (const auto& [name, code] : names) decoder_.add_sequence(key_string(name), code);
  for (int n = 1; n <= 12; ++n) decoder_.add_sequence(key_string("kf" + std::to_string(n)), f(n));
  if (setting_.linux_console) decoder_.add_linux_console_keys();

  // The erase character is what the Backspace key sends; the other of BS
  // and DEL is then Ctrl-Backspace.
  decoder_.set_backspace(g_saved.c_cc[VERASE]);
  g_out = open_output();
  if (g_out < 0) {
    error = "cannot open the terminal for writing";
    return false;
  }
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    ::close(g_out);
    g_out = -1;
    return false;
  }
  g_stop = 0;
  open_ = true;
  refit();
  install_handlers();
  // The cursor's style is asked before the alternate screen: a terminal
  // that keeps one per screen has the user's on the main one.
  if (f_.queries && f_.cursor_shapes == CursorShapes::decscusr) send("\x1bP$q q\x1b\\");
  enter();
  if (f_.queries) {
    // Keyboard protocol (kept per screen too, and pushed on this one) and
    // synchronized output; the device attributes, which every terminal
    // answers, say the rest are in.
    send("\x1b[?u\x1b[?2026$p\x1b[c");
    queried_ = true;
    queried_at_ = monotonic_now();  // they go out with the first frame, at once
  }
  return true;
}

// ---------------------------------------------------------------- in and out

void Terminal::enter() {
  termios raw = g_saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  entered_ = true;
  kitty_pushed_ = f_.kitty_keyboard;
  arm_restore();  // before the first byte that changes anything
  // The bytes are in place before a handler may use them.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_active = 1;
  set_modes(raw);

  std::string in = f_.alt_screen_on;
  in += f_.keypad_on;
  in += MOUSE_OFF;  // an earlier program may have left it on
  if (f_.other_keys != 0) in += "\x1b[>4;" + std::to_string(f_.other_keys) + "m";
  if (kitty_pushed_) in += "\x1b[>1u";  // push keyboard flags: disambiguate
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
  if (kitty_pushed_) out += "\x1b[<u";
  if (f_.other_keys != 0) out += "\x1b[>4m";  // back to the terminal's own setting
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
    out += f_.cursor_style ? "\x1b[" + std::to_string(*f_.cursor_style) + " q" : f_.cursor_style_reset;
  }
  if (f_.cursor_shapes == CursorShapes::linux_console) out += "\x1b[?0c";
  out += f_.cursor_show;
  return out;
}

void Terminal::arm_restore() { set_leave_bytes(leave_sequence()); }

void Terminal::leave() {
  if (!entered_) return;
  entered_ = false;
  std::string out = std::exchange(held_, {});
  // The way in never went out: there is nothing on the terminal to undo.
  if (!unsent_enter_) {
    out += leave_sequence();
    if (g_out >= 0) write_all(out.data(), out.size(), stopping() ? 200 : 2000, false);
  }
  unsent_enter_ = false;
  style_set_ = false;
  set_modes(g_saved);
  g_active = 0;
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
  if (!write_all(out.data(), out.size(), -1, true)) {
    // Broken off: the terminal holds part of it, so nothing of it is known.
    shown_ = Shown{};
  }
}

Terminal::~Terminal() { close(); }

void Terminal::close() {
  if (!open_) return;
  // The answer to the start-up queries must not reach whoever reads the
  // terminal next: wait for it, within a bound, and let the decoder take it.
  if (queried_ && entered_ && have_frame_ && !input_ended_) {
    const Millis until = queried_at_ + ANSWER_WAIT;
    while (!decoder_.saw_device_attributes() && !input_ended_) {
      const Millis now = monotonic_now();
      if (now >= until) break;
      wait_input(static_cast<int>((until - now).count()));
      while (decoder_.next(monotonic_now())) {
      }
    }
  }
  leave();
  // Whatever came too late for that, or was typed after the last key read,
  // is not the shell's either.
  tcflush(STDIN_FILENO, TCIFLUSH);
  open_ = false;
  uninstall_handlers();
  free_leave_bytes();
  // After a hang-up the kernel may send SIGHUP more than once (to us as the
  // session's leader and as its foreground group), and one may still be on
  // its way: the run has already ended for that reason, so none must kill us.
  if (input_ended_ || stop_signal() == SIGHUP) signal(SIGHUP, SIG_IGN);
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (g_out >= 0) ::close(g_out);
  g_out = -1;
}

int Terminal::stop_signal() const { return stop_ != 0 ? stop_ : static_cast<int>(g_stop); }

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
    // While the notice hides the display, a key would act unseen.
    if (too_small()) continue;
    if (pending_.size() < TYPEAHEAD) pending_.push_back(*key);
  }
  take_answers();
}

void Terminal::take_answers() {
  Answers now;
  now.device_attributes = decoder_.saw_device_attributes();
  now.keyboard_flags = decoder_.keyboard_flags();
  now.sync_mode = decoder_.mode_report(2026);
  now.cursor_style = decoder_.cursor_style_report();
  if (now.device_attributes == answers_.device_attributes && now.keyboard_flags == answers_.keyboard_flags &&
      now.sync_mode == answers_.sync_mode && now.cursor_style == answers_.cursor_style) {
    return;
  }
  answers_ = now;
  f_ = detect(setting_, entry_, answers_);
  if (entered_ && f_.kitty_keyboard && !kitty_pushed_) {
    kitty_pushed_ = true;
    arm_restore();
    send("\x1b[>1u");
  } else if (entered_) {
    arm_restore();
  }
}

void Terminal::handle_signals() {
  bool resize = false, resumed = false, stop = false;
  unsigned char buf[64];
  ssize_t n;
  while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == SIGWINCH) resize = true;
      else if (buf[i] == SIGCONT) resumed = true;
      else if (buf[i] == SIGTSTP) stop = true;
    }
  }
  if (stopping()) return;
  if (stop) {
    suspend();
    return;
  }
  if (resumed && entered_) {
    // Continued without our own stop: whoever had the terminal meanwhile may
    // have changed it.  Out and in again keeps every push with its pop.
    leave();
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
  if ((g_old[SIGTSTP].sa_flags & SA_SIGINFO) == 0 && g_old[SIGTSTP].sa_handler == SIG_IGN) return;
  leave();
  // Stop as the shell's job control expects: SIGTSTP with its default action
  // to our process group.  Where no job control will continue us (an
  // orphaned group) the kernel drops it, and the run simply goes on.
  struct sigaction dfl {}, ours {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  kill(0, SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  // Continued (or never stopped).  The SIGCONT this brought is this resume.
  unsigned char buf[64];
  bool resize = false;
  ssize_t n;
  while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; ++i) resize = resize || buf[i] == SIGWINCH;
  }
  (void)resize;  // the size is read afresh below in any case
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
      const keys::KeyCode k = keys::as_read(pending_.front(), pending_.size() > 1 || !decoder_.empty());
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
    if (const auto d = decoder_.deadline()) {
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
    decoder_.waiting(now);  // a pause reads input as it comes: a lone Esc is decided meanwhile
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
    send("\x1b[10;" + std::to_string(hertz) + "]\x1b[11;" + std::to_string(length.count()) + "]\a\x1b[10]\x1b[11]");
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
