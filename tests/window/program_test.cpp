// The real sumwise-window on an Xvfb of the test's own: keys typed by
// xdotool, the window's picture read back into cells and checked, and the
// ways its run ends (signals, floods, a stopped server) with the Num Lock.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "platform/graphics/render.h"
#include "platform/window/window.h"
#include "screens/drill_screens.h"
#include "tests/support/cell_reader.h"
#include "tests/support/drill_view.h"
#include "tests/support/x_session.h"
// Xlib's macros last: gtest and the program's own headers use their names.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace sumwise::testing {
namespace {

using platform::Cells;

using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The keyboard's Num Lock as the server has it.
unsigned num_lock_mask(Display* x) { return XkbKeysymToModifiers(x, XK_Num_Lock); }
bool num_lock_on(Display* x) {
  XkbStateRec state{};
  XkbGetState(x, XkbUseCoreKbd, &state);
  return (state.locked_mods & num_lock_mask(x)) != 0;
}
void set_num_lock(Display* x, bool on) {
  XkbLockModifiers(x, XkbUseCoreKbd, num_lock_mask(x), on ? num_lock_mask(x) : 0);
  XSync(x, False);
}

// Times the process (all its threads) went to sleep and was woken, so far.
// Only its own waits count: a preemption by a busy machine is no wake-up.
long wake_ups(pid_t pid) {
  long n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream in(task.path() / "status");
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("voluntary_ctxt_switches:")) n += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return n;
}

// The processor time it has used so far (all its threads), in clock ticks:
// what a wait that spins instead of sleeping would spend.
long cpu_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat{std::istreambuf_iterator<char>(in), {}};
  // The fields after the name, which is in parentheses and may hold blanks:
  // the state is the third, the user and system times the 14th and 15th.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string skipped;
  for (int i = 3; i < 14; ++i) fields >> skipped;
  long utime = 0, stime = 0;
  fields >> utime >> stime;
  return utime + stime;
}

// The program on an Xvfb of the test's own, started by the test.
class OnXvfb : public ::testing::Test {
 public:
  void SetUp() override { ASSERT_FALSE(server.display().empty()) << "Xvfb did not start"; }
  void TearDown() override {
    if (pid > 0) wait_exit(pid, Millis{1});  // kills it if a test left it running
    if (!errors.empty()) std::remove(errors.c_str());
  }

  // Starts it with these variables (the display's and the dummy sound
  // driver's by default), its errors to a file, and waits for its window.
  void start(std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"}) {
    env.push_back("DISPLAY=" + server.display());
    errors = ::testing::TempDir() + "sumwise-window-errors-" + std::to_string(getpid()) + "-" +
             std::to_string(++started);
    pid = spawn({SUMWISE_WINDOW_PATH}, env, errors);
    ASSERT_GT(pid, 0);
    // Another one's window may be open already.
    const auto w =
        find_window(server.x(), platform::window::Window::TITLE, Millis{15000}, Millis{20}, window);
    ASSERT_TRUE(w) << "no window appeared";
    window = *w;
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

  // From the title: an operation's level window (by its letter), then a
  // level, up to the first problem of the drill.
  const drills::Operation* enter_drill(const std::string& operation = "a", const std::string& level = "1") {
    wait_for(shows(8, 30, "S   U   M   W   I   S   E !"), "the title");
    type({operation, "Return"});
    wait_for(shows(16, 32, " 1 - Beginner  (0 - 5)  "), "the level window");
    type({level, "Return"});
    const drills::Operation* op = nullptr;
    wait_for(
        [&](const Cells& c) {
          op = drill_on_display(c);
          return op != nullptr && posed_answer(c, *op).has_value();
        },
        "a drill's first problem");
    return op;
  }

  // Ends the run by Esc, as a child would, and gives its status.
  std::optional<int> leave_by_esc() {
    std::optional<int> status;
    for (int i = 0; i < 6 && !status; ++i) {
      type({"Escape"});
      status = wait_status(pid, Millis{1500}, i < 5);
    }
    pid = -1;
    return status;
  }

  Xvfb server;
  pid_t pid = -1;
  ::Window window = 0;
  std::pair<int, int> last_size;
  std::string errors;
  int started = 0;
};

class Program : public OnXvfb {
 protected:
  void SetUp() override {
    OnXvfb::SetUp();
    start();
  }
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

// What a blank cell shows over its scan lines: nothing, or the cursor in
// its colour as a tall block or an underline.  Anything else (a digit
// showing through, a cursor in another colour) is `other`.
enum class CursorSeen { none, block, underline, other };

CursorSeen cursor_in(const Capture& pic, int row, int col, std::uint8_t cell_colour,
                     std::uint8_t cursor_colour) {
  using namespace platform::graphics;
  const auto l = platform::window::layout_for(pic.width, pic.height);
  const std::uint32_t back = pack(PALETTE[cell_colour], PixelFormat::argb);
  const std::uint32_t cursor = pack(PALETTE[cursor_colour], PixelFormat::argb);
  int first_cursor_line = 16;
  for (int line = 0; line < 16; ++line) {
    bool all_back = true, all_cursor = true;
    for (int x = 0; x < 8; ++x) {
      const int px = l.x + ((col - 1) * 8 + x) * l.scale, py = l.y + ((row - 1) * 16 + line) * l.scale;
      const std::uint32_t p = pic.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(pic.width) +
                                         static_cast<std::size_t>(px)];
      all_back = all_back && p == back;
      all_cursor = all_cursor && p == cursor;
    }
    if (!all_back && !all_cursor) return CursorSeen::other;
    if (all_cursor && first_cursor_line == 16) first_cursor_line = line;
    if (all_back && first_cursor_line != 16) return CursorSeen::other;  // a gap under the cursor
  }
  return first_cursor_line == 16                                  ? CursorSeen::none
         : first_cursor_line == platform::graphics::BLOCK_TOP     ? CursorSeen::block
         : first_cursor_line == platform::graphics::UNDERLINE_TOP ? CursorSeen::underline
                                                                  : CursorSeen::other;
}

// Over at least two of the cursor's blinks: the cell shows only `want`
// (when the cursor is on) and its plain colour (when off), never a digit.
void expect_cursor(OnXvfb& t, int row, int col, std::uint8_t cell_colour, std::uint8_t cursor_colour,
                   CursorSeen want, const char* where) {
  SCOPED_TRACE(where);
  std::set<CursorSeen> seen;
  const auto end = Clock::now() + Millis{700};
  while (Clock::now() < end || seen.size() < 2) {
    if (Clock::now() > end + Millis{5000}) break;
    if (const auto pic = capture(t.server.x(), t.window))
      seen.insert(cursor_in(*pic, row, col, cell_colour, cursor_colour));
    std::this_thread::sleep_for(Millis{40});
  }
  EXPECT_EQ(seen, (std::set<CursorSeen>{CursorSeen::none, want}));
}

TEST_F(Program, TheDrillsEntryShowsItsCursorInAColourThatShowsAndNoDigit) {
  // Level 3 asks any of the three numbers: problems are answered until each
  // entry has been seen.
  const drills::Operation* op = enter_drill("a", "3");
  ASSERT_EQ(op, &drills::ADDITION_DRILL);
  const auto& look = screens::ADDITION_LOOK;
  // Blue on blue: the cursor in light grey, so that it shows.
  constexpr std::uint8_t BLUE = 1;
  constexpr std::uint8_t GREY = 7;
  std::set<drills::Num> asked_seen;
  for (int problem = 0; problem < 30 && asked_seen.size() < 3; ++problem) {
    const Cells drill =
        wait_for([&](const Cells& c) { return posed_answer(c, *op).has_value(); }, "a problem");
    const auto asked = underlined(drill, *op);
    const auto answer = posed_answer(drill, *op);
    ASSERT_TRUE(asked && answer);
    const int first = look.entry_col[drills::index(*asked)];
    const int last = first + look.entry_width[drills::index(*asked)] - 1;
    if (asked_seen.insert(*asked).second) {
      const std::string which = std::string("entry ") + "ABC"[drills::index(*asked)];
      expect_cursor(*this, 14, last, BLUE, GREY, CursorSeen::block, (which + ", calculator mode").c_str());
      type({"7"});  // typed, and hidden with the cursor over it
      expect_cursor(*this, 14, last, BLUE, GREY, CursorSeen::block, (which + ", a digit typed").c_str());
      type({"Insert"});
      expect_cursor(*this, 14, first, BLUE, GREY, CursorSeen::underline,
                    (which + ", positional mode").c_str());
      type({"Insert", "BackSpace"});  // back to calculator mode, the 7 gone
    }
    auto keys = digits(*answer);
    keys.emplace_back("Return");
    type(keys);
    wait_for([](const Cells& c) { return read_message(c).find("YES!  You are right!") != std::string::npos; },
             "the praise");
    wait_for([](const Cells& c) { return read_message(c).find("YES!") == std::string::npos; },
             "the next problem");
  }
  EXPECT_EQ(asked_seen.size(), 3u) << "each of A, B and C asked in 30 problems";
  EXPECT_EQ(leave_by_esc(), 0);
}

TEST_F(Program, TheLevelFourNumberShowsItsCursorAndTheMenusShowNone) {
  wait_for(shows(8, 30, "S   U   M   W   I   S   E !"), "the title");
  // Nothing blinks on the menus: every cell reads as itself, and the
  // picture stays the same over the cursor's blinks.
  const auto same_over_blinks = [&](const char* where) {
    SCOPED_TRACE(where);
    const auto first = capture(server.x(), window);
    ASSERT_TRUE(first);
    const auto l = platform::window::layout_for(first->width, first->height);
    const Cells cells = read_cells({first->pixels.data(), first->width, first->height, l.x, l.y, l.scale});
    int unreadable = 0;
    for (const auto& cell : cells) unreadable += cell == platform::Cell{0, 0};
    EXPECT_EQ(unreadable, 0);
    for (int i = 0; i < 8; ++i) {
      std::this_thread::sleep_for(Millis{90});
      const auto now = capture(server.x(), window);
      ASSERT_TRUE(now);
      EXPECT_TRUE(now->pixels == first->pixels) << "changed after " << (i + 1) * 90 << " ms";
    }
  };
  same_over_blinks("the title");
  type({"Return"});
  wait_for(shows(16, 32, " 1 - Beginner  (0 - 5)  "), "the level window");
  same_over_blinks("the level window");
  type({"4", "Return"});
  // The field, blank at first, is white on magenta while it is edited: the
  // cursor in its last column in white.
  constexpr std::uint8_t MAGENTA = 5, WHITE = 15;
  std::this_thread::sleep_for(Millis{300});
  expect_cursor(*this, 21, 52, MAGENTA, WHITE, CursorSeen::block, "the number at level 4");
  EXPECT_EQ(leave_by_esc(), 0);
}

TEST_F(OnXvfb, WaitingForAKeyWakesOnlyForTheCursorsBlink) {
  // The default sound driver: nothing of the sound system runs until a tone.
  start({"SDL_AUDIODRIVER"});
  wait_for(shows(8, 30, "S   U   M   W   I   S   E !"), "the title");
  std::this_thread::sleep_for(Millis{300});
  long before = wake_ups(pid);
  const long ticks = cpu_ticks(pid);
  std::this_thread::sleep_for(Millis{2000});
  EXPECT_EQ(wake_ups(pid) - before, 0) << "at the title, where nothing blinks";
  // 20 ms of the 2 s at most: nothing spins instead.
  EXPECT_LE(cpu_ticks(pid) - ticks, sysconf(_SC_CLK_TCK) / 50) << "at the title";

  enter_drill();
  std::this_thread::sleep_for(Millis{300});
  before = wake_ups(pid);
  std::this_thread::sleep_for(Millis{2000});
  // Eight blink ticks in 2 s; each wakes the wait and waits for the
  // server once to draw.
  const long woken = wake_ups(pid) - before;
  EXPECT_GE(woken, 4);
  EXPECT_LE(woken, 8 * 3 + 2) << "in a drill, where only the cursor blinks";
  EXPECT_EQ(leave_by_esc(), 0);
}

TEST_F(OnXvfb, WithoutASoundDeviceABeepIsSilentAndPrintsNothing) {
  // This machine has no sound card: the default driver finds no device.
  start({"SDL_AUDIODRIVER"});
  const drills::Operation* op = enter_drill();
  ASSERT_NE(op, nullptr);
  // A wrong answer beeps; three digits into a field of two beep for the third.
  const auto answer = posed_answer(*screen(), *op);
  ASSERT_TRUE(answer);
  auto keys = digits(*answer + 1);
  keys.insert(keys.end(), {"Return", "1", "2", "3"});
  type(keys);
  wait_for(
      [](const Cells& c) { return read_message(c).find("Wrong answer - TRY AGAIN!") != std::string::npos; },
      "the wrong-answer message");
  std::this_thread::sleep_for(Millis{600});
  EXPECT_EQ(leave_by_esc(), 0);
  EXPECT_EQ(read_file(errors), "");
}

TEST_F(OnXvfb, FullScreenWithoutAWindowManagerIsLaidOutForTheWindowsRealSize) {
  start();
  wait_for(shows(8, 30, "S   U   M   W   I   S   E !"), "the title");
  const Cells title = *screen();
  XResizeWindow(server.x(), window, 700, 460);
  XSync(server.x(), False);
  // The whole title, read where the window's own size puts it.
  const auto whole_title = [&](const Cells&) {
    const auto pic = capture(server.x(), window);
    if (!pic) return false;
    const auto l = platform::window::layout_for(pic->width, pic->height);
    return read_cells({pic->pixels.data(), pic->width, pic->height, l.x, l.y, l.scale}) == title;
  };
  wait_for(
      [&](const Cells& c) {
        return last_size == std::pair{700, 460} && whole_title(c);
      },
      "the title at 700 x 460");
  // No window manager: the window keeps its size through Alt-Enter, and the
  // display must fit what it has, going into full screen and out again.
  for (const char* step : {"into full screen", "out of it"}) {
    SCOPED_TRACE(step);
    type({"alt+Return"});
    std::this_thread::sleep_for(Millis{500});
    wait_for(whole_title, "the whole title in the window");
  }
  EXPECT_EQ(leave_by_esc(), 0);
}

TEST(ProgramWithoutADisplay, SaysSoInOneLineAndEndsAtOnce) {
  struct Case {
    std::vector<std::string> env;
    std::string why;  // what the line names
  };
  const Case cases[] = {
      {{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, "DISPLAY"},
      {{"DISPLAY=:9999", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, ":9999"},  // no such server
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string errors = ::testing::TempDir() + "sumwise-window-no-display-" + std::to_string(getpid());
    const auto started = Clock::now();
    const pid_t pid = spawn({SUMWISE_WINDOW_PATH}, c.env, errors);
    EXPECT_EQ(wait_status(pid, Millis{5000}), 1);
    EXPECT_LT(Clock::now() - started, Millis{SANITIZED ? 3000 : 1000});
    const std::string said = read_file(errors);
    std::remove(errors.c_str());
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(said.starts_with("sumwise-window: cannot open a window")) << said;
    EXPECT_NE(said.find(c.why), std::string::npos) << "and why: " << said;
  }
}

TEST(ProgramWithoutADisplay, UsesADriverTheUserNames) {
  const pid_t pid = spawn({SUMWISE_WINDOW_PATH},
                          {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(wait_status(pid, Millis{1500}, false), std::nullopt) << "it runs, drawing where it was told";
  kill(pid, SIGTERM);
  EXPECT_EQ(wait_status(pid, Millis{5000}), 128 + SIGTERM);
}

// Every fatal signal sent in a drill, where the Num Lock option holds the
// lock: the lock is put back, and the run ends with the signal's status.
struct Fatal {
  std::string name;
  int signal;
};

void PrintTo(const Fatal& f, std::ostream* os) { *os << f.name; }

std::vector<Fatal> fatal_signals() {
  std::vector<Fatal> v = {
      {"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT},     {"ILL", SIGILL},   {"TRAP", SIGTRAP},
      {"ABRT", SIGABRT}, {"BUS", SIGBUS},   {"FPE", SIGFPE},       {"USR1", SIGUSR1}, {"SEGV", SIGSEGV},
      {"USR2", SIGUSR2}, {"PIPE", SIGPIPE}, {"ALRM", SIGALRM},     {"TERM", SIGTERM}, {"STKFLT", SIGSTKFLT},
      {"XCPU", SIGXCPU}, {"XFSZ", SIGXFSZ}, {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF}, {"IO", SIGIO},
      {"PWR", SIGPWR},   {"SYS", SIGSYS},
  };
  v.push_back({"RTMIN", SIGRTMIN});
  v.push_back({"RTMIN5", SIGRTMIN + 5});
  v.push_back({"RTMAX", SIGRTMAX});
  return v;
}

class FatalSignal : public OnXvfb, public ::testing::WithParamInterface<Fatal> {};

TEST_P(FatalSignal, InADrillPutsTheNumLockBackAndEndsWithItsStatus) {
  set_num_lock(server.x(), false);
  start();
  enter_drill();
  ASSERT_TRUE(num_lock_on(server.x())) << "the drill's entry holds the lock on";
  ASSERT_EQ(kill(pid, GetParam().signal), 0);
  EXPECT_EQ(wait_status(pid, Millis{10000}), 128 + GetParam().signal);
  pid = -1;
  EXPECT_FALSE(num_lock_on(server.x()));
  EXPECT_EQ(read_file(errors).find("X Error"), std::string::npos) << read_file(errors);
}

INSTANTIATE_TEST_SUITE_P(Program, FatalSignal, ::testing::ValuesIn(fatal_signals()),
                         [](const ::testing::TestParamInfo<Fatal>& p) { return p.param.name; });

TEST_F(OnXvfb, TwoDrillsAtOnceLeaveTheLockOffWhicheverEndsFirst) {
  for (const bool first_ends_first : {true, false}) {
    SCOPED_TRACE(first_ends_first ? "the first ends first" : "the second ends first");
    set_num_lock(server.x(), false);
    start();
    enter_drill();
    const pid_t first = pid;
    // The second window opens over the first and takes the keys.
    start();
    enter_drill();
    const pid_t second = pid;
    EXPECT_TRUE(num_lock_on(server.x()));
    for (const pid_t p : first_ends_first ? std::vector{first, second} : std::vector{second, first}) {
      kill(p, SIGTERM);
      EXPECT_EQ(wait_status(p, Millis{10000}), 128 + SIGTERM);
    }
    pid = -1;
    EXPECT_FALSE(num_lock_on(server.x()));
  }
}

TEST_F(OnXvfb, SigtermWhileTheXServerIsStoppedEndsWithinASecond) {
  start();
  enter_drill();
  ASSERT_EQ(kill(server.pid(), SIGSTOP), 0);
  std::this_thread::sleep_for(Millis{300});  // the cursor's blink now waits on the server
  const auto sent = Clock::now();
  kill(pid, SIGTERM);
  const auto status = wait_status(pid, Millis{5000});
  const auto took = Clock::now() - sent;
  kill(server.pid(), SIGCONT);
  pid = -1;
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_LT(took, Millis{1000});
}

// Typing a flood takes xdotool seconds, and more on a loaded machine; the
// tests need only its end, not its speed.
constexpr Millis FLOOD_TYPED{60000};

// Keys faster than the drill takes them: at most 15 wait, so Esc gets
// through soon after, however many came before it.
class KeyFlood : public OnXvfb, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeyFlood, InADrillIsCutToWhatMayWaitAndEscStillEndsTheRun) {
  start();
  enter_drill();
  std::vector<std::string> keys{"xdotool", "key", "--delay", "0"};
  const std::string what = GetParam();
  // Each digit answer and Enter is a wrong answer and its pause.
  for (int i = 0; keys.size() < 4 + (what == "answers" ? 200u : 3000u); ++i) {
    if (what == "answers") {
      keys.emplace_back(i % 2 == 0 ? "9" : "Return");
    } else {
      keys.emplace_back(i % 3 == 0 ? "F5" : i % 3 == 1 ? "shift+Tab" : "ctrl+Home");
    }
  }
  ASSERT_TRUE(run(keys, {"DISPLAY=" + server.display()}, FLOOD_TYPED));
  const auto sent = Clock::now();
  const auto status = leave_by_esc();
  EXPECT_EQ(status, 0);
  EXPECT_LT(Clock::now() - sent, Millis{20000});
}

INSTANTIATE_TEST_SUITE_P(Program, KeyFlood, ::testing::Values("answers", "specials"));

TEST_F(Program, FifteenKeysWaitAndTheSixteenthIsDropped) {
  const drills::Operation* op = enter_drill();
  ASSERT_NE(op, nullptr);
  const auto answer = posed_answer(*screen(), *op);
  ASSERT_TRUE(answer);
  auto keys = digits(*answer);
  keys.emplace_back("Return");
  type(keys);
  wait_for([](const Cells& c) { return read_message(c).find("YES!  You are right!") != std::string::npos; },
           "the praise");
  // In the pause: fifteen keys of no use in a drill, then an answer no
  // level 1 problem has.  It finds no room, and is never checked.
  std::vector<std::string> burst{"xdotool", "key", "--delay", "0"};
  for (int i = 0; i < 15; ++i) burst.emplace_back("F5");
  burst.insert(burst.end(), {"9", "9", "Return"});
  ASSERT_TRUE(run(burst, {"DISPLAY=" + server.display()}));
  const auto wrong = [](const Cells& c) { return read_message(c).find("Wrong answer") != std::string::npos; };
  wait_for([](const Cells& c) { return read_message(c).find("YES!") == std::string::npos; },
           "the next problem");
  std::this_thread::sleep_for(Millis{1500});
  EXPECT_FALSE(wrong(*screen())) << "the answer behind fifteen keys was read";
  type({"9", "9", "Return"});
  wait_for(wrong, "the same answer typed on its own, checked");
  EXPECT_EQ(leave_by_esc(), 0);
}

TEST_F(OnXvfb, TenThousandDigitsTypedFastIntoADrillEndNothing) {
  start({"SDL_AUDIODRIVER"});
  enter_drill();
  std::string flood;
  for (int i = 0; i < 1000; ++i) flood += "1234567890";
  ASSERT_TRUE(run({"xdotool", "type", "--delay", "0", flood}, {"DISPLAY=" + server.display()}, FLOOD_TYPED));
  EXPECT_EQ(wait_status(pid, Millis{500}, false), std::nullopt) << "still running after the flood";
  EXPECT_EQ(leave_by_esc(), 0);
  EXPECT_EQ(read_file(errors), "");
}

// Each way of ending from outside, hundreds of times and eight at once, at
// moments spread over the way into a drill: only the status that way gives,
// never an X error.
TEST(ProgramEndings, EndCleanlyEveryTime) {
  constexpr int WORKERS = 8;
  const int runs_each_way = SANITIZED ? 60 : 200;
  const int ways[] = {0, SIGINT, SIGHUP, SIGTERM};
  std::mutex lock;
  std::vector<std::string> faults;
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < WORKERS; ++w) {
    workers.emplace_back([&, w] {
      Xvfb server;
      if (server.display().empty()) {
        std::lock_guard<std::mutex> hold(lock);
        faults.emplace_back("Xvfb did not start");
        return;
      }
      std::mt19937 random(static_cast<unsigned>(w));
      const std::string errors = ::testing::TempDir() + "sumwise-window-endings-" + std::to_string(getpid()) +
                                 "-" + std::to_string(w);
      for (int i = w; i < runs_each_way * 4; i += WORKERS) {
        const int way = ways[i % 4];
        const pid_t pid =
            spawn({SUMWISE_WINDOW_PATH}, {"DISPLAY=" + server.display(), "SDL_AUDIODRIVER=dummy"}, errors);
        const auto window =
            find_window(server.x(), platform::window::Window::TITLE, Millis{15000}, Millis{5});
        if (window) {
          run({"xdotool", "key", "--delay", "0", "Return", "Return"}, {"DISPLAY=" + server.display()});
          std::this_thread::sleep_for(Millis{std::uniform_int_distribution<int>(0, 250)(random)});
          if (way == 0) {
            ask_to_close(server.x(), *window);
          } else {
            kill(pid, way);
          }
        }
        const auto status = wait_status(pid, Millis{10000});
        const std::string said = read_file(errors);
        if (!window || status != (way == 0 ? 0 : 128 + way) || said.find("X Error") != std::string::npos) {
          std::lock_guard<std::mutex> hold(lock);
          faults.push_back("way " + std::to_string(way) + ": status " +
                           (status ? std::to_string(*status) : "none") + (window ? "" : ", no window") +
                           ": " + said.substr(0, 300));
        }
        ++done;
      }
      std::remove(errors.c_str());
    });
  }
  for (auto& t : workers) t.join();
  EXPECT_EQ(done, runs_each_way * 4);
  EXPECT_TRUE(faults.empty()) << faults.size()
                              << " bad endings, the first: " << (faults.empty() ? "" : faults[0]);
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
