#include "platform/terminal/restore.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/faults.h"

namespace sumwise::platform::terminal::restore {

namespace {

// What the signal handlers share with the rest: they may only touch these.
int g_pipe[2] = {-1, -1};
int g_out = -1;                           // the terminal, opened anew without blocking
volatile std::sig_atomic_t g_stop = 0;    // first stop signal received
volatile std::sig_atomic_t g_active = 0;  // the terminal is ours and needs restoring
termios g_saved{};
// The bytes that give the terminal back, made ahead of time for a handler;
// swapped with every signal blocked while a handler may use them.
char* g_leave = nullptr;
std::size_t g_leave_len = 0;

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Faults: always ours to catch, to restore before the report or the core.
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// The rest whose default ends the process (and the real-time ones, below).
constexpr int OTHER_FATAL_SIGNALS[] = {SIGUSR1,   SIGUSR2, SIGALRM,   SIGPIPE, SIGXFSZ, SIGXCPU,
                                       SIGVTALRM, SIGPROF, SIGSTKFLT, SIGIO,   SIGPWR};
constexpr int NOTE_SIGNALS[] = {SIGWINCH, SIGTSTP, SIGCONT};
struct sigaction g_old[NSIG];
bool g_installed[NSIG];

void install_rest();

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
    // A wait for the terminal is one a stop must be able to break off.
    if (give_up_on_stop) install_rest();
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
  if (g_pipe[1] >= 0) [[maybe_unused]]
    auto r = ::write(g_pipe[1], &b, 1);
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

// The handlers go in in two steps, so that the first frame need not wait
// for some sixty calls: first those of signals 32 and 33, which the C
// library will not hold off (with SIGSEGV's, whose action lends them the
// library's way back from a handler), every other signal held off
// meanwhile; the rest once the frame is out, or before anything waits.  The
// terminal is taken just before the frame's write (Terminal::flush), so no
// signal can find it taken without its handler: a fault cannot come in a
// write, and one sent meanwhile is handled as soon as the rest are in.
sigset_t g_mask_before;
bool g_rest_pending = false;

void install_first() {
  install_fatal(SIGSEGV, true);
  install_library_fatal(SIGSEGV);
  sigset_t held;
  sigfillset(&held);
  sigdelset(&held, SIGSEGV);
  sigprocmask(SIG_BLOCK, &held, &g_mask_before);
  g_rest_pending = true;
}

void install_rest() {
  if (!g_rest_pending) return;
  g_rest_pending = false;
  for (const int s : CRASH_SIGNALS) {
    if (s != SIGSEGV) install_fatal(s, true);
  }
  // No SA_RESTART: a stop must break off a write to a terminal that is not reading.
  for (const int s : STOP_SIGNALS) install(s, on_stop, 0);
  for (const int s : NOTE_SIGNALS) install(s, on_note, SA_RESTART);
  for (const int s : OTHER_FATAL_SIGNALS) install_fatal(s, false);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) install_fatal(s, false);
  sigprocmask(SIG_SETMASK, &g_mask_before, nullptr);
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

}  // namespace

bool save_modes() { return tcgetattr(STDIN_FILENO, &g_saved) == 0; }

const termios& saved_modes() { return g_saved; }

bool open(std::string& error) {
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
  install_first();
  return true;
}

void handlers_ready() { install_rest(); }

void close(bool input_ended) {
  install_rest();  // a signal held off till now is handled first
  // After a hang-up a SIGHUP may still be on its way (the kernel ends the
  // terminal's input before it signals) or come again: the run has already
  // ended for it, so none may kill us, not even in the moment between our
  // handler and the old action.
  sigset_t hangup, before, pending;
  sigemptyset(&hangup);
  sigaddset(&hangup, SIGHUP);
  sigprocmask(SIG_BLOCK, &hangup, &before);
  sigpending(&pending);
  if (input_ended || g_stop == SIGHUP || sigismember(&pending, SIGHUP) == 1) {
    g_old[SIGHUP] = {};
    g_old[SIGHUP].sa_handler = SIG_IGN;
  }
  uninstall_handlers();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  free_leave_bytes();
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (g_out >= 0) ::close(g_out);
  g_out = -1;
}

void set_leave_bytes(const std::string& bytes) {
  char* fresh = new char[bytes.size() + 1];
  std::memcpy(fresh, bytes.data(), bytes.size());
  delete[] swap_leave_bytes(fresh, bytes.size());
}

void take(const termios& modes) {
  // The bytes are in place before a handler may use them.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_active = 1;
  set_modes(modes);
}

void give_back() {
  set_modes(g_saved);
  g_active = 0;
}

void discard_input() { tcflush(STDIN_FILENO, TCIFLUSH); }

bool write(const char* p, std::size_t n, int patience_ms, bool give_up_on_stop) {
  return g_out >= 0 && write_all(p, n, patience_ms, give_up_on_stop);
}

int stop_signal() { return g_stop; }

int signal_fd() { return g_pipe[0]; }

Noted take_noted() {
  Noted noted;
  unsigned char buf[64];
  ssize_t n;
  while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == SIGWINCH)
        noted.resize = true;
      else if (buf[i] == SIGCONT)
        noted.resumed = true;
      else if (buf[i] == SIGTSTP)
        noted.stop = true;
    }
  }
  return noted;
}

bool may_stop() {
  return (g_old[SIGTSTP].sa_flags & SA_SIGINFO) != 0 || g_old[SIGTSTP].sa_handler != SIG_IGN;
}

void stop_as_a_job() {
  // SIGTSTP with its default action to our process group.  Where no job
  // control will continue us (an orphaned group) the kernel drops it.
  struct sigaction dfl {
  }, ours{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  kill(0, SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace sumwise::platform::terminal::restore
