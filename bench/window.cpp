// sumwise_window_bench: the window edition measured on an Xvfb beside a
// minimal SDL program that opens a window like it and shows one frame (its
// floor), in the same run and in turns, so that the shared machine's noise
// falls on both.  The window edition runs with SDL's default audio driver,
// as a user's would.  Figures are ratios beside the floor; none is a verdict.
//
//   sumwise_window_bench SUMWISE_WINDOW SDL_FLOOR [RESULTS.md]
#include "platform/window/window.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "bench/measure.h"
#include "tests/support/cell_reader.h"
#include "tests/support/drill_view.h"
#include "tests/support/x_session.h"

namespace sumwise::bench {
namespace {

using testing::Xvfb;

constexpr int STARTS = 100;  // start-ups of each, in turns (at 40 the floor's median moved by 10 %)
constexpr auto IDLE = 10s;
const std::string NAME = "S   U   M   W   I   S   E !";

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("sumwise_window_bench: " + what); }

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// CPU time (ns) and voluntary wake-ups of every thread of a process so far.
struct Cpu {
  double ns = 0;
  double wakes = 0;
};
Cpu cpu_of(pid_t pid) {
  Cpu c;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream sched(task.path() / "schedstat");
    double on_cpu = 0;
    sched >> on_cpu;
    c.ns += on_cpu;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("voluntary_ctxt_switches:")) c.wakes += std::stod(line.substr(24));
  }
  return c;
}

// CPU per second and wake-ups per second over `span` of doing nothing.
struct Rate {
  double cpu_ms_per_s = 0;
  double wakes_per_s = 0;
};
Rate idle_rate(pid_t pid, std::chrono::milliseconds span) {
  const Cpu a = cpu_of(pid);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(span);
  const double s = ms_since(t0) / 1000;
  const Cpu b = cpu_of(pid);
  return {(b.ns - a.ns) / 1e6 / s, (b.wakes - a.wakes) / s};
}

struct WindowRun {
  pid_t pid = -1;
  ::Window window = 0;
};

std::vector<std::string> window_env(const Xvfb& x) {
  return {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11"};
}

// The title's name row, read off the window at its starting scale of 2.
bool window_shows_title(const Xvfb& x, ::Window w) {
  const int scale = 2, y0 = 7 * 16 * scale;
  const auto band = testing::capture(x.x(), w, 0, y0, platform::graphics::WIDTH * scale, 16 * scale);
  if (!band) return false;
  const testing::Picture p{band->pixels.data(), band->width, band->height, 0, -y0, scale};
  for (int i = 0; i < static_cast<int>(NAME.size()); ++i) {
    const auto c = testing::read_cell(p, 8, 30 + i);
    if (!c || c->ch != static_cast<unsigned char>(NAME[static_cast<std::size_t>(i)])) return false;
  }
  return true;
}

// Start-up to the first frame, and the process's own peak memory.
struct Start {
  double ms = 0;
  double kib = 0;
};

// Ends it with SIGTERM: its peak memory, or -1 when it did not end there
// (it had died already, or would not stop).
long end_window(pid_t pid) {
  const long kib = peak_memory_at_exit(pid, SIGTERM);
  testing::wait_exit(pid, testing::Millis{5000});
  return kib;
}

// The floor's frame: its name band all opaque magenta.
bool floor_shown(const Xvfb& x, ::Window w) {
  const auto band = testing::capture(x.x(), w, 0, 7 * 16 * 2, platform::graphics::WIDTH * 2, 16 * 2);
  if (!band) return false;
  for (const std::uint32_t p : band->pixels)
    if (p != 0xFFAA00AA) return false;
  return true;
}

// From fork and exec until the window shows its frame, looked at every
// millisecond (a sleep between looks; not a spin).
Start start(const Xvfb& x, const std::string& program, const std::string& title,
            bool (*shown)(const Xvfb&, ::Window)) {
  const auto t0 = Clock::now();
  const pid_t pid = testing::spawn({program}, window_env(x));
  if (pid < 0) fail("cannot start " + program);
  const auto w = testing::find_window(x.x(), title, 10s, 1ms);
  if (!w) fail("no window for " + program);
  while (!shown(x, *w)) {
    if (ms_since(t0) > 10'000) fail(program + " never showed its frame");
    std::this_thread::sleep_for(1ms);
  }
  Start s{ms_since(t0), 0};
  s.kib = static_cast<double>(end_window(pid));
  return s;  // kib < 0: it did not end as asked
}

void type(const Xvfb& x, const std::vector<std::string>& keys) {
  std::vector<std::string> argv{"xdotool", "key", "--delay", "30"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  if (!testing::run(argv, {"DISPLAY=" + x.display()})) fail("xdotool failed");
}

platform::Cells window_cells(const Xvfb& x, ::Window w) {
  const auto c = testing::capture(x.x(), w);
  if (!c) fail("no picture of the window");
  const auto l = platform::window::layout_for(c->width, c->height);
  return testing::read_cells({c->pixels.data(), c->width, c->height, l.x, l.y, l.scale});
}

template <typename Ready>
void wait_window(const Xvfb& x, ::Window w, Ready ready, const char* what) {
  const auto t0 = Clock::now();
  while (!ready(window_cells(x, w))) {
    if (ms_since(t0) > 10'000) fail(std::string("the window never showed ") + what);
    std::this_thread::sleep_for(20ms);
  }
}

int run(const std::string& window_program, const std::string& floor_program, const std::string& results) {
  Xvfb x;
  if (x.display().empty()) fail("Xvfb did not start");
  std::string load = "unknown";
  if (std::ifstream f("/proc/loadavg"); f) f >> load;

  std::cerr << "start-up: " << STARTS << " runs each of sumwise-window and the SDL floor, in turns\n";
  std::vector<double> w_ms, w_kib, f_ms, f_kib;
  int w_lost = 0, f_lost = 0;  // runs that had ended before SIGTERM came, or would not end
  for (int i = 0; i < STARTS; ++i) {
    // Each goes first in every other pair, so that neither always comes
    // after the other.
    Start w, f;
    const auto ours = [&] {
      w = start(x, window_program, platform::window::Window::TITLE, window_shows_title);
    };
    const auto floor = [&] { f = start(x, floor_program, "SUMWISE floor", floor_shown); };
    if (i % 2 == 0) {
      ours();
      floor();
    } else {
      floor();
      ours();
    }
    w_ms.push_back(w.ms), f_ms.push_back(f.ms);
    for (const auto& [start, kib, lost] : {std::tie(w, w_kib, w_lost), std::tie(f, f_kib, f_lost)}) {
      if (start.kib >= 0)
        kib.push_back(start.kib);
      else
        ++lost;
    }
  }

  std::cerr << "idle: " << IDLE.count()
            << " s at each of the title, a number field and a drill, and the floor\n";
  const pid_t floor_pid = testing::spawn({floor_program}, window_env(x));
  const auto floor_win = testing::find_window(x.x(), "SUMWISE floor", 10s);
  if (!floor_win) fail("no floor window");
  std::this_thread::sleep_for(500ms);
  const Rate f_idle = idle_rate(floor_pid, IDLE);
  end_window(floor_pid);

  const pid_t pid = testing::spawn({window_program}, window_env(x));
  const auto win = testing::find_window(x.x(), platform::window::Window::TITLE, 10s);
  if (!win) fail("no window");
  wait_window(
      x, *win, [](const platform::Cells& c) { return testing::cells_text(c, 8, 30, 56) == NAME; },
      "the title");
  const Rate w_title = idle_rate(pid, IDLE);
  // Level 4's number field has a blinking cursor (white on magenta), as
  // has a drill's entry (light grey on blue).
  type(x, {"Return", "4", "Return"});
  std::this_thread::sleep_for(500ms);
  const Rate w_field = idle_rate(pid, IDLE);
  type(x, {"Escape", "1", "Return"});
  wait_window(
      x, *win, [](const platform::Cells& c) { return testing::drill_on_display(c) != nullptr; }, "a drill");
  const Rate w_drill = idle_rate(pid, IDLE);

  // The pause after a right answer (1.5 s): answered, then measured for 1.2 s.
  const platform::Cells drill = window_cells(x, *win);
  const auto a = testing::read_big(drill, drills::ADDITION_DRILL, drills::Num::A);
  const auto b = testing::read_big(drill, drills::ADDITION_DRILL, drills::Num::B);
  if (!a || !b) fail("cannot read the problem");
  std::vector<std::string> keys;
  for (const char c : std::to_string(*a + *b)) keys.emplace_back(1, c);
  keys.emplace_back("Return");
  type(x, keys);
  const Rate w_pause = idle_rate(pid, 1200ms);
  const long w_session_kib = end_window(pid);

  struct Row {
    std::string figure, ours, floor, ratio, goal, met;
  };
  const Spread ws = spread(w_ms), fs = spread(f_ms), wk = spread(w_kib), fk = spread(f_kib);
  const Ratio to_floor = ratio_of_medians(w_ms, f_ms);
  const double blink_floor = 1000.0 / static_cast<double>(platform::graphics::BLINK_TICK.count());
  const auto per_s = [](double v) { return fixed(v, 2) + " /s"; };
  const auto cpu = [](double v) { return fixed(v, 3) + " ms/s"; };
  std::vector<Row> rows{
      {"Start-up to the first frame, " + std::to_string(STARTS) + " runs", with_spread(ws, 1, " ms"),
       with_spread(fs, 1, " ms") + " (SDL floor)", ratio_text(to_floor), "≤ 1.1 × floor",
       verdict_text(judge(to_floor, 1.1))},
      {"Peak memory (own VmHWM at exit) after start-up", with_spread(wk, 1, " MiB", 1024),
       with_spread(fk, 1, " MiB", 1024) + " (SDL floor)", ratio_or_dash(wk.median, fk.median),
       "(for comparison)", "—"},
      {"Peak memory after a drill", fixed(static_cast<double>(w_session_kib) / 1024, 1) + " MiB",
       with_spread(wk, 1, " MiB", 1024) + " (after start-up)",
       ratio_or_dash(static_cast<double>(w_session_kib), wk.median), "(for comparison)", "—"},
      {"Wake-ups idle on the title (nothing blinks)", per_s(w_title.wakes_per_s),
       per_s(f_idle.wakes_per_s) + " (SDL floor)", "—", "0", verdict_text(w_title.wakes_per_s == 0)},
      {"Wake-ups idle in a drill (the entry's cursor blinks)", per_s(w_drill.wakes_per_s),
       per_s(blink_floor) + " (one a blink tick)", ratio_or_dash(w_drill.wakes_per_s, blink_floor),
       "(for comparison)", "—"},
      {"Wake-ups idle in level 4's number field (the cursor blinks)", per_s(w_field.wakes_per_s),
       per_s(blink_floor) + " (one a blink tick)", ratio_or_dash(w_field.wakes_per_s, blink_floor),
       "(for comparison)", "—"},
      {"Wake-ups during the pause after a right answer", per_s(w_pause.wakes_per_s), "", "",
       "(for comparison)", "—"},
      {"CPU idle on the title", cpu(w_title.cpu_ms_per_s), cpu(f_idle.cpu_ms_per_s) + " (SDL floor)", "—",
       "(for comparison)", "—"},
      {"CPU idle in a drill", cpu(w_drill.cpu_ms_per_s), cpu(f_idle.cpu_ms_per_s) + " (SDL floor)", "—",
       "(for comparison)", "—"},
      {"CPU idle in the number field", cpu(w_field.cpu_ms_per_s), "", "", "(for comparison)", "—"},
  };
  const std::time_t now = std::time(nullptr);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  std::ostringstream out;
  out << "Window edition, " << date
      << ", on an Xvfb at 1280 × 800 (scale 2), SDL's default audio driver; load "
      << "average " << load << " before it began. Times are medians with their p25–p75 spread. " << RATIO_NOTE
      << "\n\n";
  out << "| Figure | sumwise-window | beside it | ratio | goal | met? |\n|---|---|---|---|---|---|\n";
  for (const Row& r : rows)
    out << "| " << r.figure << " | " << r.ours << " | " << r.floor << " | " << r.ratio << " | " << r.goal
        << " | " << r.met << " |\n";
  if (w_lost + f_lost > 0)
    out << "\n- Runs that had already ended when SIGTERM came, or would not end on it: " << w_lost << " of "
        << STARTS << " of sumwise-window, " << f_lost << " of the floor.";
  out << "\n- Start-up runs from fork and exec until the window shows its first frame whole (the title's "
         "name, "
         "read off the window; the floor's opaque frame), looked at every millisecond. The floor is a "
         "minimal "
         "SDL2 program with the same hints and window size that scales one opaque frame into the window's "
         "surface and then waits for events.\n"
         "- Peak memory is each program's own VmHWM, read from /proc while it is held at its exit with "
         "ptrace.\n"
         "- Wake-ups are voluntary context switches of every thread, CPU time from /proc's schedstat, over "
      << IDLE.count()
      << " s of waiting for a key (1.2 s of the pause). A blink tick costs two wake-ups: the "
         "program's own, and its wait for the X server to take the changed pixels.\n";
  publish(out.str(), results);
  return 0;
}

}  // namespace
}  // namespace sumwise::bench

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: " << argv[0] << " SUMWISE_WINDOW SDL_FLOOR [RESULTS.md]\n";
    return 2;
  }
  try {
    return sumwise::bench::run(std::filesystem::absolute(argv[1]).string(),
                               std::filesystem::absolute(argv[2]).string(), argc > 3 ? argv[3] : "");
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
