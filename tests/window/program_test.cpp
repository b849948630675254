// The real sumwise-window on an Xvfb of the test's own: keys typed by
// xdotool, the window's picture read back into cells and checked.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <thread>

#include "platform/window/window.h"
#include "tests/support/cell_reader.h"
#include "tests/support/drill_view.h"
#include "tests/support/x_session.h"

namespace sumwise::testing {
namespace {

using platform::Cells;

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    pid = spawn({SUMWISE_WINDOW_PATH},
                {"DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
    ASSERT_GT(pid, 0);
    const auto w = find_window(server.x(), platform::window::Window::TITLE, Millis{15000});
    ASSERT_TRUE(w) << "no window appeared";
    window = *w;
  }
  void TearDown() override {
    if (pid > 0) wait_exit(pid, Millis{1});  // kills it if a test left it running
  }

  // The display as the window shows it now, through the scale and border.
  std::optional<Cells> screen() {
    const auto c = capture(server.x(), window);
    if (!c) return std::nullopt;
    const auto l = platform::window::layout_for(c->width, c->height);
    last_size = {c->width, c->height};
    return read_cells({c->pixels.data(), c->width, c->height, l.x, l.y, l.scale});
  }

  // Waits until the display shows what `ok` looks for; the last display
  // seen either way.
  Cells wait_for(const std::function<bool(const Cells&)>& ok, const char* what) {
    Cells seen{};
    const auto end = std::chrono::steady_clock::now() + Millis{10000};
    while (std::chrono::steady_clock::now() < end) {
      if (const auto s = screen()) {
        seen = *s;
        if (ok(seen)) return seen;
      }
      std::this_thread::sleep_for(Millis{50});
    }
    ADD_FAILURE() << "the window never showed " << what;
    return seen;
  }

  static std::function<bool(const Cells&)> shows(int row, int col, std::string text) {
    return [=](const Cells& c) {
      return cells_text(c, row, col, col + static_cast<int>(text.size()) - 1) == text;
    };
  }

  void type(const std::vector<std::string>& keys) {
    std::vector<std::string> argv{"xdotool", "key", "--delay", "60"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    ASSERT_TRUE(run(argv, {"DISPLAY=" + server.display()}));
  }
  static std::vector<std::string> digits(int n) {
    std::vector<std::string> keys;
    for (const char c : std::to_string(n)) keys.emplace_back(1, c);
    return keys;
  }

  Xvfb server;
  pid_t pid = -1;
  ::Window window = 0;
  std::pair<int, int> last_size;
};

TEST_F(Program, FromTheTitleThroughAWrongAndARightAnswerAndBackOut) {
  wait_for(shows(8, 30, "S   U   M   W   I   S   E !"), "the title");
  EXPECT_EQ(last_size, (std::pair{1280, 800})) << "twice the display, as the desktop allows";
  const Cells title = *screen();
  EXPECT_EQ(title[platform::cell_index(11, 35)], (platform::Cell{'A', 0x5E})) << "Add is highlighted";

  type({"Return"});
  wait_for(shows(16, 32, " 1 - Beginner  (0 - 5)  "), "the level window");

  type({"Return"});
  const Cells drill = wait_for([](const Cells& c) { return drill_on_display(c) == &drills::ADDITION_DRILL; },
                               "the addition drill");
  const auto a = read_big(drill, drills::ADDITION_DRILL, drills::Num::A);
  const auto b = read_big(drill, drills::ADDITION_DRILL, drills::Num::B);
  ASSERT_TRUE(a && b && *a >= 0 && *b >= 0) << "the two numbers of the problem";
  ASSERT_EQ(underlined(drill, drills::ADDITION_DRILL), drills::Num::C);

  auto keys = digits(*a + *b + 1);
  keys.emplace_back("Return");
  type(keys);
  wait_for(
      [](const Cells& c) { return read_message(c).find("Wrong answer - TRY AGAIN!") != std::string::npos; },
      "the wrong-answer message");

  keys = digits(*a + *b);
  keys.emplace_back("Return");
  type(keys);
  wait_for([](const Cells& c) { return read_message(c).find("YES!  You are right!") != std::string::npos; },
           "the praise");
  // The next problem: none right at the first try, out of one.
  wait_for([](const Cells& c) { return read_score(c) == 0 && read_problems(c) == 1; },
           "the score 0 out of 1");

  type({"Escape"});
  wait_for(shows(16, 32, " 1 - Beginner  (0 - 5)  "), "the level window again");
  type({"Escape"});
  wait_for([](const Cells& c) { return cells_text(c, 16, 32, 40) != " 1 - Begi"; },
           "the title without the window");
  type({"Escape"});
  EXPECT_EQ(wait_exit(pid, Millis{10000}), 0);
  pid = -1;
}

TEST_F(Program, AResizedWindowShowsTheDisplayAtTheLargestWholeScaleCentredOnBlack) {
  wait_for(shows(8, 30, "S   U   M   W   I   S   E !"), "the title");
  struct Case {
    int w, h;
    int scale, x, y;
  };
  for (const Case c : {Case{1000, 700, 1, 180, 150}, Case{1280, 800, 2, 0, 0}, Case{700, 460, 1, 30, 30}}) {
    SCOPED_TRACE(c.w);
    XResizeWindow(server.x(), window, static_cast<unsigned>(c.w), static_cast<unsigned>(c.h));
    XSync(server.x(), False);
    // The display reads back at the expected place and scale only.
    wait_for(
        [&](const Cells&) {
          const auto pic = capture(server.x(), window);
          if (!pic || pic->width != c.w || pic->height != c.h) return false;
          const Cells at = read_cells({pic->pixels.data(), pic->width, pic->height, c.x, c.y, c.scale});
          return cells_text(at, 8, 30, 56) == "S   U   M   W   I   S   E !" &&
                 (c.x == 0 || (pic->pixels[0] == 0xFF000000u && pic->pixels.back() == 0xFF000000u));
        },
        "the title at its new scale");
  }
  type({"Escape"});
  EXPECT_EQ(wait_exit(pid, Millis{10000}), 0);
  pid = -1;
}

TEST(ProgramArguments, AreRefusedWithAUsageLine) {
  EXPECT_EQ(wait_exit(spawn({SUMWISE_WINDOW_PATH, "--help"}), Millis{10000}), 2);
}

// Each way of ending from outside: the window's close button, Ctrl-C in the
// terminal it was started from, that terminal hanging up, a SIGTERM.
class Ending : public Program, public ::testing::WithParamInterface<int> {};

TEST_P(Ending, InTheMiddleOfADrillEndsTheRunCleanly) {
  wait_for(shows(8, 30, "S   U   M   W   I   S   E !"), "the title");
  type({"Return", "Return"});
  wait_for([](const Cells& c) { return drill_on_display(c) != nullptr; }, "a drill");
  if (GetParam() == 0) {
    ASSERT_TRUE(ask_to_close(server.x(), window));
  } else {
    ASSERT_EQ(kill(pid, GetParam()), 0);
  }
  // A signal is reported the shell's way; closing is a normal end.
  EXPECT_EQ(wait_exit(pid, Millis{10000}), GetParam() == 0 ? 0 : 128 + GetParam());
  pid = -1;
}

INSTANTIATE_TEST_SUITE_P(Program, Ending, ::testing::Values(0, SIGINT, SIGHUP, SIGTERM), [](const auto& p) {
  return std::string(p.param == 0        ? "CloseButton"
                     : p.param == SIGINT ? "SigInt"
                     : p.param == SIGHUP ? "SigHup"
                                         : "SigTerm");
});

}  // namespace
}  // namespace sumwise::testing
