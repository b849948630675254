// Runs a program in a pseudo-terminal and keeps what it shows in an emulated
// screen (libvterm, made strict about the line-drawing set: any character
// but the set's own written in it shows as a missing glyph, '?'), so tests
// can type keys, send signals, resize the window and look at cells, colours,
// the cursor and bells.  Every wait polls with a deadline; nothing here
// sleeps for a fixed time.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/output_watch.h"

struct VTerm;
struct VTermScreen;

namespace sumwise::test {

using namespace std::chrono_literals;

class PtyHarness {
 public:
  struct Options {
    int rows = 25;
    int cols = 80;
    std::vector<std::string> args;  // after the program's name
    // The child's whole environment; the sanitizers' options are passed on
    // from ours as well.
    std::vector<std::string> env = {"TERM=xterm-256color", "LC_ALL=C.UTF-8"};
    // Shown on the screen before the program starts, as a shell leaves it.
    std::string before;
    // Run as a job of a small shell: in a process group of its own, in the
    // foreground, with a parent in the same session, so that a stop (Ctrl-Z)
    // really stops it.  Without it the program's group is orphaned, as under
    // `xterm -e` or `script`, and the kernel drops a stop.
    bool job_control = false;
    // The emulator's answers to queries are kept back until release_answers(),
    // as on a slow link.
    bool hold_answers = false;
    // A terminal of the test's own making: the emulator's answers are
    // dropped, and each query here is answered by `answer`, asked once the
    // emulator has taken in the query (so it sees the screen as it was
    // then: the main or the alternate one) and sent `delay` later.  An
    // empty answer sends nothing.
    struct Reply {
      std::string query;
      std::function<std::string(const PtyHarness&)> answer;
      std::chrono::milliseconds delay{0};
    };
    bool scripted = false;
    std::vector<Reply> replies;
    // False: a terminal that draws no REP at all, whatever its TERM says
    // (GNU screen and mosh under an xterm type).
    bool repeats = true;
    // Run in the child just before the program replaces it, for what an
    // exec keeps: interval timers, resource limits, the terminal's flags.
    std::function<void()> before_exec;
  };

  // A pixel-free picture of one cell: its character mapped back to code
  // page 437, and its colours as a text-mode attribute byte.
  struct Cell {
    std::uint32_t unicode = 0;
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
  };
  struct Cursor {
    int row = 1;  // 1-based
    int col = 1;
    bool visible = true;
    int shape = 1;  // 1 block, 2 underline, 3 bar (libvterm's numbers)
  };

  PtyHarness(std::string program, Options options);
  ~PtyHarness();
  PtyHarness(const PtyHarness&) = delete;
  PtyHarness& operator=(const PtyHarness&) = delete;

  void send(std::string_view bytes);
  // Sends `bytes` and waits until the program's reads have returned them,
  // not merely until the terminal's queue is empty: the kernel may still be
  // carrying them there. False if they were never read.
  bool send_and_wait_read(std::string_view bytes, std::chrono::milliseconds timeout = 10s);
  // Takes in what the program has written, waiting up to `wait` for the
  // first of it.
  void pump(std::chrono::milliseconds wait = 0ms);
  // Pumps until `done` holds or the timeout passes; true if it held.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s);
  bool wait_for_text(int row, int col, std::string_view cp437, std::chrono::milliseconds timeout = 10s);
  // The child's wait status once it has ended, pumping its last output.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = 10s);
  // False once the child has ended (its status is then kept for wait_exit).
  bool running();
  // The ended child's resource usage (CPU times, peak RSS), for benchmarks.
  [[nodiscard]] const std::optional<rusage>& usage() const { return usage_; }
  // True once the child has stopped (Ctrl-Z); it is then still ours.
  bool wait_stopped(std::chrono::milliseconds timeout = 10s);
  // Sends the answers kept back under Options::hold_answers, and sends any
  // later ones at once.
  void release_answers();
  // Under Options::scripted: no reply made and not yet sent.
  [[nodiscard]] bool replies_sent() const { return due_.empty(); }
  // What was typed to the terminal and nobody has read: after the program
  // has ended, what the shell would read next.
  [[nodiscard]] std::string unread_input() const;
  // The child's wait status once it has ended, without reading what it
  // writes meanwhile (a terminal that has stopped reading).
  std::optional<int> wait_exit_unread(std::chrono::milliseconds timeout);

  [[nodiscard]] Cell cell(int row, int col) const;
  [[nodiscard]] std::uint8_t ch(int row, int col) const { return cell(row, col).ch; }
  [[nodiscard]] std::uint8_t attr(int row, int col) const { return cell(row, col).attr; }
  // Row text as code page 437 bytes, columns first..last (1-based).
  [[nodiscard]] std::string text(int row, int first = 1, int last = -1) const;
  // Every row joined by newlines, for failure messages.
  [[nodiscard]] std::string dump() const;
  [[nodiscard]] Cursor cursor() const;
  [[nodiscard]] int bells() const { return bells_; }
  [[nodiscard]] bool alt_screen() const { return alt_screen_; }
  // Mouse reporting as the program left it: 0 off (libvterm's VTERM_PROP_MOUSE).
  [[nodiscard]] int mouse() const { return mouse_; }
  [[nodiscard]] std::size_t bytes_received() const { return received_; }
  // When the last of that output was read, before the emulator took it in:
  // what an outside observer counts as its arrival.
  [[nodiscard]] std::chrono::steady_clock::time_point last_output_at() const { return last_output_at_; }
  // Everything the program has written, for checking control sequences.
  [[nodiscard]] const std::string& output() const { return output_; }
  // The output as followed so far: characters misplaced in the line-drawing
  // set, repeats cancelled, the modes left set.
  [[nodiscard]] const OutputWatch& watch() const { return watch_; }
  [[nodiscard]] int rows() const { return rows_; }
  [[nodiscard]] int cols() const { return cols_; }

  // Changes the window's size (the child gets SIGWINCH).
  void resize(int rows, int cols);
  // Tells the kernel of a size the emulated screen does not take on, for
  // sizes too large to emulate (the child gets SIGWINCH).
  void set_kernel_size(int rows, int cols);
  void signal(int sig) const;
  // Hangs the terminal up as closing a terminal window does.
  void close_master();
  // The terminal's modes now, and as they were before the program started.
  [[nodiscard]] termios modes() const;
  [[nodiscard]] const termios& initial_modes() const { return initial_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  // Just before the fork: the start of a start-up, the harness's own set-up
  // (emulator, pseudo-terminal) already behind it.
  [[nodiscard]] std::chrono::steady_clock::time_point forked_at() const { return forked_at_; }
  // The program's peak resident memory so far (VmHWM), in KiB; 0 if unknown.
  [[nodiscard]] long peak_memory_kib() const;

 private:
  static int on_bell(void* user);
  static int on_prop(int prop, const void* value, void* user);
  static void on_output(const char* s, std::size_t len, void* user);
  [[nodiscard]] std::optional<long long> bytes_read() const;

  int master_ = -1;
  pid_t pid_ = -1;      // the program
  pid_t shell_ = -1;    // our child: the program itself, or the shell it runs under
  int events_ = -1;     // with job control: the shell reports the program's stops here
  bool hold_answers_ = false;
  std::string held_answers_;
  bool scripted_ = false;
  std::vector<Options::Reply> replies_;
  std::string scan_tail_;  // the end of what was emulated, for a query split between reads
  std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> due_;
  void send_due_replies();
  std::optional<int> status_;
  std::chrono::steady_clock::time_point forked_at_;
  std::optional<rusage> usage_;
  bool eof_ = false;
  int rows_, cols_;
  termios initial_{};
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int bells_ = 0;
  bool alt_screen_ = false;
  int mouse_ = 0;
  int slave_ = -1;  // kept open under hold_answers or scripted, so that late input stays readable
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  void read_output(bool emulate_now);
  void emulate(std::string_view bytes);

  std::size_t received_ = 0;
  std::chrono::steady_clock::time_point last_output_at_;
  std::string backlog_;  // read while sending, emulated once the send is done
  std::string output_;
  OutputWatch watch_;
};

// Same terminal modes, field by field (what `stty -g` would print).
bool same_modes(const termios& a, const termios& b);

}  // namespace sumwise::test
