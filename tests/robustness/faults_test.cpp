// The real program in a pseudo-terminal under faults: a flood of keys, a
// storm of window resizes, a stop or a hang-up in the middle of a pause.
// Each time it must go on correctly or end promptly, give the terminal back
// as it found it, and never spin: its CPU time stays well below the time
// that passes.  Every wait polls against a generous deadline.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/drill_view.h"
#include "tests/support/pty_harness.h"

namespace sumwise::test {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// A spinning process gets at least a third of a core even on a loaded
// two-core machine; a sleeping one uses next to nothing.
constexpr double SPIN_RATIO = 0.25;

// CPU time of the children this test process has reaped so far.  Each test
// runs on its own (ctest starts one process per test) and starts one child.
double reaped_children_cpu() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU time a running process has used, from /proc (10 ms ticks).
double live_cpu(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command name, which is in parentheses.
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string border_row() {
  std::string s;
  for (int i = 0; i < 11; ++i) s += "+-x/<=>";
  return s + "+-x";
}

// The 80x25 display as the emulated terminal shows it (at its top left).
platform::Cells display_of(const PtyHarness& pty) {
  platform::Cells cells{};
  for (int r = 1; r <= platform::ROWS; ++r) {
    for (int c = 1; c <= platform::COLS; ++c) cells[platform::cell_index(r, c)] = {pty.ch(r, c), pty.attr(r, c)};
  }
  return cells;
}

class Faults : public ::testing::Test {
 protected:
  virtual PtyHarness::Options options() const {
    PtyHarness::Options o;
    o.before = "shell$ ";
    return o;
  }

  void SetUp() override {
    cpu_before_ = reaped_children_cpu();
    started_ = Clock::now();
    pty = std::make_unique<PtyHarness>(SUMWISE_PATH, options());
    ASSERT_TRUE(pty->wait_until([&] { return pty->text(25, 1, 80) == border_row() || !pty->running(); }));
    ASSERT_TRUE(pty->running()) << "no title screen";
  }

  void choose_and_wait_for_the_level_window(std::string_view keys) {
    pty->send(keys);
    ASSERT_TRUE(pty->wait_until([&] { return pty->attr(24, 26) == 0x08; })) << pty->dump();
  }

  // From the level window: level 1 of the drill, up to its first problem.
  const drills::Operation* start_drill() {
    pty->send("\r");
    const drills::Operation* op = nullptr;
    EXPECT_TRUE(pty->wait_until([&] {
      const platform::Cells cells = display_of(*pty);
      op = testing::drill_on_display(cells);
      return op != nullptr && posed(cells, *op).has_value();
    })) << pty->dump();
    return op;
  }

  // The right answer of the problem on the display, once it is all drawn.
  static std::optional<std::int32_t> posed(const platform::Cells& cells, const drills::Operation& op) {
    const auto asked = testing::underlined(cells, op);
    if (!asked) return std::nullopt;
    std::array<std::int32_t, 3> v{};
    for (const drills::Num n : drills::ALL_NUMS) {
      const auto big = testing::read_big(cells, op, n);
      if (!big || (n != *asked && *big < 0)) return std::nullopt;
      v[drills::index(n)] = n == *asked ? 0 : *big;
    }
    return static_cast<std::int32_t>(op.correct(*asked, {v[0], v[1], v[2]}));
  }

  // Answers the posed problem right and waits for the praise: the pause has begun.
  void answer_right_and_wait_for_the_pause(const drills::Operation& op) {
    const auto answer = posed(display_of(*pty), op);
    ASSERT_TRUE(answer.has_value());
    pty->send(std::to_string(*answer) + "\r");
    ASSERT_TRUE(pty->wait_until([&] { return testing::read_message(display_of(*pty)) == praise(); }))
        << pty->dump();
  }

  static std::string praise() { return "     YES!  You are right!     "; }

  // Watches a running child for a while and says how busy it was.
  double busy_ratio_over(std::chrono::milliseconds window, const std::function<bool()>& until = {}) {
    const double cpu0 = live_cpu(pty->pid());
    const auto t0 = Clock::now();
    pty->wait_until(until ? until : [] { return false; }, window);
    const double cpu = live_cpu(pty->pid()) - cpu0;
    const double wall = Seconds(Clock::now() - t0).count();
    return cpu / wall;
  }

  // After the child has ended: its whole CPU time against its whole life
  // (the start-up's own work allowed), unless the test kept it busy.
  void expect_no_spinning() const {
    const double cpu = reaped_children_cpu() - cpu_before_;
    const double wall = Seconds(Clock::now() - started_).count();
    std::printf("child: %.2f s of CPU in %.2f s\n", cpu, wall);
    if (!busy_by_design_) {
      EXPECT_LT(cpu, SPIN_RATIO * wall + 0.5) << cpu << " s of CPU in " << wall << " s";
    }
  }

  // The shell's text is checked only where the emulated screen kept it: a
  // window made 1x1 loses it in the emulator itself.
  void expect_restored(bool shell_text = true) const {
    EXPECT_TRUE(same_modes(pty->modes(), pty->initial_modes()));
    EXPECT_FALSE(pty->alt_screen());
    if (shell_text) {
      EXPECT_EQ(pty->text(1, 1, 7), "shell$ ") << pty->dump();
    }
  }

  void leave_to_the_shell(std::string_view keys, bool shell_text = true) {
    pty->send(keys);
    const auto status = pty->wait_exit();
    ASSERT_TRUE(status) << "still running after the keys that leave";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    expect_restored(shell_text);
    expect_no_spinning();
  }

  std::unique_ptr<PtyHarness> pty;
  bool busy_by_design_ = false;
  double cpu_before_ = 0;
  Clock::time_point started_;
};

TEST_F(Faults, TenThousandKeysAtOnceAreCutToWhatMayWaitAndTheRunGoesOn) {
  // Every key a three-byte sequence, so the terminal's reads (4 KiB at most)
  // end inside sequences while the program is still busy with the keys
  // before them.  At most 15 keys wait (the rest are dropped), so the flood
  // is over soon; where it leaves the menus depends on the reads.
  std::string keys;
  for (int i = 0; i < 9998; ++i) keys += "\x1b[Z";
  keys += "\r\r";
  busy_by_design_ = true;
  const auto sent = Clock::now();
  pty->send(keys);
  // It settles: the dropped keys cost a little time, then it waits again.
  ASSERT_TRUE(pty->wait_until([&] { return busy_ratio_over(std::chrono::milliseconds(300)) < SPIN_RATIO; },
                              std::chrono::seconds(60)))
      << pty->dump();
  ASSERT_TRUE(pty->running()) << "a flood of Shift-Tab and Enter does not end the run";
  std::printf("10000 keys over in %.2f s\n", Seconds(Clock::now() - sent).count());
  // Esc leaves whatever screen it is on.
  for (int i = 0; i < 6 && pty->running(); ++i) {
    pty->send("\x1b");
    pty->wait_until([&] { return !pty->running(); }, std::chrono::milliseconds(1500));
  }
  const auto status = pty->wait_exit();
  ASSERT_TRUE(status) << "still running after six Esc";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_restored();
}

TEST_F(Faults, ResizeStormEndsWithTheScreenExactlyRight) {
  choose_and_wait_for_the_level_window("\r");
  pty->send("\x1b[B");  // the level menu on its second item
  ASSERT_TRUE(pty->wait_until([&] { return pty->attr(17, 32) == 0x1E; })) << pty->dump();
  const platform::Cells before = display_of(*pty);
  const std::vector<std::pair<int, int>> sizes = {{24, 80}, {25, 79}, {30, 100}, {10, 20}, {25, 80},
                                                  {50, 200}, {1, 1},   {26, 81},  {80, 25}, {24, 132}};
  for (int round = 0; round < 30; ++round) {
    for (const auto& [rows, cols] : sizes) {
      pty->resize(rows, cols);
      pty->signal(SIGWINCH);  // and the odd signal that comes without a change
    }
  }
  pty->resize(25, 80);
  EXPECT_TRUE(pty->wait_until([&] { return display_of(*pty) == before; })) << pty->dump();
  // And it goes on: level 2 of the addition drill.
  pty->send("\r");
  EXPECT_TRUE(pty->wait_until([&] { return testing::drill_on_display(display_of(*pty)) != nullptr; }))
      << pty->dump();
  leave_to_the_shell("\x1b\x1b\x1b", false);
}

TEST_F(Faults, WaitsAndPausesSleep) {
  EXPECT_LT(busy_ratio_over(std::chrono::milliseconds(1000)), SPIN_RATIO) << "at the title screen's wait";
  choose_and_wait_for_the_level_window("\r");
  const drills::Operation* op = start_drill();
  ASSERT_NE(op, nullptr);
  answer_right_and_wait_for_the_pause(*op);
  const auto cleared = [&] { return testing::read_message(display_of(*pty)) == std::string(30, ' '); };
  EXPECT_LT(busy_ratio_over(std::chrono::seconds(10), cleared), SPIN_RATIO) << "in the pause";
  ASSERT_TRUE(cleared()) << pty->dump();
  leave_to_the_shell("\x1b\x1b\x1b");
}

class StopInAPause : public Faults, public ::testing::WithParamInterface<int> {};

TEST_P(StopInAPause, EndsAtOnceAndGivesTheTerminalBack) {
  choose_and_wait_for_the_level_window("\r");
  const drills::Operation* op = start_drill();
  ASSERT_NE(op, nullptr);
  answer_right_and_wait_for_the_pause(*op);
  pty->signal(GetParam());
  // The pause must not run out first: the next problem would clear the praise.
  bool pause_ran_out = false;
  const auto status = pty->wait_exit();
  ASSERT_TRUE(status) << "still running after the signal";
  if (pty->alt_screen()) pause_ran_out = testing::read_message(display_of(*pty)) != praise();
  EXPECT_FALSE(pause_ran_out);
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 128 + GetParam());
  expect_restored();
  expect_no_spinning();
}

INSTANTIATE_TEST_SUITE_P(Faults, StopInAPause, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return p.param == SIGTERM ? std::string("SIGTERM") : std::string("SIGHUP");
                         });

TEST_F(Faults, HangUpInAPauseEndsIt) {
  choose_and_wait_for_the_level_window("\r");
  const drills::Operation* op = start_drill();
  ASSERT_NE(op, nullptr);
  answer_right_and_wait_for_the_pause(*op);
  const auto hung_up = Clock::now();
  pty->close_master();
  const auto status = pty->wait_exit();
  ASSERT_TRUE(status) << "still running after the hang-up";
  // The terminal is gone, so there are no modes to look at: only that it
  // ended, by itself and soon.
  EXPECT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_LT(Seconds(Clock::now() - hung_up).count(), 10.0);
  expect_no_spinning();
}

// The status as a shell reports it: the exit status, or 128 + the signal.
int shell_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

struct Fatal {
  std::string name;
  int signal;
  bool sanitizer_reports = false;  // a sanitizer's report then ends the run its own way
};

void PrintTo(const Fatal& f, std::ostream* os) { *os << f.name; }

std::vector<Fatal> fatal_signals() {
  std::vector<Fatal> v = {
      {"HUP", SIGHUP},     {"INT", SIGINT},         {"QUIT", SIGQUIT},     {"ILL", SIGILL},
      {"TRAP", SIGTRAP},   {"ABRT", SIGABRT},       {"BUS", SIGBUS, true}, {"FPE", SIGFPE, true},
      {"USR1", SIGUSR1},   {"SEGV", SIGSEGV, true}, {"USR2", SIGUSR2},     {"PIPE", SIGPIPE},
      {"ALRM", SIGALRM},   {"TERM", SIGTERM},       {"STKFLT", SIGSTKFLT}, {"XCPU", SIGXCPU},
      {"XFSZ", SIGXFSZ},   {"VTALRM", SIGVTALRM},   {"PROF", SIGPROF},     {"IO", SIGIO},
      {"PWR", SIGPWR},     {"SYS", SIGSYS},
  };
  // The C library's own two below its first real-time signal.
  v.push_back({"32", 32});
  v.push_back({"33", 33});
  v.push_back({"RTMIN", SIGRTMIN});
  v.push_back({"RTMIN5", SIGRTMIN + 5});
  v.push_back({"RTMAX", SIGRTMAX});
  return v;
}

class FatalSignal : public Faults, public ::testing::WithParamInterface<Fatal> {};

TEST_P(FatalSignal, RestoresTheTerminalThenEndsWithItsStatus) {
  const Fatal& f = GetParam();
  choose_and_wait_for_the_level_window("\r");
  pty->signal(f.signal);
  const auto status = pty->wait_exit();
  ASSERT_TRUE(status) << "still running after the signal";
  // A sanitizer's report is printed on the shell's screen, over its text.
  const bool reported = SANITIZED && f.sanitizer_reports;
  expect_restored(!reported);
  if (!reported) {
    EXPECT_EQ(shell_status(*status), 128 + f.signal) << *status;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FatalSignal, ::testing::ValuesIn(fatal_signals()),
                         [](const ::testing::TestParamInfo<Fatal>& p) { return p.param.name; });

// The same signals sent by the kernel, which marks them as its own (a
// positive si_code, as a fault has): a timer or limit set before the
// program starts, kept across its exec, or input on a terminal set to
// signal it.  They end the run as a kill does.
struct KernelSent {
  std::string name;
  int signal;
  std::function<void()> before_exec;
  // The program sleeps while it waits: a limit on CPU time needs work to
  // run out, keys while it goes on; otherwise one key is enough.
  bool needs_work;
};

void PrintTo(const KernelSent& k, std::ostream* os) { *os << k.name; }

void set_timer(int which, long usec) {
  itimerval t{};
  t.it_value.tv_sec = usec / 1'000'000;
  t.it_value.tv_usec = usec % 1'000'000;
  setitimer(which, &t, nullptr);
}

std::vector<KernelSent> kernel_sent() {
  return {
      // Late enough to come in the title's wait, not in the start-up.
      {"AlarmTimer", SIGALRM, [] { set_timer(ITIMER_REAL, 1'500'000); }, false},
      {"VirtualTimer", SIGVTALRM, [] { set_timer(ITIMER_VIRTUAL, 300'000); }, true},
      {"ProfilingTimer", SIGPROF, [] { set_timer(ITIMER_PROF, 300'000); }, true},
      {"CpuLimit", SIGXCPU,
       [] {
         rlimit r{};
         getrlimit(RLIMIT_CPU, &r);
         r.rlim_cur = 1;  // seconds, the least there is
         setrlimit(RLIMIT_CPU, &r);
       },
       true},
      {"AsyncInput", SIGIO,
       [] {
         fcntl(STDIN_FILENO, F_SETOWN, getpid());
         fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_ASYNC);
       },
       false},
  };
}

class SentByTheKernel : public Faults, public ::testing::WithParamInterface<KernelSent> {
 protected:
  PtyHarness::Options options() const override {
    PtyHarness::Options o = Faults::options();
    o.before_exec = GetParam().before_exec;
    // A terminal that answers no query: an answer is input too, and would
    // bring the SIGIO before the title is up.
    o.scripted = true;
    return o;
  }
};

TEST_P(SentByTheKernel, EndsTheRunWithTheTerminalGivenBackAndTheSignalsStatus) {
  const KernelSent& k = GetParam();
  busy_by_design_ = true;
  std::string keys;
  for (int i = 0; i < 200; ++i) keys += "\x1b[B\x1b[A";
  const auto until = Clock::now() + std::chrono::seconds(60);
  pty->send("\x1b[B");
  while (k.needs_work && pty->running() && Clock::now() < until) {
    pty->send(keys);
    pty->wait_until([&] { return !pty->running(); }, std::chrono::milliseconds(20));
  }
  const auto status = pty->wait_exit();
  ASSERT_TRUE(status) << "the run goes on after the kernel's " << k.name;
  EXPECT_EQ(shell_status(*status), 128 + k.signal) << *status;
  expect_restored();
}

INSTANTIATE_TEST_SUITE_P(Faults, SentByTheKernel, ::testing::ValuesIn(kernel_sent()),
                         [](const ::testing::TestParamInfo<KernelSent>& p) { return p.param.name; });

// A signal whoever started the program ignores (nohup, a shell's trap '')
// stays ignored: it neither ends the run nor touches the terminal.
class IgnoredBeforeTheStart : public Faults {
 protected:
  static std::vector<int> ignored() { return {SIGUSR1, SIGALRM, SIGPIPE, SIGRTMIN + 1}; }
  PtyHarness::Options options() const override {
    PtyHarness::Options o = Faults::options();
    o.before_exec = [] {
      for (const int s : ignored()) signal(s, SIG_IGN);
    };
    return o;
  }
};

TEST_F(IgnoredBeforeTheStart, StaysIgnored) {
  choose_and_wait_for_the_level_window("\r");
  for (const int s : ignored()) pty->signal(s);
  pty->send("\x1b[B");  // the level menu on its second item
  ASSERT_TRUE(pty->wait_until([&] { return pty->attr(17, 32) == 0x1E || !pty->running(); })) << pty->dump();
  ASSERT_TRUE(pty->running());
  EXPECT_TRUE(pty->alt_screen());
  leave_to_the_shell("\x1b\x1b");
}

TEST_F(Faults, CtrlZWithNoJobControlThenEscLeaves) {
  // The harness's child leads a process group that no shell will continue,
  // as under `xterm -e` or `script`.
  pty->send("\x1a");
  pty->wait_until([] { return false; }, std::chrono::milliseconds(300));
  ASSERT_TRUE(pty->running()) << "stopped or ended by Ctrl-Z";
  EXPECT_TRUE(pty->wait_until([&] { return pty->alt_screen() && pty->text(25, 1, 80) == border_row(); }))
      << pty->dump();
  leave_to_the_shell("\x1b");
}

TEST_F(Faults, AStopEndsTheRunWhileTheTerminalIsNotReading) {
  // Redraw after redraw piles up unread until the program's writes block.
  for (int i = 0; i < 300; ++i) {
    pty->signal(SIGWINCH);
    pollfd none{-1, 0, 0};
    poll(&none, 0, 2);
  }
  busy_by_design_ = true;
  pty->signal(SIGTERM);
  const auto status = pty->wait_exit_unread(std::chrono::seconds(3));
  ASSERT_TRUE(status) << "held by the stalled terminal";
  EXPECT_EQ(shell_status(*status), 128 + SIGTERM);
  EXPECT_TRUE(same_modes(pty->modes(), pty->initial_modes()));
}

TEST_F(Faults, HugeWindowSizesAndBack) {
  const std::pair<int, int> sizes[] = {{32768, 80}, {25, 32768}, {32768, 32768}, {65535, 65535}, {0, 0}, {1, 65535}};
  for (const auto& [rows, cols] : sizes) {
    pty->set_kernel_size(rows, cols);
    pty->wait_until([] { return false; }, std::chrono::milliseconds(100));
    ASSERT_TRUE(pty->running()) << rows << " x " << cols;
  }
  pty->resize(25, 80);
  ASSERT_TRUE(pty->wait_until([&] { return pty->text(25, 1, 80) == border_row() && pty->text(1, 1, 80) == border_row(); }))
      << pty->dump();
  leave_to_the_shell("\x1b");
}

TEST_F(Faults, TerminalRepliesTypedIntoADrillAreNotItsKeys) {
  choose_and_wait_for_the_level_window("\r");
  const drills::Operation* op = start_drill();
  ASSERT_NE(op, nullptr);
  std::string params;
  for (int i = 0; i < 300; ++i) params += std::to_string(i % 10) + ";";
  const std::string replies[] = {
      "\x1b]11;rgb:0000/0000/0000\x1b\\",  // OSC colour reply
      "\x1b]10;rgb:ffff/ffff/ffff\x07",
      "\x1bP1$r0 q\x1b\\",                  // DCS reply
      "\x1b[M !!",                          // X10 mouse report
      "\x1b[<0;17;5M",                       // SGR mouse report
      "\x1b[" + params + "1m",                // 300 parameters
      "\x1b_Gi=1;OK\x1b\\",                 // APC
  };
  for (const auto& r : replies) pty->send(r);
  answer_right_and_wait_for_the_pause(*op);
  // Right at the first try: one out of one.
  ASSERT_TRUE(pty->wait_until([&] { return pty->text(22, 52, 54) == "  1" && pty->text(22, 63, 65) == "  1"; }))
      << pty->dump();
  leave_to_the_shell("\x1b\x1b\x1b");
}

// Runs the program on a terminal type of its own making and ends it; every
// way it can go (refused, ended by Esc, crashed) leaves the terminal as it was.
class HostileTerminfo : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/sumwise-terminfo-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Compiles a terminfo source into our directory.
  void compile(const std::string& source) {
    const std::string file = dir_ + "/entry.src";
    std::ofstream(file) << source;
    const std::string cmd = "tic -x -o " + dir_ + " " + file + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << source;
  }

  // The run's status, or empty if it never ended.
  std::optional<int> run(const std::string& term, bool& drew) {
    PtyHarness::Options o;
    o.before = "shell$ ";
    o.env = {"TERM=" + term, "TERMINFO=" + dir_, "LC_ALL=C.UTF-8"};
    pty = std::make_unique<PtyHarness>(SUMWISE_PATH, o);
    drew = pty->wait_until([&] { return pty->text(25, 1, 80) == border_row() || !pty->running(); }) && pty->running();
    if (pty->running()) pty->send("\x1b");
    return pty->wait_exit();
  }

  // The shell's text is not looked for: an entry without an alternate
  // screen (or with one too hostile to use) ends on a cleared one.
  void expect_restored() const {
    EXPECT_TRUE(same_modes(pty->modes(), pty->initial_modes()));
    EXPECT_FALSE(pty->alt_screen());
    EXPECT_TRUE(pty->cursor().visible);
  }

  std::string dir_;
  std::unique_ptr<PtyHarness> pty;
};

TEST_F(HostileTerminfo, EntriesThatAskTooMuch) {
  const std::string long_string = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "\\E[0m";
    return s;
  }();
  struct Entry {
    const char* name;
    std::string body;
    int status;
  };
  const Entry entries[] = {
      {"huge-numbers", "colors#32767, pairs#32767, lines#32767, cols#32767,", 0},
      {"long-strings", "rmcup=\\E[?1049l" + long_string + ", sgr0=" + long_string + ", rs1=" + long_string + ",", 0},
      {"padded", "smcup=\\E[?1049h$<500>, cnorm=\\E[?25h$<100/>, el=\\E[K$<1000*>,", 0},
      {"parameters-where-none-belong", "civis=\\E[?%p1%dl, smcup=\\E[%p9%d%p9%d%p9%dh,", 0},
      {"no-colour-no-modes", "colors@, setaf@, setab@, smcup@, rmcup@, civis@, cnorm@,", 0},
      {"cannot-move-the-cursor", "cup@,", 1},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    compile(std::string(e.name) + "|hostile entry,\n\tuse=xterm-256color, " + e.body + "\n");
    bool drew = false;
    const auto status = run(e.name, drew);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(shell_status(*status), e.status);
    EXPECT_EQ(drew, e.status == 0);
    expect_restored();
  }
}

TEST_F(HostileTerminfo, DirectColourTypesGetTheRightColours) {
  compile("xterm-direct-test|direct colour,\n\tuse=xterm-256color, colors#0x1000000, RGB,\n"
          "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m,\n"
          "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e48:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m,\n");
  PtyHarness::Options o;
  o.env = {"TERM=xterm-direct-test", "TERMINFO=" + dir_, "LC_ALL=C.UTF-8"};
  pty = std::make_unique<PtyHarness>(SUMWISE_PATH, o);
  ASSERT_TRUE(pty->wait_until([&] { return pty->text(25, 1, 80) == border_row(); })) << pty->dump();
  EXPECT_EQ(pty->attr(1, 1), 0x5E);   // yellow on magenta
  EXPECT_EQ(pty->attr(8, 30), 0x1E);  // yellow on blue
}

TEST_F(HostileTerminfo, ATerminalTypeFullOfEscapesIsShownEscaped) {
  bool drew = false;
  const auto status = run("\x1b]2;owned\x07\x1b[2J", drew);
  ASSERT_TRUE(status);
  EXPECT_EQ(shell_status(*status), 1);
  EXPECT_NE(pty->dump().find("'\\x1b]2;owned\\x07\\x1b[2J' is not known"), std::string::npos) << pty->dump();
}

// Random damage to a real compiled entry: whatever the library makes of it,
// the program ends and the terminal is as it was.
TEST_F(HostileTerminfo, CorruptCompiledEntries) {
  std::string original;
  for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::ifstream in(std::string(d) + "/x/xterm-256color", std::ios::binary);
    if (in) {
      original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      break;
    }
  }
  ASSERT_FALSE(original.empty()) << "no compiled xterm-256color (ncurses-base)";
  std::filesystem::create_directories(dir_ + "/x");
  std::mt19937 random(17);
  for (int n = 0; n < 24; ++n) {
    std::string damaged = original;
    const int bytes = 1 + n % 6;
    for (int i = 0; i < bytes; ++i) {
      damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
    }
    const std::string name = "xterm-damaged" + std::to_string(n);
    std::ofstream(dir_ + "/x/" + name, std::ios::binary) << damaged;
    SCOPED_TRACE(name);
    bool drew = false;
    const auto status = run(name, drew);
    ASSERT_TRUE(status) << "still running";
    expect_restored();
  }
}

}  // namespace
}  // namespace sumwise::test
