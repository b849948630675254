/*
 * Gathers raw figures from terminal programs and turns them into printed results. On the screen
 * side, settle pumps a pty until its output stops, picture copies the screen and same_cells
 * compares two copies. Samples go through spread, or through ratio_of_medians, whose interval
 * judge turns into a Verdict; the text helpers format these for the table that publish prints. Two
 * ptrace loops drive a child process instead, one to its exit and one to its first write. No state
 * is kept here between calls, so the order of runs is up to the caller.
 */
#include "bench/measure.h"

#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <stdexcept>

namespace sumwise::bench {

Picture picture(const PtyHarness& pty) {
  Picture p;
  p.rows = pty.rows();
  p.cols = pty.cols();
  // Rows and columns count from 1, and cells are pushed row by row, the order in which Picture::at
  // computes its index.
  p.cells.reserve(static_cast<std::size_t>(p.rows * p.cols));
  for (int r = 1; r <= p.rows; ++r)
    for (int c = 1; c <= p.cols; ++c) p.cells.push_back(pty.cell(r, c));
  p.cursor = pty.cursor();
  return p;
}

namespace {

bool same_cell(const PtyHarness::Cell& a, const PtyHarness::Cell& b) {
  // A cell holding 0 counts as a space, so a cell never written equals one blanked with the same
  // attribute.
  const auto ch = [](std::uint32_t u) { return u == 0 ? std::uint32_t{' '} : u; };
  return ch(a.unicode) == ch(b.unicode) && a.attr == b.attr;
}

}  // namespace

bool same_cells(const Picture& a, const Picture& b) {
  if (a.rows != b.rows || a.cols != b.cols) return false;
  for (std::size_t i = 0; i < a.cells.size(); ++i)
    if (!same_cell(a.cells[i], b.cells[i])) return false;
  return true;
}

Settled settle(PtyHarness& pty, Clock::time_point since, const std::function<bool()>& ready,
               std::chrono::milliseconds quiet, std::chrono::milliseconds timeout, bool need_output) {
  const std::size_t start = pty.bytes_received();
  std::size_t seen = start;
  Settled s;
  // Until a byte arrives the quiet window is counted from `since`, which matters when no output is
  // needed.
  s.last_byte = since;
  const auto deadline = since + timeout;
  bool quiet_enough = false;
  for (;;) {
    // Blocked until output comes, the quiet window ends or the time is up.
    const bool have = !need_output || seen != start;
    auto until = deadline;
    // Once the window has passed and `ready` still says no, only new output or the deadline can
    // matter. Keeping the expired window here would make every wait zero and spin.
    if (have && !quiet_enough) until = std::min(until, s.last_byte + quiet);
    // Rounded up: 0.4 ms left becomes 1 ms, where truncation would give 0 and poll in a busy loop
    // until the time came.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    pty.pump(std::max(wait, 0ms));
    const auto now = Clock::now();
    if (pty.bytes_received() != seen) {
      seen = pty.bytes_received();
      s.last_byte = pty.last_output_at();
      // New bytes open a new quiet window, so `ready` is asked again only after that one has
      // passed.
      quiet_enough = false;
      continue;
    }
    quiet_enough = have && now - s.last_byte >= quiet;
    if (quiet_enough && ready()) {
      s.ok = true;
      break;
    }
    if (now >= deadline) break;
  }
  s.bytes = seen - start;
  return s;
}

namespace {

// The middle value, or the mean of the two in the middle; reorders `v`.
double median_of(std::vector<double>& v) {
  const std::size_t n = v.size(), mid = n / 2;
  // Puts the middle element in place with nothing larger before it, so for an even count the lower
  // middle is the largest of the front half. For 4 1 3 2, upper is 3, the front half holds 1 and
  // 2, and the result is 2.5.
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
  const double upper = v[mid];
  if (n % 2 == 1) return upper;
  return (*std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid)) + upper) / 2;
}

}  // namespace

Spread spread(std::vector<double> sample) {
  Spread s;
  s.n = sample.size();
  if (sample.empty()) return s;
  s.median = median_of(sample);
  std::sort(sample.begin(), sample.end());
  const std::size_t n = sample.size();
  const auto at = [&](double q) {
    // Nearest rank, counted from 1: with n = 10, q = 0.25 gives ceil(2.5) = 3, the third smallest
    // value, at index 2.
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(n)));
    return sample[std::max<std::size_t>(rank, 1) - 1];
  };
  s.p25 = at(0.25);
  s.p75 = at(0.75);
  s.p90 = at(0.90);
  s.p99 = at(0.99);
  return s;
}

Ratio ratio_of_medians(const std::vector<double>& ours, const std::vector<double>& theirs) {
  if (ours.empty() || ours.size() != theirs.size())
    throw std::invalid_argument("ratio_of_medians: two samples of the same runs are needed");
  std::vector<double> a = ours, b = theirs, ratios;
  Ratio r;
  // median_of reorders the copies and so breaks their pairing; the loop below therefore draws from
  // `ours` and `theirs`, and overwrites both copies in full each time.
  r.value = median_of(a) / median_of(b);  // of the medians the tables show
  constexpr int RESAMPLINGS = 2000;
  const std::size_t n = ours.size();
  std::mt19937 pick(20261221);
  // Both bounds are included, hence n - 1; the check for empty samples keeps that from wrapping
  // round.
  std::uniform_int_distribution<std::size_t> run(0, n - 1);
  ratios.reserve(RESAMPLINGS);
  for (int k = 0; k < RESAMPLINGS; ++k) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = run(pick);
      a[i] = ours[j];
      b[i] = theirs[j];
    }
    ratios.push_back(median_of(a) / median_of(b));
  }
  std::sort(ratios.begin(), ratios.end());
  // 2000 / 40 is 50, so 50 ratios (2.5 %) are left out at each end: the bounds are at indices 50
  // and 1949.
  r.low = ratios[RESAMPLINGS / 40];
  r.high = ratios[RESAMPLINGS - 1 - RESAMPLINGS / 40];
  return r;
}

Verdict judge(const Ratio& r, double limit, bool strict) {
  const auto within = [&](double x) { return strict ? x < limit : x <= limit; };
  if (within(r.high)) return Verdict::met;
  // As low is not above high, a low end outside the goal puts the whole interval outside. With
  // limit 1, 0.95–1.00 is met, but under `strict` it is too close to tell.
  if (!within(r.low)) return Verdict::missed;
  return Verdict::too_close;
}

std::string verdict_text(Verdict v) {
  switch (v) {
    case Verdict::met: return "yes";
    case Verdict::missed: return "**no**";
    case Verdict::too_close: return "too close to tell";
  }
  return "";
}

std::string verdict_text(bool met) { return verdict_text(met ? Verdict::met : Verdict::missed); }

std::string fixed(double v, int places) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  return buf;
}

std::string ratio_or_dash(double ours, double theirs) { return theirs > 0 ? fixed(ours / theirs, 2) : "—"; }

std::string ratio_text(const Ratio& r) {
  return fixed(r.value, 2) + " (" + fixed(r.low, 2) + "–" + fixed(r.high, 2) + ")";
}

std::string with_spread(const Spread& s, int places, const std::string& unit, double scale) {
  return fixed(s.median / scale, places) + unit + " (" + fixed(s.p25 / scale, places) + "–" +
         fixed(s.p75 / scale, places) + ")";
}

// For three programs this gives 0 1 0 2 1 2; read as a ring its neighbours are 01, 10, 02, 21, 12
// and 20. Fewer than two programs give no turns.
std::vector<int> balanced_turns(int programs) {
  // 0 1 0 2 ... 0 z, then 1 2 1 3 ... 1 z, and so on: each program before
  // each later one and after it again; z, which ends every run of pairs,
  // before the next run's first and, round the end, before 0.
  std::vector<int> turns;
  for (int a = 0; a < programs; ++a) {
    for (int b = a + 1; b < programs; ++b) {
      turns.push_back(a);
      turns.push_back(b);
    }
  }
  return turns;
}

long peak_memory_at_exit(pid_t pid, int sig, std::chrono::milliseconds timeout) {
  // Seizing does not stop the child. It has to come before the signal, or the child could be gone
  // before its exit is traced.
  if (ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT)) != 0) return -1;
  if (sig != 0) kill(pid, sig);
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int st = 0;
    // Does not block, so that the deadline below can be checked between looks.
    const pid_t r = waitpid(pid, &st, WNOHANG | __WALL);
    if (r == pid && WIFSTOPPED(st)) {
      // An event stop carries the event number above the SIGTRAP in the status, which tells the
      // exit stop from a plain signal.
      if (st >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        long kib = -1;
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(in, line);)
          if (line.starts_with("VmHWM:")) kib = std::strtol(line.c_str() + 6, nullptr, 10);
        ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        return kib;
      }
      // A signal on its way (SIGTERM itself): delivered as it would have been.
      const int deliver = (st >> 16) == 0 ? WSTOPSIG(st) : 0;
      // Event stops resume with 0, as they hold no signal meant for the child.
      ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
      continue;
    }
    if (r == pid) return -1;  // it ended without stopping at its exit
    if (r < 0 || Clock::now() >= deadline) {
      ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
      return -1;
    }
    // Not a timed figure: a short sleep between looks is enough.
    poll(nullptr, 0, 1);
  }
}

long syscalls_before_first_write(pid_t pid) {
  int st = 0;
  if (waitpid(pid, &st, __WALL) != pid || !WIFSTOPPED(st)) return -1;  // at its exec
  // Marks system call stops with bit 0x80, so that they differ from a real SIGTRAP.
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD));
  long count = 0;
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver))) != 0)
      return -1;
    // Cleared after use, so a signal is passed on once.
    deliver = 0;
    if (waitpid(pid, &st, __WALL) != pid || !WIFSTOPPED(st)) return -1;
    if (WSTOPSIG(st) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(st);  // a signal on its way: delivered as it would have been
      continue;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0) return -1;
    // A call stops the child on entry and again on return; counting entries alone counts it once.
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
    const auto nr = static_cast<long>(info.entry.nr);
    if (nr == SYS_write || nr == SYS_writev || nr == SYS_pwrite64 || nr == SYS_pwritev) {
      ptrace(PTRACE_DETACH, pid, nullptr, nullptr);  // the write goes ahead
      // The write itself is not in the count.
      return count;
    }
    ++count;
  }
}

void publish(const std::string& table, const std::string& path) {
  std::cout << table << std::flush;
  if (path.empty()) return;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << table;
  // Sent to stderr, so stdout carries the table alone.
  std::cerr << "written to " << path << "\n";
}

}  // namespace sumwise::bench
