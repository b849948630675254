// A virtual X display of the test's own, programs run on it, and pictures
// of its windows: what the window tests need to drive the real program.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sumwise::testing {

using Millis = std::chrono::milliseconds;

// An Xvfb on a display number it picks itself, stopped when this goes.
class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // ":N", empty when the server did not start.
  [[nodiscard]] const std::string& display() const { return display_; }
  // A connection of the test's own (for pictures and window lookups).
  [[nodiscard]] Display* x() const { return x_; }
  // The server's process, to stop and continue it.
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  Display* x_ = nullptr;
};

// Starts a program with these variables added to the environment ("NAME"
// alone takes NAME out of it), its standard error to a file when one is named.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
            const std::string& stderr_path = {});
// The exit status, -1 for a signal or when it has not ended in time (it is
// then killed).
int wait_exit(pid_t pid, Millis timeout);
// The status as a shell reports it (the exit status, or 128 + the signal);
// empty when it has not ended in time (it is then killed, unless told not to).
std::optional<int> wait_status(pid_t pid, Millis timeout, bool kill_if_late = true);
// Runs a program to its end, killed if it takes longer than `timeout`; true
// when it exits 0.
bool run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
         Millis timeout = Millis{10000});

// The first top-level window with this name (other than `skip`), looking
// every `poll` for up to `timeout`.
std::optional<::Window> find_window(Display* x, const std::string& name, Millis timeout,
                                    Millis poll = Millis{20}, ::Window skip = 0);

// Asks the window to close, as a window manager does for its close button.
bool ask_to_close(Display* x, ::Window w);

struct Capture {
  std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB
  int width = 0;
  int height = 0;
};
// The whole window, or the part of it from (x0, y0) of the given size.
std::optional<Capture> capture(Display* x, ::Window w);
std::optional<Capture> capture(Display* x, ::Window w, int x0, int y0, int width, int height);

}  // namespace sumwise::testing
