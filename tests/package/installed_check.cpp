// Runs both editions as a Debian package installs them, from a root the
// packages were unpacked into: the terminal edition in a pseudo-terminal,
// the window edition on an Xvfb of its own.  Each must show its title
// screen and end with status 0 on Esc.  Prints one line per edition and
// exits 0 only when both passed.
//
//   sumwise_installed_check ROOT
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/window/window.h"
#include "tests/support/cell_reader.h"
#include "tests/support/drill_view.h"
#include "tests/support/pty_harness.h"
#include "tests/support/x_session.h"

namespace {

using namespace std::chrono_literals;
using sumwise::testing::Millis;

const std::string TITLE = "S   U   M   W   I   S   E !";  // row 8, from column 30

bool report(const char* edition, const std::string& failure) {
  if (failure.empty())
    std::printf("%s: title shown, Esc ends it with 0\n", edition);
  else
    std::printf("%s: FAILED: %s\n", edition, failure.c_str());
  return failure.empty();
}

std::string terminal_edition(const std::string& program) {
  sumwise::test::PtyHarness pty(program, sumwise::test::PtyHarness::Options{});
  if (!pty.wait_for_text(8, 30, TITLE, 10s)) return "no title screen:\n" + pty.dump();
  pty.send("\x1b");
  const auto status = pty.wait_exit(10s);
  if (!status) return "still running after Esc";
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
    return "ended with wait status " + std::to_string(*status);
  return "";
}

std::string window_edition(const std::string& program) {
  using namespace sumwise::testing;
  Xvfb server;
  if (server.display().empty()) return "Xvfb did not start";
  const std::string display = "DISPLAY=" + server.display();
  const pid_t pid = spawn({program}, {display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
  if (pid <= 0) return "cannot start it";
  const auto window = find_window(server.x(), sumwise::platform::window::Window::TITLE, Millis{15000});
  if (!window) return wait_exit(pid, Millis{1}), "no window appeared";
  bool shown = false;
  for (const auto end = std::chrono::steady_clock::now() + 10s;
       !shown && std::chrono::steady_clock::now() < end;) {
    if (const auto c = capture(server.x(), *window)) {
      const auto l = sumwise::platform::window::layout_for(c->width, c->height);
      const auto cells = read_cells({c->pixels.data(), c->width, c->height, l.x, l.y, l.scale});
      shown = cells_text(cells, 8, 30, 30 + static_cast<int>(TITLE.size()) - 1) == TITLE;
    }
    if (!shown) std::this_thread::sleep_for(50ms);
  }
  if (!shown) return wait_exit(pid, Millis{1}), "the window never showed the title";
  if (!run({"xdotool", "key", "Escape"}, {display})) return wait_exit(pid, Millis{1}), "xdotool failed";
  const int status = wait_exit(pid, Millis{10000});
  return status == 0 ? "" : "ended with status " + std::to_string(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sumwise_installed_check ROOT\n");
    return 2;
  }
  const std::string root = argv[1];
  const bool terminal = report("sumwise", terminal_edition(root + "/usr/games/sumwise"));
  const bool window = report("sumwise-window", window_edition(root + "/usr/games/sumwise-window"));
  return terminal && window ? 0 : 1;
}
