// sumwise_bench: measures the real program in a pseudo-terminal beside peer
// programs run the same way in the same run, and prints one table of ratios.
// The machines this runs on are shared and noisy, so no figure stands alone:
// each is set against its peer, measured in interleaved turns.
//
//   sumwise_bench SUMWISE FRAME_WRITER [RESULTS.md]
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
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
#include "bench/reference.h"
#include "drills/digit_font.h"

namespace sumwise::bench {
namespace {

// The absolute path serves both as the program to spawn and as the argument of the access() check
// at the top of run(), which does not search PATH.
const char* const DIALOG = "/usr/bin/dialog";
const char* const ARITHMETIC = "/usr/games/arithmetic";

// What an xterm sends for the arrows once the program has asked for
// keypad-transmit mode, as both sumwise and dialog do.
const std::string DOWN = "\x1bOB", UP = "\x1bOA", BACKSPACE = "\x7f";

// Output for one key is taken as complete once the expected screen is there
// and nothing more has come for this long.
constexpr auto KEY_QUIET = 10ms;
// Should be a multiple of TURN: the key loop runs whole turns, here 1000 / 100 = 10 of them, so
// 1050 would time 1100 keys per series while the table still printed 1050.
constexpr int KEYS = 1000;    // per latency series
// Need not be a multiple of a cycle's length, since each series remembers its place between turns.
constexpr int TURN = 100;     // keys per series before the next series' turn
constexpr int STARTS = 300;   // start-ups per program at least: a ratio then known to about ±2.5 %
constexpr int PROBLEMS = 20;  // in the CPU session

// Throws rather than exits, so that the harnesses still open are destroyed as the stack unwinds;
// main() prints the message and returns 1. The dump goes into the message here, while the harness
// still exists.
[[noreturn]] void fail(const std::string& what, const PtyHarness* pty = nullptr) {
  std::string msg = "sumwise_bench: " + what;
  if (pty != nullptr) msg += "\n" + pty->dump();
  throw std::runtime_error(msg);
}

// The harness lives on the heap, so its address stays the same when the pointer is returned or
// moved into a KeySeries.
std::unique_ptr<PtyHarness> spawn(const std::string& program, std::vector<std::string> args = {}) {
  PtyHarness::Options o;
  o.args = std::move(args);
  return std::make_unique<PtyHarness>(program, o);
}

// Waits for the output to go quiet, whatever the screen shows: the condition holds from the start,
// so only `quiet` and the 10 s limit count. It is a pause and not a check, as its callers do not
// look at the result; use wait_until() or settle() with a condition where a certain screen is
// required.
Settled settle_any(PtyHarness& pty, std::chrono::milliseconds quiet = 200ms) {
  return settle(
      pty, Clock::now(), [] { return true; }, quiet, 10s, false);
}

// Ends a program with SIGTERM; its own peak memory (KiB) as it exits.
long finish(PtyHarness& pty) {
  // The memory has to be read first, as part of ending the program: once the process has been
  // waited for, its /proc entry is gone. A program still there 3 s later gets SIGKILL, and another
  // 3 s without an exit stops the bench.
  const long kib = peak_memory_at_exit(pty.pid(), SIGTERM);
  if (!pty.wait_exit(3s)) {
    pty.signal(SIGKILL);
    if (!pty.wait_exit(3s)) fail("a program would not end");
  }
  return kib;
}

// Joins the two fields of a timeval: 1 s and 250000 µs give 1.25.
double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// ---------------------------------------------------------------- sumwise's screens

std::string title_row() {
  // Eleven times the seven-character pattern and three characters more make 77 + 3 = 80, the full
  // width of the screen.
  std::string s;
  for (int i = 0; i < 11; ++i) s += "+-x/<=>";
  return s + "+-x";
}

// Tests three places: the top row, the bottom row and one cell's attribute between them. The
// floor's start-up is awaited with this same test, so both clocks stop at the same screen.
bool title_shown(const PtyHarness& pty) {
  return pty.text(1) == title_row() && pty.text(25) == title_row() && pty.attr(11, 34) == 0x5E;
}

// A two-digit big number at `col`; -1 when blank or unreadable.
int big_number(const PtyHarness& pty, int col) {
  // Each digit is a block of 3 × 3 cells on rows 10 to 12, the second one 3 columns right of the
  // first. A blank is allowed only in front: "42" is read as 4, then 4 * 10 + 2 = 42, and a blank
  // followed by 7 gives 7, but 4 followed by a blank gives -1.
  int value = 0;
  bool any = false;
  for (int i = 0; i < 2; ++i) {
    // -2 means that no pattern has matched yet, and -1 that the blank one has. The loop's d runs
    // one ahead of the digit, so d = 0 tries digit_cell(r, -1), the blank, and d = 10 tries the 9.
    int found = -2;
    for (int d = 0; d < 11 && found == -2; ++d) {
      bool match = true;
      for (int r = 0; r < 3 && match; ++r)
        match = pty.text(10 + r, col + 3 * i, col + 3 * i + 2) == digit_cell(r, d - 1);
      if (match) found = d - 1;
    }
    // An unknown pattern, or a blank after a digit, makes the whole number unreadable. Callers
    // that poll while the screen is being drawn rely on this to keep waiting instead of taking
    // half a number.
    if (found == -2 || (found == -1 && any)) return -1;
    if (found >= 0) value = value * 10 + found, any = true;
  }
  return any ? value : -1;
}

// The leftmost columns of the two numbers posed and of the answer. Each number takes six columns,
// so the first one covers 23 to 28.
constexpr int COL_A = 23, COL_B = 38, COL_C = 52;

// Columns 25 to 54 are 30 cells, hence the 30 spaces. The praise and the final score are looked
// for in this same stretch of row 18.
bool message_blank(const PtyHarness& pty) { return pty.text(18, 25, 54) == std::string(30, ' '); }

// Title screen, Enter (addition), Enter (level 1): a problem waiting for C.
std::unique_ptr<PtyHarness> start_drill(const std::string& sumwise) {
  // Each key is sent only after the screen it belongs to has been seen, so no Enter can reach the
  // wrong screen.
  auto pty = spawn(sumwise);
  if (!pty->wait_until([&] { return title_shown(*pty); })) fail("no title screen", pty.get());
  pty->send("\r");
  // The attribute of this one cell is the mark of the level window; the session's end waits for
  // the same mark to come back and then to go.
  if (!pty->wait_until([&] { return pty->attr(24, 26) == 0x08; })) fail("no level window", pty.get());
  pty->send("\r");
  if (!pty->wait_until([&] { return big_number(*pty, COL_A) >= 0 && big_number(*pty, COL_B) >= 0; }))
    fail("no problem posed", pty.get());
  // Both numbers can be readable while output is still coming. Callers take a picture or an output
  // offset straight away, so the rest has to arrive first.
  settle_any(*pty, 100ms);
  return pty;
}

// ---------------------------------------------------------------- bytes

// The bench's frame writer: the start-up floor, and the replay that checks
// each reference encoding.
std::string WRITER;
// Starts a program traced and stopped at its exec, to count its system calls.
std::string TRACEME;

// One change of the screen: the program's bytes for it and the reference
// encoding's, the latter replayed onto the same terminal and checked.
struct Step {
  // Both are byte counts for the same change of the screen, so they can be set against each other
  // directly.
  std::size_t program = 0, reference = 0;
};

// Compares the program's output from offset `from` to its present end with the reference for going
// from `before` to `after`. It should be called before the next change is drawn; otherwise
// `program` counts that change's bytes as well, though `reference` stays right.
Step measure_step(const PtyHarness& pty, std::size_t from, const Picture& before, const Picture& after,
                  const std::string& what) {
  const std::string_view out = pty.output();
  const std::string_view prefix = out.substr(0, from);
  // The reference has to start from the terminal state the program itself had left, with the same
  // cursor and modes, or one side would pay for a switch the other got free.
  const TermState state = state_after(prefix, before.cursor, before.cols);
  const std::string ref = reference_encoding(before, after, state);
  // When the earlier output does not settle which character set is in use, the ordinary one is
  // assumed.
  if (!keeps_line_drawing_rule(ref, state.line_drawing.value_or(false)))
    fail(what + ": the reference wrote text in the line-drawing set");
  // The replay begins with all the output before the change, so that the reference lands on a
  // terminal in the same state as the program's. An empty difference means that the two screens
  // agree; anything else would make the byte count worthless, so the bench stops.
  if (const std::string d = difference(replay(WRITER, std::string(prefix) + ref), after); !d.empty())
    fail(what + ": the reference encoding does not replay to the program's screen (" + d + ")");
  return {out.size() - from, ref.size()};
}

// ---------------------------------------------------------------- key latency

// One program being fed a cycle of keys, each of which must change the
// screen; the screen after each key is learnt once, unhurried, and then
// awaited exactly.
struct KeySeries {
  std::string name;
  std::unique_ptr<PtyHarness> pty;
  std::vector<std::string> cycle;
  // expect[i] is the screen after cycle[i], and steps[i] the byte counts for that key; the three
  // run in parallel.
  std::vector<Picture> expect;
  std::vector<Step> steps;  // per key of the cycle
  // Carries over from one run() to the next. With a cycle of 6 keys, a turn of 100 ends with 100
  // mod 6 = 4, so the next turn starts at key 4, which is where the screen stands.
  std::size_t next = 0;
  // Gets one entry per timed key, so its size is also the divisor for the averages of `bytes` and
  // `reference_total`.
  std::vector<double> latency_ms;
  std::size_t bytes = 0, reference_total = 0;
  int beaten = 0;  // keys of the cycle where the program used fewer bytes than the reference

  // The cycle twice: the first time from the screen and terminal state the
  // series began in, the second from where a cycle leaves them, as every
  // cycle timed after it begins; only the second is kept.
  void learn() {
    // The cycle must bring the screen back to where it started, since run() goes round it many
    // times and expects the same screens each time.
    Picture prev = picture(*pty);
    for (int pass = 0; pass < 2; ++pass) {
      steps.clear();
      expect.clear();
      beaten = 0;
      for (const auto& key : cycle) {
        const std::size_t from = pty->output().size();
        pty->send(key);
        // Nothing is known yet of the screen to come, so a longer silence, 150 ms against
        // KEY_QUIET's 10 ms, has to show that the answer is complete.
        if (!settle(
                 *pty, Clock::now(), [] { return true; }, 150ms, 5s, true)
                 .ok)
          fail(name + ": no output for a key", pty.get());
        Picture now = picture(*pty);
        // Were the screen unchanged, the expected picture would already be there before the key
        // was sent, and run() could not tell an answer from none.
        if (same_cells(prev, now)) fail(name + ": a key of the cycle left the screen as it was", pty.get());
        steps.push_back(measure_step(*pty, from, prev, now, name));
        // Possible because the reference is the best that a search found, not a proven minimum;
        // per_key() reports such keys in a note.
        if (steps.back().program < steps.back().reference) ++beaten;
        // The copy has to be stored before `now` is moved into `prev` on the next line.
        expect.push_back(now);
        prev = std::move(now);
      }
    }
  }

  void run(int keys) {
    for (int k = 0; k < keys; ++k) {
      const std::size_t i = next;
      next = (next + 1) % cycle.size();
      // Taken before the key is written, so the write itself is part of the latency.
      const auto t0 = Clock::now();
      pty->send(cycle[i]);
      // Waits for the exact screen and then for silence, but the time runs to the last byte only.
      // If that byte comes after 0.4 ms, the 10 ms of silence that follow add nothing and 0.4 ms
      // is recorded.
      const Settled s = settle(
          *pty, t0, [&] { return same_cells(picture(*pty), expect[i]); }, KEY_QUIET, 5s, true);
      if (!s.ok) fail(name + ": the screen after a key was not the learnt one", pty.get());
      latency_ms.push_back(std::chrono::duration<double, std::milli>(s.last_byte - t0).count());
      // The program's bytes are counted afresh for each key, while the reference is the one learnt
      // for this place in the cycle. That is fair because run() has checked that the screen is the
      // learnt one.
      bytes += s.bytes;
      reference_total += steps[i].reference;
    }
  }
};

// ---------------------------------------------------------------- the table

struct Row {
  // Every field is finished text, formatted by whoever adds the row; table() only puts the bars
  // between them.
  std::string figure, ours, peer, ratio, goal, met;
};

std::string table(const std::vector<Row>& rows) {
  std::ostringstream o;
  o << "| Figure | sumwise | beside it | ratio | goal | met? |\n|---|---|---|---|---|---|\n";
  for (const auto& r : rows)
    o << "| " << r.figure << " | " << r.ours << " | " << r.peer << " | " << r.ratio << " | " << r.goal
      << " | " << r.met << " |\n";
  return o.str();
}

// Works on a copy, so the binary being measured is left as it is. Size 0 stands for failure: it
// stays so unless strip succeeds.
std::uintmax_t stripped_size(const std::string& binary) {
  char dir[] = "/tmp/sumwise-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) fail("cannot make a temporary directory");
  const std::string copy = std::string(dir) + "/stripped";
  const std::string cmd = "strip -o '" + copy + "' '" + binary + "'";
  std::uintmax_t size = 0;
  if (std::system(cmd.c_str()) == 0) size = std::filesystem::file_size(copy);
  // Comes before the test for failure, so the directory is removed on that path too.
  std::filesystem::remove_all(dir);
  if (size == 0) fail("cannot strip a copy of " + binary);
  return size;
}

// Finds a question by its shape, since the numbers differ from run to run: a row with a digit
// somewhere before " = ". For "3 + 4 = " the digit is at 0 and the sign at 5, so it counts; a row
// without digits gives npos, which is not less than 5.
bool arithmetic_asks(const PtyHarness& pty) {
  for (int r = 1; r <= pty.rows(); ++r) {
    const std::string t = pty.text(r);
    if (const auto eq = t.find(" = "); eq != std::string::npos && t.find_first_of("0123456789") < eq)
      return true;
  }
  return false;
}

int run(const std::string& sumwise, const std::string& results) {
  // Checked before anything is measured, so that a missing peer does not end the bench halfway
  // through.
  for (const char* p : {DIALOG, ARITHMETIC})
    if (access(p, X_OK) != 0) fail(std::string(p) + " is missing: `make bench-deps` installs it");
  std::vector<Row> rows;
  std::vector<std::string> notes;
  std::string load = "unknown";
  // Read before the bench's own work can raise it. Only the first field is taken, the average over
  // one minute.
  if (std::ifstream f("/proc/loadavg"); f) f >> load;
  const auto t_begin = Clock::now();
  const auto ms = [](const Spread& v) { return with_spread(v, 3, " ms"); };
  // Memory is kept in KiB throughout, so the divisor 1024 gives MiB.
  const auto mib = [](const Spread& v) { return with_spread(v, 2, " MiB", 1024); };

  // -------- the first frame, and the start-up floor's bytes
  Picture title;
  std::string first_frame;  // everything sumwise writes up to its complete title screen
  {
    auto pty = spawn(sumwise);
    if (!pty->wait_until([&] { return title_shown(*pty); })) fail("no title screen", pty.get());
    settle_any(*pty);
    title = picture(*pty);
    first_frame = pty->output();
    finish(*pty);
  }
  {
    // Its drawing, from the clear that begins it, beside the reference
    // drawn on the screen as the clear leaves it.
    const std::string clear = "\x1b[2J";
    // What comes before the clear sets up the terminal and draws nothing, so the comparison starts
    // just behind it.
    const std::size_t at = first_frame.find(clear);
    if (at == std::string::npos) fail("the first frame does not begin with a clear of the screen");
    const std::size_t from = at + clear.size();
    const std::string_view setup = std::string_view(first_frame).substr(0, from);
    // The screen as the set-up leaves it: the clear may fill it in the
    // pen's background.
    const Picture cleared = replay(WRITER, setup, title.rows, title.cols);
    TermState state = state_after(setup, cleared.cursor, title.cols);
    // A program cannot know the set a terminal was left in, nor, before it
    // answers, whether it draws REP.
    state.line_drawing.reset();
    state.repeats = false;
    const std::string ref = reference_encoding(cleared, title, state);
    if (!keeps_line_drawing_rule(ref)) fail("first frame: the reference wrote text in the line-drawing set");
    if (const std::string d = difference(replay(WRITER, std::string(setup) + ref), title); !d.empty())
      fail("first frame: the reference encoding does not replay to the title screen (" + d + ")");
    // Only the bytes after the clear count. The 1.05 is an allowance of 5 %: a reference of 1000 B
    // lets the program use up to 1050 B.
    const double b = static_cast<double>(first_frame.size() - from), r = static_cast<double>(ref.size());
    rows.push_back({"Bytes of the first frame's drawing", fixed(b, 0) + " B", fixed(r, 0) + " B (reference)",
                    fixed(b / r, 2), "≤ 1.05 × reference", verdict_text(b <= 1.05 * r)});
    notes.push_back("Before its first frame's drawing sumwise sends " + std::to_string(from) +
                    " bytes of modes and queries (the alternate screen, keypad mode, the queries of what the "
                    "terminal can do) and its clear; they are left out of both sides of that row.");
  }

  // -------- key latency and bytes per key, in interleaved turns
  std::cerr << "key latency: " << KEYS << " keys each, sumwise menu, sumwise drill, dialog menu\n";
  // Three steps down and three up end on the item they began with, as a repeated cycle must.
  KeySeries menu{"sumwise title menu", spawn(sumwise), {DOWN, DOWN, DOWN, UP, UP, UP}};
  if (!menu.pty->wait_until([&] { return title_shown(*menu.pty); })) fail("no title screen", menu.pty.get());
  settle_any(*menu.pty);
  KeySeries drill{"sumwise drill entry", start_drill(sumwise), {}};
  // Each digit is followed by the Backspace that removes it, so the entry is empty again after
  // every pair. Nine digits make a cycle of 18 keys.
  for (char d = '1'; d <= '9'; ++d) drill.cycle.insert(drill.cycle.end(), {std::string(1, d), BACKSPACE});
  // After the text come the height, the width and the number of menu lines, then pairs of tag and
  // item.
  const std::vector<std::string> dialog_args = {
      "--menu", "Choose an operation", "15", "40", "4", "A", "Add", "S", "Subtract", "M", "Multiply", "D",
      "Divide"};
  KeySeries peer{"dialog menu", spawn(DIALOG, dialog_args), {DOWN, DOWN, DOWN, UP, UP, UP}};
  settle_any(*peer.pty, 300ms);
  // All the learning is done before the first timed key, so the slow passes do not fall between
  // the timed turns.
  for (KeySeries* s : {&menu, &drill, &peer}) s->learn();
  for (int done = 0; done < KEYS; done += TURN)
    for (KeySeries* s : {&menu, &drill, &peer}) s->run(TURN);
  const Spread m = spread(menu.latency_ms), d = spread(drill.latency_ms), p = spread(peer.latency_ms);
  const auto latency_row = [&](const std::string& what, const KeySeries& s) {
    // All rows divide by the same dialog series, which was measured in turn with both of
    // sumwise's.
    const Ratio r = ratio_of_medians(s.latency_ms, peer.latency_ms);
    rows.push_back({"Key to screen, " + what, ms(spread(s.latency_ms)), ms(p) + " (dialog menu)",
                    ratio_text(r), "≤ dialog", verdict_text(judge(r, 1.0))});
  };
  latency_row("title menu Down/Up", menu);
  latency_row("drill digits/Backspace", drill);
  {
    std::string load_now = "unknown";
    if (std::ifstream f("/proc/loadavg"); f) f >> load_now;
    const auto tail = [](const Spread& v) { return fixed(v.p90, 3) + "/" + fixed(v.p99, 3) + " ms"; };
    notes.push_back("Key to screen, p90/p99 (load average " + load_now + " just after): title menu " +
                    tail(m) + ", drill " + tail(d) + ", dialog menu " + tail(p) + ".");
  }
  // Divides by the number of keys timed, not by the cycle's length. The learning passes are in
  // neither total.
  const auto per_key = [&](const KeySeries& s, const std::string& figure) {
    const double n = static_cast<double>(s.latency_ms.size());
    const double b = static_cast<double>(s.bytes) / n, r = static_cast<double>(s.reference_total) / n;
    rows.push_back({figure, fixed(b, 1) + " B", fixed(r, 1) + " B (reference)", fixed(b / r, 2),
                    "≤ 1.05 × reference", verdict_text(b <= 1.05 * r)});
    if (s.beaten > 0)
      notes.push_back(s.name + ": on " + std::to_string(s.beaten) + " of " + std::to_string(s.cycle.size()) +
                      " keys the program's own bytes were fewer than the reference's.");
  };
  per_key(menu, "Bytes per key, title menu Down/Up");
  per_key(drill, "Bytes per key, drill digits/Backspace");
  {
    const double n = static_cast<double>(peer.latency_ms.size());
    notes.push_back("dialog's own menu moves: " + fixed(static_cast<double>(peer.bytes) / n, 1) +
                    " B per key against a reference of " +
                    fixed(static_cast<double>(peer.reference_total) / n, 1) + " B.");
  }
  // The order matters: the memory row further down reads [0] as the menu's peak and [1] as the
  // drill's. The programs are ended here, after their timed keys, so each peak covers the whole
  // series.
  std::vector<double> after_keys;
  for (KeySeries* s : {&menu, &drill}) after_keys.push_back(static_cast<double>(finish(*s->pty)));
  finish(*peer.pty);

  // -------- start-up and peak memory, programs taking turns
  std::cerr << "start-up: at least " << STARTS << " runs each of sumwise, arithmetic, the floor, dialog\n";
  // dialog's screen has no fixed mark to test for, so its finished menu is recorded once and each
  // timed start waits for the same cells.
  Picture dialog_first;
  {
    auto pty = spawn(DIALOG, dialog_args);
    settle_any(*pty, 300ms);
    dialog_first = picture(*pty);
    finish(*pty);
  }
  // One entry per start in both vectors, in the order of the runs.
  struct Starts {
    std::vector<double> ms, kib;
  } s_ours, s_arith, s_floor, s_dialog;
  // Does one timed start and ends the program again, so each sample comes from a fresh process.
  // Time and peak memory are of the same run.
  const auto once = [](Starts& into, const std::string& program, const std::vector<std::string>& args,
                       const std::function<bool(const PtyHarness&)>& first_screen) {
    auto pty = spawn(program, args);
    // From the fork: the harness's own set-up is done before it.
    const auto t0 = pty->forked_at();
    const Settled s = settle(
        *pty, t0, [&] { return first_screen(*pty); }, 20ms, 10s, true);
    // A start that never shows its screen stops the bench instead of being left out, since
    // dropping slow starts would flatter the median.
    if (!s.ok) fail(program + ": no first screen", pty.get());
    into.ms.push_back(std::chrono::duration<double, std::milli>(s.last_byte - t0).count());
    into.kib.push_back(static_cast<double>(finish(*pty)));
  };
  // The position in this array is the number that balanced_turns() deals out, so its length is
  // taken from the array itself.
  const std::function<void()> start_of[] = {
      [&] { once(s_ours, sumwise, {}, title_shown); },
      [&] { once(s_arith, ARITHMETIC, {}, arithmetic_asks); },
      [&] { once(s_floor, WRITER, {first_frame}, title_shown); },
      [&] {
        once(s_dialog, DIALOG, dialog_args,
             [&](const PtyHarness& pty) { return same_cells(picture(pty), dialog_first); });
      },
  };
  // Whole rounds, so that each program follows each other as often.
  const std::vector<int> round = balanced_turns(static_cast<int>(std::size(start_of)));
  // Tested between rounds only: a round begun at fewer than 300 runs is finished, so there may be
  // somewhat more. The labels therefore print the real number of runs.
  while (s_ours.ms.size() < static_cast<std::size_t>(STARTS)) {
    for (const int program : round) start_of[static_cast<std::size_t>(program)]();
  }
  const Spread su = spread(s_ours.ms), sa = spread(s_arith.ms), sf = spread(s_floor.ms),
               sd = spread(s_dialog.ms);
  const std::string runs = ", " + std::to_string(s_ours.ms.size()) + " runs";
  const Ratio to_arith = ratio_of_medians(s_ours.ms, s_arith.ms),
              to_floor = ratio_of_medians(s_ours.ms, s_floor.ms),
              to_dialog = ratio_of_medians(s_ours.ms, s_dialog.ms);
  rows.push_back({"Start-up to the first full screen" + runs, ms(su), ms(sa) + " (arithmetic)",
                  ratio_text(to_arith), "≤ 1.0 × arithmetic", verdict_text(judge(to_arith, 1.0))});
  rows.push_back({"Start-up to the first full screen" + runs, ms(su),
                  ms(sf) + " (floor: a static program writing the same bytes)", ratio_text(to_floor),
                  "≤ 1.2 × floor", verdict_text(judge(to_floor, 1.2))});
  rows.push_back({"Start-up to the first full screen" + runs, ms(su), ms(sd) + " (dialog)",
                  ratio_text(to_dialog), "< dialog", verdict_text(judge(to_dialog, 1.0, true))});
  const Spread ru = spread(s_ours.kib), ra = spread(s_arith.kib), rf = spread(s_floor.kib),
               rd = spread(s_dialog.kib);
  rows.push_back({"Peak memory (own VmHWM at exit) after start-up", mib(ru), mib(ra) + " (arithmetic)",
                  fixed(ru.median / ra.median, 2), "(for comparison)", "—"});
  rows.push_back({"Peak memory (own VmHWM at exit) after start-up", mib(ru), mib(rf) + " (floor)",
                  fixed(ru.median / rf.median, 2), "(for comparison)", "—"});
  rows.push_back({"Peak memory (own VmHWM at exit) after start-up", mib(ru), mib(rd) + " (dialog)",
                  fixed(ru.median / rd.median, 2), "≤ dialog", verdict_text(ru.median <= rd.median)});
  // The larger of the two peaks is judged against the upper quartile after a plain start-up plus
  // 64 KiB. With a quartile of 2000 KiB, up to 2064 KiB passes as no growth.
  rows.push_back({"Peak memory after " + std::to_string(KEYS) + " menu keys, and after " +
                      std::to_string(KEYS) + " drill keys",
                  fixed(after_keys[0] / 1024, 2) + " MiB, " + fixed(after_keys[1] / 1024, 2) + " MiB",
                  mib(ru) + " (after start-up)", fixed(std::max(after_keys[0], after_keys[1]) / ru.median, 2),
                  "no growth", verdict_text(std::max(after_keys[0], after_keys[1]) <= ru.p75 + 64)});

  // -------- system calls from the exec to the first write, each program once
  const auto calls = [&](const std::string& program, std::vector<std::string> args) {
    // The helper is what gets spawned, so the program to be traced becomes its first argument,
    // ahead of the program's own.
    args.insert(args.begin(), program);
    auto pty = spawn(TRACEME, args);
    // Must come directly after the spawn, while the program is still held at its exec; only
    // afterwards can it be left to draw its screen and be ended.
    const long n = syscalls_before_first_write(pty->pid());
    if (n < 0) fail(program + ": ended before it wrote anything", pty.get());
    settle_any(*pty, 100ms);
    finish(*pty);
    return static_cast<double>(n);
  };
  {
    const double ours = calls(sumwise, {}), floor = calls(WRITER, {first_frame}),
                 arith = calls(ARITHMETIC, {});
    const auto n = [](double v) { return fixed(v, 0); };
    rows.push_back({"System calls from the exec to the first write", n(ours), n(floor) + " (floor)",
                    fixed(ours / floor, 2), "(for comparison)", "—"});
    rows.push_back({"System calls from the exec to the first write", n(ours), n(arith) + " (arithmetic)",
                    fixed(ours / arith, 2), "(for comparison)", "—"});
  }

  // -------- binary size
  const auto size_ours = static_cast<double>(stripped_size(sumwise));
  const auto size_dialog = static_cast<double>(stripped_size(DIALOG));
  const auto size_arith = static_cast<double>(stripped_size(ARITHMETIC));
  const auto kb = [](double v) { return fixed(v / 1024.0, 1) + " KiB"; };
  rows.push_back({"Binary, stripped (static)", kb(size_ours), kb(size_arith) + " (arithmetic, dynamic)",
                  fixed(size_ours / size_arith, 2), "(for comparison)", "—"});
  rows.push_back({"Binary, stripped (static)", kb(size_ours), kb(size_dialog) + " (dialog, dynamic)",
                  fixed(size_ours / size_dialog, 2), "(for comparison)", "—"});

  // -------- a session of problems answered right: CPU, and bytes per new problem
  std::cerr << "CPU: a session of " << PROBLEMS << " problems answered right (about " << PROBLEMS * 3 / 2 + 4
            << " s)\n";
  // Taken before the program starts, because the CPU time read at the end covers its whole life,
  // start-up and exit included.
  const auto t_session = Clock::now();
  auto pty = start_drill(sumwise);
  std::size_t problem_bytes = 0, problem_reference = 0;
  for (int i = 1; i <= PROBLEMS; ++i) {
    // Read afresh for every problem, as the numbers are not known beforehand. The wait at the end
    // of the last round has made sure that both are there.
    const int a = big_number(*pty, COL_A), b = big_number(*pty, COL_B);
    if (a < 0 || b < 0) fail("cannot read the problem", pty.get());
    pty->send(std::to_string(a + b));
    if (!settle(
             *pty, Clock::now(), [&] { return big_number(*pty, COL_C) == a + b; }, 20ms, 5s, true)
             .ok)
      fail("the answer typed did not show", pty.get());
    // From Enter to the next problem: the praise, then (after the pause)
    // the score and the new numbers, each set beside its reference.
    const Picture typed = picture(*pty);
    // Taken before Enter is sent, so that the praise's first byte is counted.
    const std::size_t at_enter = pty->output().size();
    pty->send("\r");
    const Settled praise = settle(
        *pty, Clock::now(), [&] { return pty->text(18, 25, 54).find("YES!") != std::string::npos; }, 20ms, 5s,
        true);
    if (!praise.ok) fail("no praise for a right answer", pty.get());
    const Picture praised = picture(*pty);
    const std::size_t at_praise = pty->output().size();
    // The old numbers stay readable during the praise, so they alone would not show that a new
    // problem is up. The message must also be gone and the answer's place empty.
    const Settled next = settle(
        *pty, Clock::now(),
        [&] {
          return message_blank(*pty) && big_number(*pty, COL_A) >= 0 && big_number(*pty, COL_B) >= 0 &&
                 big_number(*pty, COL_C) < 0;
        },
        20ms, 5s, true);
    if (!next.ok) fail("no next problem", pty.get());
    const Picture posed = picture(*pty);
    // By now the output holds the new problem too, so s1.program covers both bursts. Only the
    // reference is used from these steps; the program's own bytes come from the offsets.
    const Step s1 = measure_step(*pty, at_enter, typed, praised, "the praise");
    // The offset at the end of the new problem, as both bursts have been read by now.
    const std::size_t after_praise = pty->output().size();
    const Step s2 = measure_step(*pty, at_praise, praised, posed, "a new problem");
    // The two differences add up to everything from Enter to the new problem: with offsets 5000,
    // 5040 and 5100 that is 40 + 60 = 100 bytes.
    problem_bytes += (at_praise - at_enter) + (after_praise - at_praise);
    problem_reference += s1.reference + s2.reference;
  }
  // Esc leaves the drill (final score, 2.5 s), then the level window, then the program.
  pty->send("\x1b");
  if (!pty->wait_until([&] { return pty->text(18, 25, 54).find("final score") != std::string::npos; }))
    fail("no final score", pty.get());
  // The limit has to be longer than the time for which the final score stays up before the window
  // returns.
  if (!pty->wait_until([&] { return pty->attr(24, 26) == 0x08; }, 10s))
    fail("no level window after the drill", pty.get());
  settle_any(*pty, 100ms);
  pty->send("\x1b");
  // title_shown() looks at three places only, so the level window's own mark must have gone as
  // well before the last Esc is sent.
  if (!pty->wait_until([&] { return title_shown(*pty) && pty->attr(24, 26) != 0x08; }))
    fail("no title screen after the level window", pty.get());
  settle_any(*pty, 100ms);
  pty->send("\x1b");
  if (!pty->wait_exit(5s)) fail("sumwise did not end on Esc", pty.get());
  const double wall = std::chrono::duration<double>(Clock::now() - t_session).count();
  // There is a value only once the program has ended and been waited for, so this has to follow
  // the wait_exit() above.
  const rusage ru_session = *pty->usage();
  const double cpu = seconds(ru_session.ru_utime) + seconds(ru_session.ru_stime);
  {
    const double b = static_cast<double>(problem_bytes) / PROBLEMS,
                 r = static_cast<double>(problem_reference) / PROBLEMS;
    rows.push_back({"Bytes per new problem (praise, score, new numbers)", fixed(b, 1) + " B",
                    fixed(r, 1) + " B (reference)", fixed(b / r, 2), "≤ 1.05 × reference",
                    verdict_text(b <= 1.05 * r)});
  }
  // Sets the user and system time together against the wall time: a session of 34 s may use at
  // most 340 ms of CPU.
  rows.push_back({"CPU (user+sys) over " + std::to_string(PROBLEMS) + " problems answered right",
                  fixed(cpu * 1000, 1) + " ms", fixed(wall, 1) + " s (wall time)",
                  fixed(100 * cpu / wall, 3) + " %", "< 1 % of wall", verdict_text(cpu < 0.01 * wall)});

  // -------- report
  const std::time_t now = std::time(nullptr);
  char date[32];
  // The form takes 20 characters and a terminator, which fit in the 32; gmtime() matches the "UTC"
  // written out in it.
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  std::ostringstream out;
  out << "Terminal edition, " << date << " ("
      << fixed(std::chrono::duration<double>(Clock::now() - t_begin).count(), 0)
      << " s), in an 80 × 25 pseudo-terminal read by libvterm, TERM=xterm-256color, UTF-8; load average "
      << load << " before it began. Times are medians with their p25–p75 spread. " << RATIO_NOTE << "\n\n"
      << table(rows) << "\n";
  // Put in front, so that the explanations of the method come before the notes gathered while
  // measuring.
  notes.insert(
      notes.begin(),
      {
          "Key to screen: from writing the key to the pty until the last byte of the program's answer is "
          "read (before the harness's emulator takes it in), once the screen is the one that key leads to "
          "and " +
              std::to_string(KEY_QUIET.count()) + " ms have passed without output; " + std::to_string(KEYS) +
              " keys per series, the series taking turns of " + std::to_string(TURN) +
              " keys; "
              "every wait blocks in poll(). The peer is `dialog --menu` with four items, moved through with "
              "the same "
              "Down/Up keys.",
          "Reference: for each change of the screen, the cheapest encoding the bench's own search finds "
          "(cursor "
          "moves of every kind, rewriting unchanged cells, across a row's end too, REP of a one-byte "
          "character (but in the first frame, drawn before the terminal can say whether it draws REP), "
          "ECH, EL, the "
          "shortest SGR, "
          "the line-drawing set for single-line box characters and left before any other character, or a "
          "clear "
          "and a repaint), replayed onto the same terminal and checked to give the same screen and cursor. "
          "It is "
          "not a proof that nothing shorter exists. Bytes per new problem are counted from the Enter of a "
          "right "
          "answer to the next problem, burst by burst (the praise, then the new problem).",
          "Start-up: from the fork (the harness's emulator and pseudo-terminal made before it) until the "
          "last byte of the first complete screen is read (sumwise's title screen, arithmetic's first "
          "question, dialog's menu); the "
          "floor is a static program that sets raw mode and writes sumwise's own first-frame bytes in one "
          "write. "
          "Peak memory is each program's own VmHWM, read from /proc while it is held at its exit with "
          "ptrace. The programs take turns in rounds in which each comes after every other once, so that "
          "what one leaves behind (a large one's cold caches) falls on all alike.",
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
  // Wrong usage returns 2 and a failed measurement 1, so a calling script can tell them apart.
  if (argc < 3) {
    std::cerr << "usage: " << argv[0] << " SUMWISE FRAME_WRITER [RESULTS.md]\n";
    return 2;
  }
  try {
    // Both paths have to be set before run(), whose replays and system-call counts start these
    // programs.
    sumwise::bench::WRITER = std::filesystem::absolute(argv[2]).string();
    // The tracing helper has no argument of its own: it is expected in the same directory as
    // FRAME_WRITER.
    sumwise::bench::TRACEME = (std::filesystem::absolute(argv[2]).parent_path() / "sumwise_traceme").string();
    return sumwise::bench::run(std::filesystem::absolute(argv[1]).string(), argc > 3 ? argv[3] : "");
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
