// The window backend on a real X server (an Xvfb of the test's own): the
// Num Lock option, and keypad keys typed through the server.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/window/num_lock.h"
#include "platform/window/window.h"
#include "tests/support/x_session.h"
// Xlib's macros last: the program's own headers use their names.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace sumwise::platform::window {
namespace {

using testing::run;
using testing::Xvfb;

class OnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    window = Window::open(error);
    ASSERT_TRUE(window) << error;
    ASSERT_TRUE(num_lock(window->sdl_window()).has_value()) << "XKB gives the lock's state";
  }
  void TearDown() override { window.reset(); }

  // Types keys through the server, as a keyboard would.
  void type(const std::vector<std::string>& keys) {
    std::vector<std::string> argv{"xdotool", "key", "--clearmodifiers"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    ASSERT_TRUE(run(argv, {"DISPLAY=" + server.display()}));
  }

  Xvfb server;
  std::unique_ptr<Window> window;
};

TEST_F(OnX11, TheNumLockOptionSwitchesTheLockOnAndPutsItBack) {
  struct Case {
    const char* what;
    bool before;
    std::optional<bool> meanwhile;  // something else sets the lock while held
    bool after;
  };
  // Only a switch this program made is undone: a lock found on may belong
  // to another drill, and one switched off meanwhile was someone's choice.
  const Case cases[] = {
      {"off before", false, std::nullopt, false},
      {"on before", true, std::nullopt, true},
      {"off before, switched off meanwhile", false, false, false},
      {"on before, switched off meanwhile", true, false, false},
  };
  SDL_Window* w = window->sdl_window();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(set_num_lock(w, c.before));
    ASSERT_EQ(num_lock(w), c.before);
    window->hold_num_lock(true);
    EXPECT_EQ(num_lock(w), true);
    window->hold_num_lock(true);  // a second hold changes nothing
    if (c.meanwhile) set_num_lock(w, *c.meanwhile);
    window->hold_num_lock(false);
    EXPECT_EQ(num_lock(w), c.after);
    window->hold_num_lock(false);
    EXPECT_EQ(num_lock(w), c.after);
  }
}

TEST_F(OnX11, ClosingTheWindowWhileTheLockIsHeldPutsItBack) {
  SDL_Window* w = window->sdl_window();
  ASSERT_TRUE(set_num_lock(w, false));
  window->hold_num_lock(true);
  ASSERT_EQ(num_lock(w), true);
  window.reset();
  std::string error;
  window = Window::open(error);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(num_lock(window->sdl_window()), false);
}

// The exposure of the window's first showing comes before its first frame
// and is covered by it; one that comes after a frame is drawn again.
TEST_F(OnX11, TheFirstFrameCoversTheWindowsShowingAndALaterExposureIsDrawn) {
  Cells cells{};
  cells[0] = {'x', 0x1E};
  window->present(cells, Cursor{});
  EXPECT_EQ(window->frames(), 1);
  // The events of the opening are all taken here.
  window->sleep_until(window->monotonic_now() + Millis{300});
  EXPECT_EQ(window->frames(), 1) << "the showing drew the first frame again";
  // A window of another client over the top left corner, and away again.
  Display* x = server.x();
  XSetWindowAttributes over{};
  over.override_redirect = True;
  const ::Window cover = XCreateWindow(x, DefaultRootWindow(x), 0, 0, 100, 100, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect, &over);
  XMapWindow(x, cover);
  XSync(x, False);
  XDestroyWindow(x, cover);
  XSync(x, False);
  window->sleep_until(window->monotonic_now() + Millis{300});
  EXPECT_EQ(window->frames(), 2) << "the uncovered corner was not drawn again";
}

TEST(OnX11Crash, AFaultWhileTheLockIsHeldPutsItBack) {
  Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  const unsigned mask = XkbKeysymToModifiers(server.x(), XK_Num_Lock);
  const auto lock_on = [&] {
    XkbStateRec state{};
    XkbGetState(server.x(), XkbUseCoreKbd, &state);
    return (state.locked_mods & mask) != 0;
  };
  XkbLockModifiers(server.x(), XkbUseCoreKbd, mask, 0);
  XSync(server.x(), False);
  // The window in a process of its own, which faults while it holds the lock.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    auto window = Window::open(error);
    if (!window) _exit(99);
    window->hold_num_lock(true);
    if (num_lock(window->sdl_window()) != true) _exit(98);
    __builtin_trap();  // an illegal instruction: the kernel's SIGILL
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGILL);
  // The server reads what the dead process sent in its own time.
  for (int i = 0; i < 100 && lock_on(); ++i) usleep(20'000);
  EXPECT_FALSE(lock_on());
}

TEST_F(OnX11, AKeypadKeyIsADigitExactlyWhenTheLockMakesItTypeOne) {
  SDL_Window* w = window->sdl_window();
  // Let the window be mapped and focused before typing into it.
  window->present(Cells{}, Cursor{});
  window->sleep_until(window->monotonic_now() + Millis{300});
  struct Case {
    bool lock;
    const char* key;
    keys::KeyCode code;
  };
  const Case cases[] = {
      {true, "KP_7", '7'},
      {false, "KP_Home", keys::HOME},
      {true, "KP_0", '0'},
      {false, "KP_Insert", keys::INS},
      {true, "KP_Subtract", keys::KEYPAD_MINUS},
      {false, "KP_Enter", keys::ENTER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(set_num_lock(w, c.lock));
    type({c.key});
    EXPECT_EQ(window->read_key(), std::optional<keys::KeyCode>{c.code});
  }
  set_num_lock(w, false);
}

}  // namespace
}  // namespace sumwise::platform::window
