// sumwise_window_bench: the window edition measured on an Xvfb beside the
// terminal edition in a pseudo-terminal, in the same run and in turns, so
// that the shared machine's noise falls on both.  Figures are ratios beside
// the peer or beside the floor of what a figure can be; none is a verdict.
//
//   sumwise_window_bench SUMWISE_WINDOW SUMWISE [RESULTS.md]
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

constexpr int STARTS = 15;
constexpr auto IDLE = 10s;
const std::string NAME = "S   U   M   W   I   S   E !";

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("sumwise_window_bench: " + what); }

std::string fixed(double v, int places) {
  std::ostringstream o;
  o.setf(std::ios::fixed);
  o.precision(places);
  o << v;
  return o.str();
}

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
  return {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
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

// Start-up to the title's first frame, and the process's peak memory.
struct Start {
  double ms = 0;
  double rss_kib = 0;
};

rusage end_window(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  return ru;
}

Start start_window(const Xvfb& x, const std::string& program) {
  const auto t0 = Clock::now();
  const pid_t pid = testing::spawn({program}, window_env(x));
  if (pid < 0) fail("cannot start " + program);
  const auto w = testing::find_window(x.x(), platform::window::Window::TITLE, 10s, 1ms);
  if (!w) fail("no window");
  while (!window_shows_title(x, *w)) {
    if (ms_since(t0) > 10'000) fail("the window never showed the title");
    std::this_thread::sleep_for(1ms);
  }
  Start s{ms_since(t0), 0};
  s.rss_kib = static_cast<double>(end_window(pid).ru_maxrss);
  return s;
}

bool pty_shows_title(const PtyHarness& pty) { return pty.text(8).find(NAME) != std::string::npos; }

Start start_terminal(const std::string& program) {
  const auto t0 = Clock::now();
  PtyHarness pty(program, {});
  if (!pty.wait_until([&] { return pty_shows_title(pty); })) fail("sumwise never showed the title");
  Start s{ms_since(t0), 0};
  pty.signal(SIGTERM);
  if (!pty.wait_exit(3s)) fail("sumwise would not end");
  s.rss_kib = static_cast<double>(pty.usage()->ru_maxrss);
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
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

int run(const std::string& window_program, const std::string& terminal_program, const std::string& results) {
  Xvfb x;
  if (x.display().empty()) fail("Xvfb did not start");

  std::cerr << "start-up: " << STARTS << " runs each of sumwise-window and sumwise, in turns\n";
  std::vector<double> w_ms, w_rss, t_ms, t_rss;
  for (int i = 0; i < STARTS; ++i) {
    const Start w = start_window(x, window_program);
    const Start t = start_terminal(terminal_program);
    w_ms.push_back(w.ms), w_rss.push_back(w.rss_kib), t_ms.push_back(t.ms), t_rss.push_back(t.rss_kib);
  }

  std::cerr << "idle: " << IDLE.count() << " s at each of the title, a number field and a drill\n";
  const pid_t pid = testing::spawn({window_program}, window_env(x));
  const auto win = testing::find_window(x.x(), platform::window::Window::TITLE, 10s);
  if (!win) fail("no window");
  wait_window(
      x, *win, [](const platform::Cells& c) { return testing::cells_text(c, 8, 30, 56) == NAME; },
      "the title");
  const Rate w_title = idle_rate(pid, IDLE);
  // Level 4's number field has a cursor that shows (white on magenta).
  type(x, {"Return", "4", "Return"});
  std::this_thread::sleep_for(500ms);
  const Rate w_field = idle_rate(pid, IDLE);
  // The drills' own entry is blue on blue: its cursor shows nothing.
  type(x, {"Escape", "1", "Return"});
  wait_window(
      x, *win, [](const platform::Cells& c) { return testing::drill_on_display(c) != nullptr; }, "a drill");
  const Rate w_drill = idle_rate(pid, IDLE);

  PtyHarness pty(terminal_program, {});
  if (!pty.wait_until([&] { return pty_shows_title(pty); })) fail("sumwise never showed the title");
  const Rate t_title = idle_rate(pty.pid(), IDLE);
  pty.send("\r");
  pty.wait_until([&] { return pty.text(16).find("Beginner") != std::string::npos; });
  pty.send("\r");
  pty.wait_until([&] { return pty.text(22).find("SCORE:") != std::string::npos; });
  const Rate t_drill = idle_rate(pty.pid(), IDLE);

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
  end_window(pid);

  struct Row {
    std::string figure, ours, peer, ratio;
  };
  const auto ratio = [](double ours, double peer) { return peer > 0 ? fixed(ours / peer, 2) : "-"; };
  std::vector<Row> rows{
      {"Start-up to the title's first frame, median of " + std::to_string(STARTS),
       fixed(median(w_ms), 1) + " ms", fixed(median(t_ms), 1) + " ms (sumwise in a pty)",
       ratio(median(w_ms), median(t_ms))},
      {"Peak memory (ru_maxrss), median", fixed(median(w_rss) / 1024, 1) + " MiB",
       fixed(median(t_rss) / 1024, 1) + " MiB (sumwise in a pty)", ratio(median(w_rss), median(t_rss))},
      {"CPU idle on the title (nothing blinks)", fixed(w_title.cpu_ms_per_s, 3) + " ms/s",
       fixed(t_title.cpu_ms_per_s, 3) + " ms/s (sumwise)", ratio(w_title.cpu_ms_per_s, t_title.cpu_ms_per_s)},
      {"Wake-ups idle on the title", fixed(w_title.wakes_per_s, 2) + " /s", "0 /s (floor)", "-"},
      {"CPU idle in a drill (its entry shows no cursor)", fixed(w_drill.cpu_ms_per_s, 3) + " ms/s",
       fixed(t_drill.cpu_ms_per_s, 3) + " ms/s (sumwise)", ratio(w_drill.cpu_ms_per_s, t_drill.cpu_ms_per_s)},
      {"Wake-ups idle in a drill", fixed(w_drill.wakes_per_s, 2) + " /s", "0 /s (floor)", "-"},
      {"CPU idle in level 4's number field (the cursor blinks)", fixed(w_field.cpu_ms_per_s, 3) + " ms/s", "",
       ""},
      {"Wake-ups idle in that field", fixed(w_field.wakes_per_s, 2) + " /s",
       fixed(1000.0 / static_cast<double>(platform::graphics::BLINK_TICK.count()), 2) +
           " /s (floor: one a blink tick)",
       ratio(w_field.wakes_per_s, 1000.0 / static_cast<double>(platform::graphics::BLINK_TICK.count()))},
      {"CPU during the pause after a right answer", fixed(w_pause.cpu_ms_per_s, 3) + " ms/s", "", ""},
      {"Wake-ups during that pause", fixed(w_pause.wakes_per_s, 2) + " /s", "", ""},
  };
  std::ostringstream out;
  out << "| Figure | sumwise-window | beside | ratio |\n|---|---|---|---|\n";
  for (const Row& r : rows)
    out << "| " << r.figure << " | " << r.ours << " | " << r.peer << " | " << r.ratio << " |\n";
  out << "\nOn an Xvfb at 1280 x 800 (scale 2); wake-ups are voluntary context switches of every thread, CPU "
         "from /proc's schedstat; start-up runs from fork and exec until the title's name is on the screen. "
         "A blink tick costs two wake-ups: the "
         "program's own, and its wait for the X server to take the changed pixels.\n";
  publish(out.str(), results);
  return 0;
}

}  // namespace
}  // namespace sumwise::bench

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: " << argv[0] << " SUMWISE_WINDOW SUMWISE [RESULTS.md]\n";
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
