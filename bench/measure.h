// What the benchmarks measure with: screen pictures, waiting for output to
// settle while noting when its last byte came, spreads, and a process's own
// peak memory.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"

namespace sumwise::bench {

using test::PtyHarness;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Every cell of the emulated screen and the cursor, at one moment.
struct Picture {
  int rows = 0, cols = 0;
  std::vector<PtyHarness::Cell> cells;  // row-major
  PtyHarness::Cursor cursor;
  [[nodiscard]] const PtyHarness::Cell& at(int row, int col) const {
    return cells[static_cast<std::size_t>((row - 1) * cols + (col - 1))];
  }
};

Picture picture(const PtyHarness& pty);
// Same characters and colours everywhere (the cursor is not compared).
bool same_cells(const Picture& a, const Picture& b);

struct Settled {
  bool ok = false;
  Clock::time_point last_byte;  // when the last byte before the quiet came
  std::size_t bytes = 0;        // bytes received since the wait began
};

// Takes in output until `ready` holds and nothing more has come for `quiet`,
// blocked in poll() between arrivals.  With `need_output`, at least one byte
// must have come first: a key's own output, not the state before it.  The
// output's end is when its last byte was read, so neither the quiet window
// nor the harness's emulating of the bytes is part of what is measured.
Settled settle(PtyHarness& pty, Clock::time_point since, const std::function<bool()>& ready,
               std::chrono::milliseconds quiet, std::chrono::milliseconds timeout, bool need_output);

// Median and quartiles (nearest rank) of a sample, in its units, and the
// 90th and 99th percentiles for the tails.
struct Spread {
  double median = 0, p25 = 0, p75 = 0, p90 = 0, p99 = 0;
  std::size_t n = 0;
};
Spread spread(std::vector<double> sample);

// The ratio of two medians, ours over theirs, and how far it may be from
// the truth: the middle 95 % of the same ratio over resamplings of the
// runs.  The samples are taken in turns, so run i of each is from the same
// moment, and a run is resampled as a pair: what the machine did then falls
// on both sides.  The resampling is seeded, so one set of runs always gives
// the same interval.
struct Ratio {
  double value = 0, low = 0, high = 0;
};
Ratio ratio_of_medians(const std::vector<double>& ours, const std::vector<double>& theirs);

// A goal of "ratio at most `limit`" (or below it, `strict`) against a
// measured ratio: met where all of its interval is within the goal, missed
// where none of it is, and otherwise too close to tell from this run.
enum class Verdict { met, missed, too_close };
Verdict judge(const Ratio& r, double limit, bool strict = false);
// "yes", "**no**", "too close to tell".
std::string verdict_text(Verdict v);
// For figures without noise (bytes, memory, counts): "yes" or "**no**".
std::string verdict_text(bool met);
// "1.02 (0.99–1.05)".
std::string ratio_text(const Ratio& r);
// ours / theirs to two places, for figures given without a range; "—"
// where theirs is not above zero.
std::string ratio_or_dash(double ours, double theirs);

// v rounded to `places` decimals: "1.23".
std::string fixed(double v, int places);
// "1.23 ms (1.10–1.40)": the median and its p25–p75 spread, each divided
// by `scale`.
std::string with_spread(const Spread& s, int places, const std::string& unit, double scale = 1);
// What a table says of its ratios and verdicts.
inline constexpr const char* RATIO_NOTE =
    "A ratio of times is given with the middle 95 % of the same ratio over resampled runs: a goal is met "
    "where all of that range is within it, missed where none of it is, and too close to tell otherwise.";

// One round of turns for `programs` programs in which each comes after
// every other equally often.  In one fixed order a program always follows
// the same one, and whatever that one leaves behind (cold caches after a
// large program) falls on it alone.  For n programs a round is n(n-1)
// turns, n-1 for each; read as a ring, as rounds follow each other, it
// holds each ordered pair of two programs once.
std::vector<int> balanced_turns(int programs);

// Ends a child of ours with `sig` and reads its own peak resident memory
// (VmHWM, KiB) as it exits: the child is held with ptrace at its exit, while
// its memory is still its own, then let go; the caller reaps it.  Unlike
// wait4's ru_maxrss this never counts the memory of the parent it was
// forked from.  -1 if the child ended some other way.
long peak_memory_at_exit(pid_t pid, int sig, std::chrono::milliseconds timeout = 5s);

// The system calls a child makes from its exec until its first write (to
// any descriptor), which is let go on; -1 if it ended first.  The child must
// be stopped at its exec, traced by us: bench/traceme.cpp starts a program so.
long syscalls_before_first_write(pid_t pid);

// Prints the results table, and keeps it in the file when one is named.
void publish(const std::string& table, const std::string& path);

}  // namespace sumwise::bench
