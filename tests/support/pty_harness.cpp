/*
 * Forks a program onto the slave side of a pseudo-terminal and plays the terminal on the master
 * side. Output read from the master goes through read_output and emulate into libvterm, whose
 * screen the cell, text and cursor calls then look at; typed keys and answers to queries are
 * written back to the master. Nothing runs in the background, so the screen stands as the last
 * pump, send or wait left it. The child is reaped once, into status_, by whichever wait first
 * finds it ended, and the later ones return that value.
 */
#include "tests/support/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "platform/cp437.h"

namespace sumwise::test {

namespace {

using Clock = std::chrono::steady_clock;

// ANSI colour numbers have red in bit 0 and blue in bit 2, the text-mode attribute the other way
// round. So 1 becomes 4, 4 becomes 1, and 5 stays 5; the other bits pass through.
constexpr int swap_rb(int c) { return (c & ~5) | ((c & 1) << 2) | ((c & 4) >> 2); }

int colour_index(const VTermColor& c, int fallback) {
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return fallback;
}

// The small shell of Options::job_control, in the child that has the
// terminal: starts the program as its foreground job, reports its stops and
// ends as it ended.
[[noreturn]] void run_as_job(const std::string& program, char* const* argv, char* const* envp, int events) {
  // Holds the job back before its exec. Nothing is written to this pipe, so the job's read returns
  // only when the last write end closes: the job closes its own copy first, the parent closes its
  // one after handing over the terminal.
  int go[2];
  if (pipe(go) != 0) _exit(126);
  const pid_t job = fork();
  if (job == 0) {
    ::close(go[1]);
    char c;
    [[maybe_unused]] auto r = ::read(go[0], &c, 1);  // until it is the foreground job
    execve(program.c_str(), argv, envp);
    _exit(127);
  }
  setpgid(job, job);
  // From the next call on this shell is in a background group, where SIGTTOU could stop it.
  // Ignored only after the fork, since the job would inherit the setting and an exec keeps it.
  signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(STDIN_FILENO, job);
  [[maybe_unused]] auto w = ::write(events, &job, sizeof job);
  ::close(go[1]);
  for (;;) {
    int st = 0;
    if (waitpid(job, &st, WUNTRACED) != job) _exit(126);
    if (WIFSTOPPED(st)) {
      const char stopped = 'S';
      w = ::write(events, &stopped, 1);
      continue;
    }
    if (WIFEXITED(st)) _exit(WEXITSTATUS(st));
    // Ends by the job's own signal, so that the harness, which waits for this shell, sees the same
    // wait status as if the job were its child.
    signal(WTERMSIG(st), SIG_DFL);
    kill(getpid(), WTERMSIG(st));
    _exit(126);
  }
}

// Every signal at its default and none blocked, as from an interactive
// shell, whatever the test runner left ignored (make ignores 32 and 33).
// The kernel's own call: the C library will not touch 32 and 33.
void default_signals() {
  // Follows the kernel's layout of the structure, as on x86-64, with the mask last; the raw call
  // is told the mask's size, eight bytes.
  struct {
    void* handler = nullptr;  // SIG_DFL
    unsigned long flags = 0;
    void* restorer = nullptr;
    std::uint64_t mask = 0;
  } dfl;
  for (int s = 1; s < NSIG; ++s) {
    if (s != SIGKILL && s != SIGSTOP) syscall(SYS_rt_sigaction, s, &dfl, nullptr, sizeof dfl.mask);
  }
  // An exec keeps the signal mask as it keeps ignored signals, so a blocked one would reach the
  // program.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

bool same_modes(const termios& a, const termios& b) {
  // By field, because a memcmp of the whole structure would also compare its padding.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

int PtyHarness::on_bell(void* user) {
  ++static_cast<PtyHarness*>(user)->bells_;
  return 1;
}

// The signature has plain types because the header does not include vterm.h; a lambda in the
// constructor adapts it. Which member of the value is set depends on the property: boolean for the
// two flags, number for shape and mouse mode.
int PtyHarness::on_prop(int prop, const void* value, void* user) {
  auto* self = static_cast<PtyHarness*>(user);
  const auto* v = static_cast<const VTermValue*>(value);
  switch (prop) {
    case VTERM_PROP_ALTSCREEN: self->alt_screen_ = v->boolean != 0; break;
    case VTERM_PROP_CURSORVISIBLE: self->cursor_visible_ = v->boolean != 0; break;
    case VTERM_PROP_CURSORSHAPE: self->cursor_shape_ = v->number; break;
    case VTERM_PROP_MOUSE: self->mouse_ = v->number; break;
    default: break;
  }
  return 1;
}

// libvterm calls this from inside vterm_input_write, so an answer is made at the point in the
// output where its query stands.
void PtyHarness::on_output(const char* s, std::size_t len, void* user) {
  // The emulator's answers to the program's queries go back as input.
  auto* self = static_cast<PtyHarness*>(user);
  if (self->scripted_) return;
  if (self->hold_answers_) {
    self->held_answers_.append(s, len);
    return;
  }
  if (self->master_ >= 0) [[maybe_unused]] auto r = ::write(self->master_, s, len);
}

void PtyHarness::release_answers() {
  // Cleared before sending, because send may end by emulating more output, and the answers to that
  // must go straight out, not be held again.
  hold_answers_ = false;
  send(std::exchange(held_answers_, {}));
}

void PtyHarness::send_due_replies() {
  const auto now = Clock::now();
  for (auto it = due_.begin(); it != due_.end();) {
    // Delays differ from query to query, so a later entry can fall due first and the whole list is
    // looked through.
    if (it->first > now) {
      ++it;
      continue;
    }
    if (master_ >= 0) [[maybe_unused]] auto r = ::write(master_, it->second.data(), it->second.size());
    it = due_.erase(it);
  }
}

std::string PtyHarness::unread_input() const {
  if (slave_ < 0) return "(the terminal's input is not kept: see Options::hold_answers)";
  // Non-blocking, so the loop ends when the queue is empty. Reading takes the bytes out: a second
  // call returns only what was typed since.
  const int fd = dup(slave_);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  // Raw, so that a line not yet ended can be read too.
  termios was{};
  tcgetattr(fd, &was);
  termios t = was;
  cfmakeraw(&t);
  // TCSANOW leaves the queued input alone, where TCSAFLUSH would discard what is to be read.
  tcsetattr(fd, TCSANOW, &t);
  std::string s;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
  tcsetattr(fd, TCSANOW, &was);
  ::close(fd);
  return s;
}

PtyHarness::PtyHarness(std::string program, Options options)
    : hold_answers_(options.hold_answers),
      scripted_(options.scripted),
      replies_(options.replies),
      rows_(options.rows),
      cols_(options.cols),
      watch_(options.repeats) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  // libvterm keeps the pointer, not a copy, so the table has to outlive the call. All harnesses
  // share it and are told apart by the user pointer.
  static VTermScreenCallbacks callbacks{};
  callbacks.bell = &PtyHarness::on_bell;
  callbacks.settermprop = [](VTermProp p, VTermValue* v, void* u) { return on_prop(p, v, u); };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_output_set_callback(vt_, &PtyHarness::on_output, this);
  vterm_screen_reset(screen_, 1);
  // There is no pseudo-terminal yet and master_ is still -1, so on_output writes no answer to a
  // query in this text.
  if (!options.before.empty()) vterm_input_write(vt_, options.before.data(), options.before.size());

  int slave = -1;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
  tcgetattr(slave, &initial_);

  std::vector<std::string> env = options.env;
  for (const char* name : {"UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  }
  // The leak check at exit stops the process with ptrace, which now and then
  // hangs a process whose terminal has just hung up.  Leaks are the headless
  // tests' and the fuzzers' to find; here the sanitizers watch everything else.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options are separated by colons and a later one overrides, so ours goes last: "a=1" becomes
  // "a=1:detect_leaks=0".
  env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") + "detect_leaks=0");
  std::vector<std::string> args = {program};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv, envp;
  // These pointers lead into the strings of args and env, which must not change from here to the
  // exec.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int events[2] = {-1, -1};
  if (options.job_control && pipe2(events, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  forked_at_ = Clock::now();
  shell_ = fork();
  if (shell_ == 0) {
    ::close(master_);
    // Starts a new session with the slave as its controlling terminal and as descriptors 0 to 2.
    login_tty(slave);
    default_signals();
    // After default_signals, so that a signal setting made by the callback is not undone.
    if (options.before_exec) options.before_exec();
    if (!options.job_control) {
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    run_as_job(program, argv.data(), envp.data(), events[1]);
  }
  // While the harness holds the slave open, the master's read reports no end when the program
  // exits, so eof_ stays false then.
  if (hold_answers_ || scripted_) slave_ = slave;
  else ::close(slave);
  pid_ = shell_;
  // With our write end closed, the read below returns short if the shell ends before it reports a
  // job, and does not wait for good. It has to block until the pid arrives; only then is the pipe
  // made non-blocking for wait_stopped.
  if (options.job_control) {
    ::close(events[1]);
    events_ = events[0];
    pid_t job = -1;
    if (::read(events_, &job, sizeof job) != static_cast<ssize_t>(sizeof job)) throw std::runtime_error("no job");
    pid_ = job;
    fcntl(events_, F_SETFL, fcntl(events_, F_GETFL) | O_NONBLOCK);
  }
  // read_output stops at EAGAIN, and send needs it to notice a full queue.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyHarness::~PtyHarness() {
  // Once status_ is set the child is reaped and its pid may belong to another process, so nothing
  // is killed. A job is killed by its own pid, as the death of its shell would not surely end it.
  if (shell_ > 0 && !status_) {
    if (pid_ != shell_) kill(pid_, SIGKILL);
    kill(shell_, SIGKILL);
    int st = 0;
    waitpid(shell_, &st, 0);
  }
  if (events_ >= 0) ::close(events_);
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  vterm_free(vt_);
}

void PtyHarness::send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      if (eof_ || !running()) break;  // the program's side is closed: no one will make room
      // Make room by taking in what the program writes, but leave emulating
      // it for later: a writer busy emulating is a slow typist, and a flood
      // of keys is meant to arrive as one.
      pollfd p{master_, POLLIN | POLLOUT, 0};
      if (poll(&p, 1, 1) > 0 && (p.revents & POLLIN) != 0) read_output(false);
      continue;
    }
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Reached however the loop ended, so backlog_ is empty again before pump next emulates directly,
  // and output keeps its order.
  emulate(std::exchange(backlog_, {}));
}

void PtyHarness::pump(std::chrono::milliseconds wait) {
  send_due_replies();
  if (master_ < 0 || eof_) return;
  // A reply falling due cuts the wait short.
  for (const auto& [at, reply] : due_) {
    // Rounded up, or poll could wake just before the reply is due: one due in 2.3 ms cuts a wait
    // of 10 ms to 3. The floor of 0 matters because a negative timeout makes poll wait without
    // limit.
    const auto until = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now());
    wait = std::max(0ms, std::min(wait, until));
  }
  pollfd p{master_, POLLIN, 0};
  const int r = poll(&p, 1, static_cast<int>(wait.count()));
  send_due_replies();
  if (r <= 0) return;
  read_output(true);
}

void PtyHarness::read_output(bool emulate_now) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      last_output_at_ = Clock::now();
      const std::string_view got(buf, static_cast<std::size_t>(n));
      // Counted and kept as read, before emulate passes the bytes through watch_, which may hand
      // back something different.
      received_ += got.size();
      output_ += got;
      if (emulate_now) {
        emulate(got);
      } else {
        backlog_ += got;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) eof_ = true;  // EIO: the program's side is closed
    return;
  }
}

// Bytes the program has read from any file, the terminal among them.
std::optional<long long> PtyHarness::bytes_read() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/io");
  std::string key;
  long long value = 0;
  while (in >> key >> value) {
    if (key == "rchar:") return value;
  }
  return std::nullopt;
}

bool PtyHarness::send_and_wait_read(std::string_view bytes, std::chrono::milliseconds timeout) {
  // Taken before sending, or a quick read would already be in it. At a count of 1000, three bytes
  // wait for 1003. Reads of other files count too, so the result holds for a program that reads
  // only the terminal meanwhile.
  const auto before = bytes_read();
  if (!before) return false;
  send(bytes);
  const long long want = *before + static_cast<long long>(bytes.size());
  return wait_until(
      [&] {
        const auto now = bytes_read();
        return now && *now >= want;
      },
      timeout);
}

void PtyHarness::emulate(std::string_view bytes) {
  if (bytes.empty()) return;
  // What a terminal strict about the line-drawing set shows; the queries
  // in it are as they were sent.
  const std::string strict = watch_.take(bytes);
  bytes = strict;
  if (replies_.empty()) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    return;
  }
  // Up to the end of each query in turn, answered as the screen is then.
  std::size_t done = 0;
  for (;;) {
    // For the query ESC [ 6 n, a tail of "ab ESC [" (4 bytes, without the blank) and new bytes
    // "6nxy": the search starts at 4 - 4 + 1 = 1 and finds the query at 2, ending at 6. So 6 - 4 =
    // 2 new bytes are emulated, the query is answered, and the next round goes on with "xy".
    const std::string seen = scan_tail_ + std::string(bytes.substr(done));
    std::size_t first_end = std::string::npos;
    const Options::Reply* first = nullptr;
    for (const auto& r : replies_) {
      // Only a query that ends within the new bytes has not been answered yet.
      const std::size_t from =
          scan_tail_.size() >= r.query.size() ? scan_tail_.size() - r.query.size() + 1 : 0;
      const std::size_t at = seen.find(r.query, from);
      if (at == std::string::npos) continue;
      // The query that ends first is answered first; of two ending together, the one listed
      // earlier.
      if (at + r.query.size() < first_end) first_end = at + r.query.size(), first = &r;
    }
    const std::size_t take = first != nullptr ? first_end - scan_tail_.size() : bytes.size() - done;
    vterm_input_write(vt_, bytes.data() + done, take);
    const std::string taken = scan_tail_ + std::string(bytes.substr(done, take));
    scan_tail_ = taken.substr(taken.size() > 64 ? taken.size() - 64 : 0);
    done += take;
    if (first == nullptr) return;
    // Matched once only, however much of it the tail still holds.
    scan_tail_.clear();
    std::string answer = first->answer(*this);
    // With a delay of 0 the reply is due at once and leaves before the rest of the output is
    // emulated.
    if (!answer.empty()) due_.emplace_back(Clock::now() + first->delay, std::move(answer));
    send_due_replies();
    if (done == bytes.size()) return;
  }
}

bool PtyHarness::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  for (;;) {
    pump();
    if (done()) return true;
    if (Clock::now() >= until) return false;
    pump(10ms);
    // No more output can come, so the condition is tried on what the last pump took in, even past
    // the deadline.
    if (eof_ && done()) return true;
    if (eof_ && Clock::now() >= until) return false;
  }
}

bool PtyHarness::wait_for_text(int row, int col, std::string_view cp437, std::chrono::milliseconds timeout) {
  // The column of the last character: 3 bytes from column 5 end at 7. A text reaching past the
  // right edge could never match, so it fails without waiting.
  const int last = col + static_cast<int>(cp437.size()) - 1;
  if (last > cols_) return false;
  return wait_until([&] { return text(row, col, last) == cp437; }, timeout);
}

std::optional<int> PtyHarness::wait_exit(std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  while (!status_) {
    int st = 0;
    rusage ru{};
    const pid_t r = wait4(shell_, &st, WNOHANG, &ru);
    if (r == shell_ && (WIFEXITED(st) || WIFSIGNALED(st))) {
      status_ = st;
      usage_ = ru;
      break;
    }
    if (Clock::now() >= until) return std::nullopt;
    // Output is taken in while waiting, since a program blocked on a full terminal could not get
    // to its exit.
    pump(eof_ ? 0ms : 10ms);
    if (eof_) {
      pollfd none{-1, 0, 0};
      poll(&none, 0, 5);  // nothing left to read: wait a little for the exit
    }
  }
  // The count bounds this when slave_ is held open and no end of file comes.
  for (int i = 0; i < 100 && !eof_ && master_ >= 0; ++i) pump(1ms);  // its last output
  return status_;
}

bool PtyHarness::running() {
  if (status_) return false;
  int st = 0;
  rusage ru{};
  // This reaps the child, so the status must be stored here: a later wait4 would not find it
  // again.
  if (wait4(shell_, &st, WNOHANG, &ru) == shell_ && (WIFEXITED(st) || WIFSIGNALED(st))) {
    status_ = st;
    usage_ = ru;
  }
  return !status_;
}

bool PtyHarness::wait_stopped(std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  for (;;) {
    // Under job control the program is the shell's child, not ours, so its stops arrive as bytes,
    // one for each stop. A successful call uses one up.
    if (events_ >= 0) {
      char e = 0;
      if (::read(events_, &e, 1) == 1 && e == 'S') return true;
      if (!running() || Clock::now() >= until) return false;
      pump(10ms);
      continue;
    }
    int st = 0;
    rusage ru{};
    const pid_t r = wait4(shell_, &st, WNOHANG | WUNTRACED, &ru);
    if (r == shell_ && WIFSTOPPED(st)) return true;
    if (r == shell_) {
      status_ = st;
      usage_ = ru;
    }
    if (status_ || Clock::now() >= until) return false;
    pump(10ms);
  }
}

std::optional<int> PtyHarness::wait_exit_unread(std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  while (!status_) {
    int st = 0;
    rusage ru{};
    if (wait4(shell_, &st, WNOHANG, &ru) == shell_ && (WIFEXITED(st) || WIFSIGNALED(st))) {
      status_ = st;
      usage_ = ru;
      break;
    }
    if (Clock::now() >= until) return std::nullopt;
    // Polling no descriptor is just a 5 ms pause; the master is left unread throughout.
    pollfd none{-1, 0, 0};
    poll(&none, 0, 5);
  }
  return status_;
}

PtyHarness::Cell PtyHarness::cell(int row, int col) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
  Cell out;
  out.unicode = c.chars[0];
  if (c.chars[0] == 0) out.ch = ' ';
  else out.ch = platform::unicode_to_cp437(c.chars[0]).value_or('?');
  // Colours without a palette number, such as RGB ones, count as light grey on black.
  const int fg = colour_index(c.fg, 7);
  const int bg = colour_index(c.bg, 0);
  // Red (1) in bold on blue (4) gives 4 | 8 for the foreground and 1 << 4 for the background,
  // 0x1C. Bit 7 is blink, so a bright background loses its brightness: 12 counts as 4.
  int pc_fg = swap_rb(fg & 7) | (fg & 8);
  if (c.attrs.bold != 0 && fg < 8) pc_fg |= 8;
  out.attr = static_cast<std::uint8_t>(pc_fg | (swap_rb(bg & 7) << 4) | (c.attrs.blink != 0 ? 0x80 : 0));
  return out;
}

std::string PtyHarness::text(int row, int first, int last) const {
  if (last < 0) last = cols_;
  std::string s;
  for (int c = first; c <= last; ++c) s.push_back(static_cast<char>(ch(row, c)));
  return s;
}

std::string PtyHarness::dump() const {
  std::string s;
  for (int r = 1; r <= rows_; ++r) s += text(r) + "\n";
  return s;
}

PtyHarness::Cursor PtyHarness::cursor() const {
  VTermPos pos{};
  // The position is asked for now; visibility and shape are the last that on_prop was told.
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1, cursor_visible_, cursor_shape_};
}

void PtyHarness::resize(int rows, int cols) {
  // Output written for the old size is emulated at that size. The emulator then changes before the
  // kernel is told, so the redraw after SIGWINCH meets the new size.
  pump();
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH
}

void PtyHarness::set_kernel_size(int rows, int cols) {
  // The emulator, rows_ and cols_ keep their size, so text and dump still cover the old screen.
  pump();
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtyHarness::signal(int sig) const { kill(pid_, sig); }

long PtyHarness::peak_memory_kib() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // "VmHWM:" is 6 characters; strtol skips the blanks after it and stops at the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

void PtyHarness::close_master() {
  if (master_ >= 0) ::close(master_);
  // Keeps the destructor from closing it again and makes send and pump do nothing more with the
  // terminal.
  master_ = -1;
}

termios PtyHarness::modes() const {
  termios t{};
  tcgetattr(master_, &t);  // a pty's master reports its slave's modes
  return t;
}

}  // namespace sumwise::test
