#include "bench/measure.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/reference.h"

namespace sumwise::bench {
namespace {

// This test program, run again with SUMWISE_TOUCH_MIB set, is a child of
// known size: it touches that many MiB, gives them back (so that only the
// high-water mark still shows them), says so on fd 3 and waits to be ended.
const bool child_of_known_size = [] {
  const char* mib = std::getenv("SUMWISE_TOUCH_MIB");
  if (mib == nullptr) return false;
  const std::size_t n = std::strtoul(mib, nullptr, 10) << 20;
  void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) _exit(3);
  std::memset(p, 1, n);
  munmap(p, n);
  if (write(3, "r", 1) != 1) _exit(4);
  for (;;) pause();
}();

// Run again with SUMWISE_GETPIDS set, it makes that many system calls of
// its own, then writes one byte and waits to be ended.
const bool child_of_known_calls = [] {
  const char* n = std::getenv("SUMWISE_GETPIDS");
  if (n == nullptr) return false;
  for (long i = std::strtol(n, nullptr, 10); i > 0; --i) syscall(SYS_getpid);
  if (write(1, "x", 1) != 1) _exit(4);
  for (;;) pause();
}();

pid_t spawn_touching(int mib, int ready_fd) {
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(ready_fd, 3);
    setenv("SUMWISE_TOUCH_MIB", std::to_string(mib).c_str(), 1);
    execl("/proc/self/exe", "measure_test", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

TEST(PeakMemory, IsTheChildsOwnHighWaterMarkNotItsParents) {
  // A parent far larger than its child: wait4's ru_maxrss would count it.
  constexpr std::size_t PARENT_MIB = 320;
  std::vector<char> parent(PARENT_MIB << 20);
  std::memset(parent.data(), 1, parent.size());
  constexpr int CHILD_MIB = 96;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = spawn_touching(CHILD_MIB, ready[1]);
  ASSERT_GT(pid, 0);
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1) << "the child did not start";
  close(ready[0]);

  const long kib = peak_memory_at_exit(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the signal was not passed on";
  // The memory it gave back still counts; the parent's does not.
  EXPECT_GE(kib, CHILD_MIB * 1024L);
  EXPECT_LT(kib, (CHILD_MIB + 64) * 1024L);
}

// The child's calls before its first write, counted from its exec.
long calls_of_child_making(int getpids) {
  int out[2];
  if (pipe(out) != 0) return -2;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    setenv("SUMWISE_GETPIDS", std::to_string(getpids).c_str(), 1);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execl("/proc/self/exe", "measure_test", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  const long n = syscalls_before_first_write(pid);
  char c = 0;
  const bool wrote = read(out[0], &c, 1) == 1 && c == 'x';
  close(out[0]);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return wrote ? n : -3;
}

TEST(SystemCalls, CountsEachCallOnceUpToTheFirstWriteAndLetsTheWriteThrough) {
  const long none = calls_of_child_making(0);
  ASSERT_GT(none, 0) << "the write was not let through, or no call was counted";
  EXPECT_EQ(calls_of_child_making(40) - none, 40);
}

// ---------------------------------------------------------------- the output's end

// The harness emulates what it reads, answering the queries in it, before
// it looks at the clock again: the end of a program's output is when its
// last byte was read, not when the harness was done with it.  Here the
// answer to "ready" stands for a slow emulator.
TEST(Settle, TheOutputEndsWhenItsLastByteIsReadNotOnceTheHarnessHasEmulatedIt) {
  Clock::time_point answered{};
  PtyHarness::Options o;
  o.args = {"-c", "printf ready; exec sleep 10"};
  o.replies = {{"ready", [&](const PtyHarness&) {
                  answered = Clock::now();
                  std::this_thread::sleep_for(50ms);
                  return std::string();
                }}};
  PtyHarness pty("/bin/sh", o);
  const Settled s = settle(
      pty, pty.forked_at(), [&] { return pty.text(1).starts_with("ready"); }, 20ms, 10s, true);
  ASSERT_TRUE(s.ok);
  ASSERT_NE(answered, Clock::time_point{}) << "the query was not answered";
  EXPECT_LE(s.last_byte, answered);
  EXPECT_GT(s.last_byte, pty.forked_at());
}

// ---------------------------------------------------------------- turns

TEST(BalancedTurns, EachProgramComesAfterEveryOtherOnceARound) {
  for (const int n : {2, 3, 4, 5}) {
    SCOPED_TRACE(std::to_string(n) + " programs");
    const std::vector<int> round = balanced_turns(n);
    ASSERT_EQ(round.size(), static_cast<std::size_t>(n * (n - 1)));
    std::map<int, int> turns;
    std::map<std::pair<int, int>, int> after;
    for (std::size_t i = 0; i < round.size(); ++i) {
      ++turns[round[i]];
      ++after[{round[i], round[(i + 1) % round.size()]}];  // round the end, as rounds follow
    }
    for (int a = 0; a < n; ++a) {
      EXPECT_EQ(turns[a], n - 1) << "program " << a;
      for (int b = 0; b < n; ++b) {
        const int times = after[std::pair(a, b)];
        EXPECT_EQ(times, a == b ? 0 : 1) << a << " then " << b;
      }
    }
  }
}

// ---------------------------------------------------------------- spreads

TEST(Spread, MedianAndQuartilesOfOddAndEvenSamples) {
  struct Case {
    std::vector<double> sample;
    double median, p25, p75;
  };
  const Case cases[] = {
      {{5}, 5, 5, 5},
      {{3, 1, 2}, 2, 1, 3},
      {{4, 1, 3, 2}, 2.5, 1, 3},  // even: the mean of the two in the middle
      {{10, 40, 20, 30, 60, 50}, 35, 20, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sample));
    const Spread s = spread(c.sample);
    EXPECT_EQ(s.n, c.sample.size());
    EXPECT_DOUBLE_EQ(s.median, c.median);
    EXPECT_DOUBLE_EQ(s.p25, c.p25);
    EXPECT_DOUBLE_EQ(s.p75, c.p75);
  }
}

// ---------------------------------------------------------------- ratios and verdicts

// Runs as the bench takes them: run i of both programs at one moment, the
// machine's load then (`load`, a factor) on both.
struct Runs {
  std::vector<double> ours, theirs;
};
Runs runs_of(std::size_t n, double ratio, double load_spread, double own_noise, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> load(1.0, 1.0 + load_spread),
      noise(1.0 - own_noise, 1.0 + own_noise);
  Runs r;
  for (std::size_t i = 0; i < n; ++i) {
    const double l = load(rng);
    r.theirs.push_back(2.0 * l * noise(rng));
    r.ours.push_back(2.0 * ratio * l * noise(rng));
  }
  return r;
}

TEST(RatioOfMedians, TheIntervalHoldsTheTrueRatioAndNarrowsWithMoreRuns) {
  const Runs few = runs_of(40, 1.1, 0.5, 0.1, 1), many = runs_of(400, 1.1, 0.5, 0.1, 2);
  const Ratio f = ratio_of_medians(few.ours, few.theirs), m = ratio_of_medians(many.ours, many.theirs);
  for (const Ratio& r : {f, m}) {
    EXPECT_LE(r.low, r.value);
    EXPECT_GE(r.high, r.value);
    EXPECT_LT(r.low, 1.1);
    EXPECT_GT(r.high, 1.1);
  }
  EXPECT_LT(m.high - m.low, 0.6 * (f.high - f.low));
  // The same runs, the same interval.
  const Ratio again = ratio_of_medians(many.ours, many.theirs);
  EXPECT_EQ(again.low, m.low);
  EXPECT_EQ(again.high, m.high);
}

TEST(RatioOfMedians, ResamplesRunsInPairsSoTheMachinesLoadFallsOnBoth) {
  // The load moves each run by up to 3x; each program's own noise is 1 %.
  // Taken apart, the load alone would make the interval wide.
  const Runs r = runs_of(200, 1.05, 2.0, 0.01, 3);
  const Ratio x = ratio_of_medians(r.ours, r.theirs);
  EXPECT_GT(x.low, 1.02);
  EXPECT_LT(x.high, 1.08);
}

TEST(RatioOfMedians, WantsTheSameRunsOfEach) {
  EXPECT_THROW(ratio_of_medians({1, 2, 3}, {1, 2}), std::invalid_argument);
  EXPECT_THROW(ratio_of_medians({}, {}), std::invalid_argument);
}

TEST(Judge, MetMissedOrTooCloseByTheWholeInterval) {
  struct Case {
    Ratio r;
    double limit;
    bool strict;
    Verdict want;
  };
  const Case cases[] = {
      {{0.95, 0.93, 0.97}, 1.0, false, Verdict::met},
      {{1.04, 1.02, 1.06}, 1.0, false, Verdict::missed},
      {{0.99, 0.97, 1.02}, 1.0, false, Verdict::too_close},
      {{1.01, 0.98, 1.03}, 1.0, false, Verdict::too_close},
      {{1.10, 1.05, 1.20}, 1.2, false, Verdict::met},  // at the limit is within "at most"
      {{1.10, 1.05, 1.20}, 1.2, true, Verdict::too_close},
      {{1.25, 1.20, 1.30}, 1.2, true, Verdict::missed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ratio_text(c.r) + " against " + std::to_string(c.limit) + (c.strict ? " strictly" : ""));
    EXPECT_EQ(judge(c.r, c.limit, c.strict), c.want);
  }
  EXPECT_EQ(ratio_text({1.0234, 0.9876, 1.0555}), "1.02 (0.99–1.06)");
}

// ---------------------------------------------------------------- reference encoding

struct Change {
  const char* name;
  std::string base;     // what the screen shows before, as bytes from a fresh terminal
  std::string careful;  // a careful writer's bytes for the change
};

// Each change with a short encoding a careful writer would find; the
// reference must find one no longer.
const std::vector<Change> CHANGES = {
    {"one cell, the cursor far away", "\x1b[2;3H", "\x1b[20;70Hx"},
    {"one cell just ahead on the cursor's row", "\x1b[5;10Hab", "\x1b[Cd"},
    {"a long run of one character (REP)", "\x1b[3;1H", "\x1b[31m=\x1b[59b"},
    {"blanks to the row's end (EL)", "\x1b[4;1H" + std::string(70, '#') + "\x1b[4;11H", "\x1b[K"},
    {"blanks inside a row (ECH), text after them", "\x1b[6;1H" + std::string(60, '#') + "\x1b[6;5H",
     "\x1b[40X\x1b[47Gok"},
    {"the end of one row and the start of the next (the wrap)", "\x1b[7;79H..\x1b[8;1H..\x1b[7;79H", "abcd"},
    {"a box row through the line-drawing set", "\x1b[9;10H", "\x1b(0lqqqqqqqqk"},
    {"text after a box row leaves the set first", "\x1b[9;10H", "\x1b(0lqqqqqqqqk\x1b(B!"},
    {"one blank before lines, the set in use (ECH)", "\x1b[9;10H\x1b(0qqqqq\x1b[9;11H", "\x1b[X\x1b[Clqk"},
    {"a colour change inside a row", "\x1b[11;1H", "ab\x1b[44mcd\x1b[49mef"},
    {"the cursor hidden", "\x1b[12;1H", "\x1b[?25l"},
    {"a blinking cell", "\x1b[13;1H", "\x1b[5mb"},
};

TEST(ReferenceEncoding, ReplaysToTheScreenAndIsNoLongerThanACarefulWriters) {
  for (const Change& c : CHANGES) {
    SCOPED_TRACE(c.name);
    const Picture before = replay(WRITER_PATH, c.base);
    const Picture after = replay(WRITER_PATH, c.base + c.careful);
    ASSERT_FALSE(difference(before, after).empty()) << "the fixture changes nothing";
    const std::string ref = reference_encoding(before, after, state_after(c.base, before.cursor, 80));
    EXPECT_EQ(difference(replay(WRITER_PATH, c.base + ref), after), "");
    EXPECT_TRUE(keeps_line_drawing_rule(ref));
    EXPECT_LE(ref.size(), c.careful.size()) << ::testing::PrintToString(ref);
  }
}

TEST(ReferenceEncoding, KnowsThePenAndSetTheOutputLeft) {
  const std::string out = "\x1b[31;44mA\x1b(0q\x1b[5m\x1b[25;39m";
  const TermState s = state_after(out, {1, 3, true, 1}, 80);
  ASSERT_TRUE(s.pen.has_value());
  EXPECT_EQ(*s.pen, (Pen{0, 44, false, false}));
  EXPECT_EQ(s.line_drawing, true);
  EXPECT_EQ(state_after("\x1b[38;5;3m", {1, 1, true, 1}, 80).pen, std::nullopt)
      << "a colour it cannot follow";
}

TEST(ReferenceEncoding, LineDrawingRule) {
  EXPECT_TRUE(keeps_line_drawing_rule("ab\x1b(0lqk\x1b[2;3Hx\x1b(B 1"));
  EXPECT_FALSE(keeps_line_drawing_rule("\x1b(0lq k\x1b(B"));
  EXPECT_FALSE(keeps_line_drawing_rule("\x1b(0q1\x1b(B"));
  EXPECT_FALSE(keeps_line_drawing_rule("x x", true)) << "the set already in use";
}

// The program's own screens, step by step: the reference replays to each,
// keeps the set's rule, and is no longer than the program's bytes wherever
// those keep the rule too.
TEST(ReferenceEncoding, OnTheProgramsOwnScreens) {
  PtyHarness pty(SUMWISE_PATH, {});
  const auto quiet = [&] {
    settle(
        pty, Clock::now(), [] { return true; }, 200ms, 10s, true);
  };
  quiet();
  const std::vector<std::pair<const char*, std::string>> keys = {
      {"Down", "\x1bOB"},    {"Down", "\x1bOB"},
      {"Up", "\x1bOA"},      {"Enter: the level window", "\r"},
      {"Down", "\x1bOB"},    {"Enter: a drill", "\r"},
      {"a digit", "7"},      {"another", "4"},
      {"Backspace", "\x7f"}, {"Esc: the typing undone", "\x1b"}};
  Picture prev = picture(pty);
  for (const auto& [name, key] : keys) {
    SCOPED_TRACE(name);
    const std::size_t from = pty.output().size();
    pty.send(key);
    quiet();
    const Picture now = picture(pty);
    const std::string prefix = pty.output().substr(0, from);
    const TermState state = state_after(prefix, prev.cursor, 80);
    const bool designated = state.line_drawing.value_or(false);
    const std::string ref = reference_encoding(prev, now, state);
    EXPECT_EQ(difference(replay(WRITER_PATH, prefix + ref), now), "");
    EXPECT_TRUE(keeps_line_drawing_rule(ref, designated));
    const std::string program = pty.output().substr(from);
    if (keeps_line_drawing_rule(program, designated)) {
      EXPECT_LE(ref.size(), program.size()) << "the program did better: " << ::testing::PrintToString(program)
                                            << " against " << ::testing::PrintToString(ref);
    }
    prev = now;
  }
}

}  // namespace
}  // namespace sumwise::bench
