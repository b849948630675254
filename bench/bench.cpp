// sumwise_bench: measures the real program in a pseudo-terminal beside peer
// programs run the same way in the same run, and prints one table of ratios.
// The machines this runs on are shared and noisy, so no figure stands alone:
// each is set against its peer, measured in interleaved turns.
//
//   sumwise_bench [SUMWISE] [RESULTS.md]
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/measure.h"

namespace sumwise::bench {
namespace {

const char* const DIALOG = "/usr/bin/dialog";
const char* const ARITHMETIC = "/usr/games/arithmetic";

// What an xterm sends for the arrows once the program has asked for
// keypad-transmit mode, as both sumwise and dialog do.
const std::string DOWN = "\x1bOB", UP = "\x1bOA", BACKSPACE = "\x7f";

// Output for one key is taken as complete once the expected screen is there
// and nothing more has come for this long.
constexpr auto KEY_QUIET = 10ms;
constexpr int KEYS = 1000;      // per latency series
constexpr int TURN = 100;       // keys per series before the next series' turn
constexpr int STARTS = 30;      // start-ups per program
constexpr int PROBLEMS = 20;    // in the CPU session

[[noreturn]] void fail(const std::string& what, const PtyHarness* pty = nullptr) {
  std::string msg = "sumwise_bench: " + what;
  if (pty != nullptr) msg += "\n" + pty->dump();
  throw std::runtime_error(msg);
}

std::unique_ptr<PtyHarness> spawn(const std::string& program, std::vector<std::string> args = {}) {
  PtyHarness::Options o;
  o.args = std::move(args);
  return std::make_unique<PtyHarness>(program, o);
}

Settled settle_any(PtyHarness& pty, std::chrono::milliseconds quiet = 200ms) {
  return settle(pty, Clock::now(), [] { return true; }, quiet, 10s, false);
}

// Ends a program and returns its resource usage.
rusage finish(PtyHarness& pty) {
  if (pty.running()) pty.signal(SIGTERM);
  if (!pty.wait_exit(3s)) {
    pty.signal(SIGKILL);
    if (!pty.wait_exit(3s)) fail("a program would not end");
  }
  return *pty.usage();
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// ---------------------------------------------------------------- sumwise's screens

std::string title_row() {
  std::string s;
  for (int i = 0; i < 11; ++i) s += "+-x/<=>";
  return s + "+-x";
}

bool title_shown(const PtyHarness& pty) {
  return pty.text(1) == title_row() && pty.text(25) == title_row() && pty.attr(11, 34) == 0x5E;
}

// The big-digit font, rows 10 to 12, code page 437: blank, then 0 to 9.
constexpr std::array<std::array<const char*, 3>, 11> FONT = {{
    {"\x20\x20\x20", "\x20\x20\x20", "\x20\x20\x20"},
    {"\xDA\xC4\xBF", "\xB3\x20\xB3", "\xC0\xC4\xD9"},
    {"\x20\xBF\x20", "\x20\xB3\x20", "\x20\xC1\x20"},
    {"\xDA\xC4\xBF", "\xDA\xC4\xD9", "\xC0\xC4\xD9"},
    {"\xDA\xC4\xBF", "\x20\xC4\xB4", "\xC0\xC4\xD9"},
    {"\xBF\x20\xDA", "\xC0\xC4\xC5", "\x20\x20\xC1"},
    {"\xDA\xC4\x20", "\xC0\xC4\xBF", "\xC0\xC4\xD9"},
    {"\xDA\xC4\xBF", "\xC3\xC4\xBF", "\xC0\xC4\xD9"},
    {"\xDA\xC4\xBF", "\x20\xDA\xD9", "\x20\xC1\x20"},
    {"\xDA\xC4\xBF", "\xC3\xC4\xB4", "\xC0\xC4\xD9"},
    {"\xDA\xC4\xBF", "\xC0\xC4\xB4", "\x20\x20\xC1"},
}};

// A two-digit big number at `col`; -1 when blank or unreadable.
int big_number(const PtyHarness& pty, int col) {
  int value = 0;
  bool any = false;
  for (int i = 0; i < 2; ++i) {
    int found = -2;
    for (int d = 0; d < 11 && found == -2; ++d) {
      bool match = true;
      for (int r = 0; r < 3 && match; ++r) match = pty.text(10 + r, col + 3 * i, col + 3 * i + 2) == FONT[static_cast<std::size_t>(d)][static_cast<std::size_t>(r)];
      if (match) found = d - 1;
    }
    if (found == -2 || (found == -1 && any)) return -1;
    if (found >= 0) value = value * 10 + found, any = true;
  }
  return any ? value : -1;
}

constexpr int COL_A = 23, COL_B = 38, COL_C = 52;

bool message_blank(const PtyHarness& pty) { return pty.text(18, 25, 54) == std::string(30, ' '); }

// Title screen, Enter (addition), Enter (level 1): a problem waiting for C.
std::unique_ptr<PtyHarness> start_drill(const std::string& sumwise) {
  auto pty = spawn(sumwise);
  if (!pty->wait_until([&] { return title_shown(*pty); })) fail("no title screen", pty.get());
  pty->send("\r");
  if (!pty->wait_until([&] { return pty->attr(24, 26) == 0x08; })) fail("no level window", pty.get());
  pty->send("\r");
  if (!pty->wait_until([&] { return big_number(*pty, COL_A) >= 0 && big_number(*pty, COL_B) >= 0; }))
    fail("no problem posed", pty.get());
  settle_any(*pty, 100ms);
  return pty;
}

// ---------------------------------------------------------------- key latency

// One program being fed a cycle of keys, each of which must change the
// screen; the screen after each key is learnt once, unhurried, and then
// awaited exactly.
struct KeySeries {
  std::string name;
  std::unique_ptr<PtyHarness> pty;
  std::vector<std::string> cycle;
  std::vector<Picture> expect;
  std::vector<std::size_t> bound;  // per key of the cycle
  std::size_t next = 0;
  std::vector<double> latency_ms;
  std::size_t bytes = 0, bound_total = 0;

  void learn() {
    Picture prev = picture(*pty);
    for (const auto& key : cycle) {
      pty->send(key);
      if (!settle(*pty, Clock::now(), [] { return true; }, 150ms, 5s, true).ok) fail(name + ": no output for a key", pty.get());
      Picture now = picture(*pty);
      if (same_cells(prev, now)) fail(name + ": a key of the cycle left the screen as it was", pty.get());
      bound.push_back(lower_bound_bytes(prev, now));
      expect.push_back(now);
      prev = std::move(now);
    }
  }

  void run(int keys) {
    for (int k = 0; k < keys; ++k) {
      const std::size_t i = next;
      next = (next + 1) % cycle.size();
      const auto t0 = Clock::now();
      pty->send(cycle[i]);
      const Settled s = settle(*pty, t0, [&] { return same_cells(picture(*pty), expect[i]); }, KEY_QUIET, 5s, true,
                                 Waiting::spin);
      if (!s.ok) fail(name + ": the screen after a key was not the learnt one", pty.get());
      latency_ms.push_back(std::chrono::duration<double, std::milli>(s.last_byte - t0).count());
      bytes += s.bytes;
      bound_total += bound[i];
    }
  }
};

// ---------------------------------------------------------------- the table

struct Row {
  std::string figure, ours, peer, ratio, goal, met;
};

std::string fixed(double v, int places) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  return buf;
}

std::string verdict(bool ok) { return ok ? "yes" : "**no**"; }

std::string table(const std::vector<Row>& rows) {
  std::ostringstream o;
  o << "| Figure | sumwise | peer | ratio | goal | met? |\n|---|---|---|---|---|---|\n";
  for (const auto& r : rows)
    o << "| " << r.figure << " | " << r.ours << " | " << r.peer << " | " << r.ratio << " | " << r.goal << " | " << r.met << " |\n";
  return o.str();
}

std::uintmax_t stripped_size(const std::string& binary) {
  char dir[] = "/tmp/sumwise-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) fail("cannot make a temporary directory");
  const std::string copy = std::string(dir) + "/stripped";
  const std::string cmd = "strip -o '" + copy + "' '" + binary + "'";
  std::uintmax_t size = 0;
  if (std::system(cmd.c_str()) == 0) size = std::filesystem::file_size(copy);
  std::filesystem::remove_all(dir);
  if (size == 0) fail("cannot strip a copy of " + binary);
  return size;
}

int run(const std::string& sumwise, const std::string& results) {
  for (const char* p : {DIALOG, ARITHMETIC})
    if (access(p, X_OK) != 0) fail(std::string(p) + " is missing: `make bench-deps` installs it");
  std::vector<Row> rows;
  std::vector<std::string> notes;
  std::string load = "unknown";
  if (std::ifstream f("/proc/loadavg"); f) f >> load;
  const auto t_begin = Clock::now();

  // -------- key latency and bytes per key, in interleaved turns
  std::cerr << "key latency: " << KEYS << " keys each, sumwise menu, sumwise drill, dialog menu\n";
  KeySeries menu{"sumwise title menu", spawn(sumwise), {DOWN, DOWN, DOWN, UP, UP, UP}};
  if (!menu.pty->wait_until([&] { return title_shown(*menu.pty); })) fail("no title screen", menu.pty.get());
  settle_any(*menu.pty);
  KeySeries drill{"sumwise drill entry", start_drill(sumwise), {}};
  for (char d = '1'; d <= '9'; ++d) drill.cycle.insert(drill.cycle.end(), {std::string(1, d), BACKSPACE});
  KeySeries peer{"dialog menu",
                 spawn(DIALOG, {"--menu", "Choose an operation", "15", "40", "4", "A", "Add", "S", "Subtract", "M",
                                "Multiply", "D", "Divide"}),
                 {DOWN, DOWN, DOWN, UP, UP, UP}};
  settle_any(*peer.pty, 300ms);
  for (KeySeries* s : {&menu, &drill, &peer}) s->learn();
  for (int done = 0; done < KEYS; done += TURN)
    for (KeySeries* s : {&menu, &drill, &peer}) s->run(TURN);
  const Spread m = spread(menu.latency_ms), d = spread(drill.latency_ms), p = spread(peer.latency_ms);
  const auto ms = [](double v) { return fixed(v, 3) + " ms"; };
  // Medians and p90s decide; p99s, which a shared machine's load moves most,
  // are reported beside the load at the time.
  const auto latency_rows = [&](const std::string& what, const Spread& ours) {
    rows.push_back({"Key to screen, " + what + ", median", ms(ours.median), ms(p.median) + " (dialog menu)",
                    fixed(ours.median / p.median, 2), "≤ dialog", verdict(ours.median <= p.median)});
    rows.push_back({"Key to screen, " + what + ", p90", ms(ours.p90), ms(p.p90) + " (dialog menu)",
                    fixed(ours.p90 / p.p90, 2), "≤ dialog", verdict(ours.p90 <= p.p90)});
  };
  latency_rows("title menu Down/Up", m);
  latency_rows("drill digits/Backspace", d);
  {
    std::string load_now = "unknown";
    if (std::ifstream f("/proc/loadavg"); f) f >> load_now;
    notes.push_back("p99 key to screen (load average " + load_now + " just after): title menu " + ms(m.p99) +
                    ", drill " + ms(d.p99) + ", dialog menu " + ms(p.p99) + ".");
  }
  const auto per_key = [&](const KeySeries& s, const std::string& figure) {
    const double n = static_cast<double>(s.latency_ms.size());
    const double b = static_cast<double>(s.bytes) / n, lb = static_cast<double>(s.bound_total) / n;
    rows.push_back({figure, fixed(b, 1) + " B", fixed(lb, 1) + " B (floor)", fixed(b / lb, 2), "≤ 1.2 × floor",
                    verdict(b <= 1.2 * lb)});
  };
  per_key(menu, "Bytes per key, title menu Down/Up");
  per_key(drill, "Bytes per key, drill digits/Backspace");
  {
    const double n = static_cast<double>(peer.latency_ms.size());
    notes.push_back("dialog's own menu moves: " + fixed(static_cast<double>(peer.bytes) / n, 1) + " B per key against a floor of " +
                    fixed(static_cast<double>(peer.bound_total) / n, 1) + " B.");
  }
  for (const KeySeries* s : {&menu, &drill, &peer}) {
    std::vector<double> sorted = s->latency_ms;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) { return fixed(sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))], 3); };
    notes.push_back(s->name + ", key to screen in ms: p10 " + at(0.10) + ", p50 " + at(0.50) + ", p90 " + at(0.90) +
                    ", p95 " + at(0.95) + ", p98 " + at(0.98) + ", p99 " + at(0.99) + ", max " + at(1.0) + ".");
  }
  for (KeySeries* s : {&menu, &drill, &peer}) finish(*s->pty);

  // -------- start-up and peak RSS, programs taking turns
  std::cerr << "start-up: " << STARTS << " runs each of sumwise, dialog, arithmetic\n";
  const std::vector<std::string> dialog_args = {"--menu", "Choose an operation", "15", "40", "4", "A", "Add", "S",
                                                "Subtract", "M", "Multiply", "D", "Divide"};
  Picture dialog_first;
  {
    auto pty = spawn(DIALOG, dialog_args);
    settle_any(*pty, 300ms);
    dialog_first = picture(*pty);
    finish(*pty);
  }
  struct Starts {
    std::vector<double> ms, rss_kib;
  } s_ours, s_dialog, s_arith;
  for (int i = 0; i < STARTS; ++i) {
    const auto once = [](Starts& into, const std::string& program, const std::vector<std::string>& args,
                         const std::function<bool(const PtyHarness&)>& first_screen) {
      auto pty = spawn(program, args);
      // From the fork: the harness's own set-up is done before it.
      const auto t0 = pty->forked_at();
      const Settled s = settle(*pty, t0, [&] { return first_screen(*pty); }, 20ms, 10s, true, Waiting::spin);
      if (!s.ok) fail(program + ": no first screen", pty.get());
      into.ms.push_back(std::chrono::duration<double, std::milli>(s.last_byte - t0).count());
      // The program's own peak, not wait4's, which counts the forked harness.
      into.rss_kib.push_back(static_cast<double>(pty->peak_memory_kib()));
      finish(*pty);
    };
    once(s_ours, sumwise, {}, title_shown);
    once(s_dialog, DIALOG, dialog_args, [&](const PtyHarness& pty) { return same_cells(picture(pty), dialog_first); });
    once(s_arith, ARITHMETIC, {}, [](const PtyHarness& pty) {
      for (int r = 1; r <= pty.rows(); ++r) {
        const std::string t = pty.text(r);
        if (const auto eq = t.find(" = "); eq != std::string::npos && t.find_first_of("0123456789") < eq) return true;
      }
      return false;
    });
  }
  const double su = spread(s_ours.ms).median, sd = spread(s_dialog.ms).median, sa = spread(s_arith.ms).median;
  const double ru = spread(s_ours.rss_kib).median, rd = spread(s_dialog.rss_kib).median, ra = spread(s_arith.rss_kib).median;
  rows.push_back({"Start-up to first full screen, median of " + std::to_string(STARTS), ms(su), ms(sd) + " (dialog)",
                  fixed(su / sd, 2), "< dialog", verdict(su < sd)});
  rows.push_back({"Start-up to first full screen, median of " + std::to_string(STARTS), ms(su), ms(sa) + " (arithmetic)",
                  fixed(su / sa, 2), "≤ 2 × arithmetic", verdict(su <= 2 * sa)});
  const auto kib = [](double v) { return fixed(v / 1024.0, 2) + " MiB"; };
  rows.push_back({"Peak memory (VmHWM) at the first screen, median", kib(ru), kib(rd) + " (dialog)", fixed(ru / rd, 2),
                  "≤ 2 MiB", verdict(ru <= 2048)});
  rows.push_back({"Peak memory (VmHWM) at the first screen, median", kib(ru), kib(ra) + " (arithmetic)",
                  fixed(ru / ra, 2), "(for comparison)", "—"});

  // -------- binary size
  const auto size_ours = static_cast<double>(stripped_size(sumwise));
  const auto size_dialog = static_cast<double>(stripped_size(DIALOG));
  const auto size_arith = static_cast<double>(stripped_size(ARITHMETIC));
  const auto kb = [](double v) { return fixed(v / 1024.0, 1) + " KiB"; };
  rows.push_back({"Binary, stripped", kb(size_ours), kb(size_dialog) + " (dialog)", fixed(size_ours / size_dialog, 2),
                  "(for comparison)", "—"});
  rows.push_back({"Binary, stripped", kb(size_ours), kb(size_arith) + " (arithmetic)", fixed(size_ours / size_arith, 2),
                  "(for comparison)", "—"});

  // -------- a session of problems answered right: CPU, and bytes per new problem
  std::cerr << "CPU: a session of " << PROBLEMS << " problems answered right (about "
            << PROBLEMS * 3 / 2 + 4 << " s)\n";
  const auto t_session = Clock::now();
  auto pty = start_drill(sumwise);
  std::size_t problem_bytes = 0, problem_bound = 0;
  for (int i = 1; i <= PROBLEMS; ++i) {
    const int a = big_number(*pty, COL_A), b = big_number(*pty, COL_B);
    if (a < 0 || b < 0) fail("cannot read the problem", pty.get());
    pty->send(std::to_string(a + b));
    if (!settle(*pty, Clock::now(), [&] { return big_number(*pty, COL_C) == a + b; }, 20ms, 5s, true).ok)
      fail("the answer typed did not show", pty.get());
    // From Enter to the next problem: the praise, then (after the pause)
    // the score and the new numbers.  The bound is taken burst by burst.
    const Picture typed = picture(*pty);
    const auto t0 = Clock::now();
    pty->send("\r");
    const Settled praise = settle(*pty, t0, [&] { return pty->text(18, 25, 54).find("YES!") != std::string::npos; }, 20ms, 5s, true);
    if (!praise.ok) fail("no praise for a right answer", pty.get());
    const Picture praised = picture(*pty);
    const Settled next = settle(*pty, Clock::now(), [&] {
      return message_blank(*pty) && big_number(*pty, COL_A) >= 0 && big_number(*pty, COL_B) >= 0 && big_number(*pty, COL_C) < 0;
    }, 20ms, 5s, true);
    if (!next.ok) fail("no next problem", pty.get());
    const Picture posed = picture(*pty);
    problem_bytes += praise.bytes + next.bytes;
    problem_bound += lower_bound_bytes(typed, praised) + lower_bound_bytes(praised, posed);
  }
  // Esc leaves the drill (final score, 2.5 s), then the level window, then the program.
  pty->send("\x1b");
  if (!pty->wait_until([&] { return pty->text(18, 25, 54).find("final score") != std::string::npos; }))
    fail("no final score", pty.get());
  if (!pty->wait_until([&] { return pty->attr(24, 26) == 0x08; }, 10s)) fail("no level window after the drill", pty.get());
  settle_any(*pty, 100ms);
  pty->send("\x1b");
  if (!pty->wait_until([&] { return title_shown(*pty) && pty->attr(24, 26) != 0x08; })) fail("no title screen after the level window", pty.get());
  settle_any(*pty, 100ms);
  pty->send("\x1b");
  if (!pty->wait_exit(5s)) fail("sumwise did not end on Esc", pty.get());
  const double wall = std::chrono::duration<double>(Clock::now() - t_session).count();
  const rusage ru_session = *pty->usage();
  const double cpu = seconds(ru_session.ru_utime) + seconds(ru_session.ru_stime);
  {
    const double b = static_cast<double>(problem_bytes) / PROBLEMS, lb = static_cast<double>(problem_bound) / PROBLEMS;
    rows.push_back({"Bytes per new problem (praise, score, new numbers)", fixed(b, 1) + " B", fixed(lb, 1) + " B (floor)",
                    fixed(b / lb, 2), "≤ 1.2 × floor", verdict(b <= 1.2 * lb)});
  }
  rows.push_back({"CPU (user+sys) over " + std::to_string(PROBLEMS) + " problems answered right",
                  fixed(cpu * 1000, 1) + " ms", fixed(wall, 1) + " s (wall time)", fixed(100 * cpu / wall, 3) + " %",
                  "< 1 % of wall", verdict(cpu < 0.01 * wall)});

  // -------- report
  const std::time_t now = std::time(nullptr);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
  std::ostringstream out;
  out << "Benchmarks of " << date << " (" << fixed(std::chrono::duration<double>(Clock::now() - t_begin).count(), 0)
      << " s), in an 80 x 25 pseudo-terminal read by libvterm, TERM=xterm-256color, UTF-8; load average "
      << load << " before it began.\n\n"
      << table(rows) << "\n";
  notes.insert(notes.begin(), {
      "Key to screen: from writing the key to the pty until the last byte of the program's answer, once the "
      "screen is the one that key leads to and " + std::to_string(KEY_QUIET.count()) + " ms have passed without output; " +
          std::to_string(KEYS) + " keys per series, the series taking turns of " + std::to_string(TURN) + " keys. "
          "The peer is `dialog --menu` with four items, moved through with the same Down/Up keys.",
      "Floor: fewer bytes than any writer could use for the cells that changed (character or colours), written "
      "row by row: each changed cell's UTF-8 bytes, or one byte for a character the line-drawing set has (the "
      "switches not counted); a run of like cells as the least of writing it, one cell and REP, or ECH/EL for "
      "blanks; the shortest cursor move to reach a cell (CUP, CR, backspaces, CHA, CUF/CUB, VPA, line feeds, "
      "CUU/CUD), or rewriting the unchanged cells in between when shorter; one SGR holding only the colour "
      "parameters that change, per change (the first cell finds the pen as it needs it); a move for a visible "
      "cursor that ends elsewhere, and CSI ?25h/l when it changes visibility; no closing attribute reset. Bytes per "
      "new problem are counted from the Enter of a right answer to the next problem, and floored burst by burst "
      "(the praise, then the new problem).",
      "Start-up: from the fork (the harness's emulator and pseudo-terminal made before it) until the last byte "
      "of the first complete screen (sumwise's title screen, dialog's menu, arithmetic's first question); peak "
      "memory is the program's own VmHWM from /proc at that moment; the programs take turns.",
      "CPU: ru_utime + ru_stime from wait4 over the whole run (start, " + std::to_string(PROBLEMS) +
          " problems read off the screen and answered, the final score, Esc out) against its wall time.",
  });
  for (const auto& n : notes) out << "- " << n << "\n";
  publish(out.str(), results);
  return 0;
}

}  // namespace
}  // namespace sumwise::bench

int main(int argc, char** argv) {
  const std::string sumwise = argc > 1 ? argv[1] : SUMWISE_PATH;
  const std::string results = argc > 2 ? argv[2] : "";
  try {
    return sumwise::bench::run(std::filesystem::absolute(sumwise).string(), results);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
