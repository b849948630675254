/*
 * Runs programs for window tests and looks at what they show on an X display. The Xvfb object
 * starts a server through spawn, learns its display number over a pipe and keeps its own Xlib
 * connection. Other programs go through the same spawn, and the pid it returns is handed to one of
 * the polling waits, which also reap the child. On a connection, find_window yields the window id
 * that ask_to_close and capture take.
 */
#include "tests/support/x_session.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace sumwise::testing {

namespace {

void pause_a_little() { std::this_thread::sleep_for(Millis{20}); }

}  // namespace

Xvfb::Xvfb() {
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string fd = std::to_string(fds[1]);
  pid_ = spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
  // The server holds its own copy of the write end. With ours closed, a server that dies early
  // gives end of file below instead of a read that blocks forever.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    return;
  }
  // The server writes its display number when it is ready for clients.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return;
  display_ = ":" + number;
  x_ = XOpenDisplay(display_.c_str());
}

Xvfb::~Xvfb() {
  // The connection closes while the server still runs: Xlib's default handler for a lost
  // connection exits the whole process.
  if (x_) XCloseDisplay(x_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    wait_exit(pid_, Millis{5000});
  }
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& stderr_path) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) vars.emplace_back(*e);
  for (const auto& v : env) {
    // The "=" keeps longer names apart: "TERM=xterm" gives "TERM=", which drops the old TERM entry
    // but leaves TERMINFO. A bare "TERM" gives the same prefix and is then not added back.
    const auto name = v.substr(0, v.find('=')) + "=";
    std::erase_if(vars, [&](const std::string& old) { return old.starts_with(name); });
    if (v.find('=') != std::string::npos) vars.push_back(v);
  }
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // These pointers reach into the strings of vars, so they are taken only once vars has stopped
  // changing.
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Quiet: the servers and tools talk on stderr about things of no concern.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Without a path the child shares the caller's standard error.
  if (!stderr_path.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int wait_exit(pid_t pid, Millis timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait is short; it reaps the child, which would
      // otherwise stay a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    pause_a_little();
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<int> wait_status(pid_t pid, Millis timeout, bool kill_if_late) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      // The child is neither killed nor reaped here, so the caller can wait on the same pid again.
      if (!kill_if_late) return std::nullopt;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(Millis{5});
  }
  // A child ended by SIGTERM (15) gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool run(const std::vector<std::string>& argv, const std::vector<std::string>& env, Millis timeout) {
  const pid_t pid = spawn(argv, env);
  return pid > 0 && wait_exit(pid, timeout) == 0;
}

std::optional<::Window> find_window(Display* x, const std::string& name, Millis timeout, Millis poll,
                                    ::Window skip) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // The test comes last, so even a zero timeout looks once.
  do {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    std::optional<::Window> found;
    // Only direct children of the root are listed, bottom of the stack first, so among equal names
    // the lowest window wins.
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &n)) {
      for (unsigned i = 0; i < n && !found; ++i) {
        char* title = nullptr;
        if (XFetchName(x, children[i], &title) && title) {
          if (name == title && children[i] != skip) found = children[i];
          XFree(title);
        }
      }
      if (children) XFree(children);
    }
    if (found) return found;
    std::this_thread::sleep_for(poll);
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

bool ask_to_close(Display* x, ::Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // A true result means the request was queued, not that the window closed.
  const bool sent = XSendEvent(x, w, False, NoEventMask, &e) != 0;
  XFlush(x);
  return sent;
}

std::optional<Capture> capture(Display* x, ::Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(x, w, &a)) return std::nullopt;
  return capture(x, w, 0, 0, a.width, a.height);
}

std::optional<Capture> capture(Display* x, ::Window w, int x0, int y0, int width, int height) {
  XWindowAttributes a{};
  // XGetImage on a window that is not viewable is a BadMatch error, which ends the process under
  // Xlib's default handler. The rectangle must lie inside the window for the same reason.
  if (!XGetWindowAttributes(x, w, &a) || a.map_state != IsViewable) return std::nullopt;
  XImage* image = XGetImage(x, w, x0, y0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  Capture c;
  c.width = width;
  c.height = height;
  c.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Rows are stored top to bottom without padding: at width 80, the pixel at x 3, y 2 has index
  // 163. The top byte is forced to 0xFF, so 0x102030 is stored as 0xFF102030.
  for (int y = 0; y < height; ++y)
    for (int px = 0; px < width; ++px)
      c.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)] =
          0xFF000000u | static_cast<std::uint32_t>(XGetPixel(image, px, y) & 0xFFFFFF);
  XDestroyImage(image);
  return c;
}

}  // namespace sumwise::testing
