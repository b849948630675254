// The real sumwise-window on an Xvfb of the test's own, on a private session
// bus whose accessibility service says whether a screen reader is on, with a
// stand-in speech service that keeps what it is asked to say.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <thread>

#include "platform/window/window.h"
#include "tests/support/cell_reader.h"
#include "tests/support/speech_stand_in.h"
#include "tests/support/x_session.h"

namespace sumwise::testing {
namespace {

using platform::Cells;

class Speaking : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    ASSERT_FALSE(speech.address().empty()) << "the stand-in speech service has no socket";
  }
  void TearDown() override {
    if (pid <= 0) return;
    kill(-pid, SIGKILL);  // the bus and the program with it
    wait_exit(pid, Millis{1000});
  }

  // The program on a private bus with the stand-in's answers (`bus_options`
  // for sumwise_a11y_bus), or with no session bus at all when none.
  void start(std::optional<std::vector<std::string>> bus_options, const std::string& speech_address) {
    // A session of its own, so that a failed test can end all of it.
    std::vector<std::string> argv{"setsid"};
    if (bus_options) {
      argv.insert(argv.end(), {"dbus-run-session", "--config-file=" SUMWISE_SESSION_BUS_CONF, "--",
                               SUMWISE_A11Y_BUS_PATH});
      argv.insert(argv.end(), bus_options->begin(), bus_options->end());
      argv.emplace_back("--");
    }
    argv.emplace_back(SUMWISE_WINDOW_PATH);
    // No bus of the machine's own: the private one, or none.
    pid = spawn(argv, {"DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                       "SPEECHD_ADDRESS=" + speech_address,
                       "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=/nonexistent"});
    ASSERT_GT(pid, 0);
    const auto w = find_window(server.x(), platform::window::Window::TITLE, Millis{15000});
    ASSERT_TRUE(w) << "no window appeared";
    window = *w;
  }

  void type(const std::vector<std::string>& keys) {
    std::vector<std::string> argv{"xdotool", "key", "--delay", "60"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    ASSERT_TRUE(run(argv, {"DISPLAY=" + server.display()}));
  }

  std::optional<Cells> screen() {
    const auto c = capture(server.x(), window);
    if (!c) return std::nullopt;
    const auto l = platform::window::layout_for(c->width, c->height);
    return read_cells({c->pixels.data(), c->width, c->height, l.x, l.y, l.scale});
  }
  // Waits until the cell at row, col shows this character and attribute.
  bool shows(int row, int col, platform::Cell cell) {
    const auto end = std::chrono::steady_clock::now() + Millis{10000};
    while (std::chrono::steady_clock::now() < end) {
      if (const auto s = screen(); s && (*s)[platform::cell_index(row, col)] == cell) return true;
      std::this_thread::sleep_for(Millis{50});
    }
    return false;
  }

  // Into the level window and back out of the program: what a run that
  // says nothing goes through.
  void visit_the_level_window_and_leave() {
    ASSERT_TRUE(shows(11, 35, {'A', 0x5E})) << "the title";
    type({"Return"});
    ASSERT_TRUE(shows(16, 33, {'1', 0x1E})) << "the level window";
    type({"Escape"});
    ASSERT_TRUE(shows(11, 35, {'A', 0x5E})) << "the title again";
    type({"Escape"});
    EXPECT_EQ(wait_exit(pid, Millis{10000}), 0);
    pid = -1;
  }

  Xvfb server;
  SpeechStandIn speech;
  pid_t pid = -1;
  ::Window window = 0;
};

TEST_F(Speaking, WithTheScreenReaderOnTheDrillIsSpokenAsItGoes) {
  start(std::vector<std::string>{"--screen-reader=on"}, speech.address());
  ASSERT_TRUE(speech.wait_for(1, Millis{10000}));
  type({"Return"});
  ASSERT_TRUE(speech.wait_for(2, Millis{10000}));
  type({"Return"});
  ASSERT_TRUE(speech.wait_for(3, Millis{10000}));
  // The problem as said drives the answer: one more than the sum is wrong.
  std::smatch m;
  const std::string problem = speech.said()[2];
  ASSERT_TRUE(
      std::regex_match(problem, m, std::regex(R"(Score: 0 out of 0\. (\d+) plus (\d+) equals blank)")))
      << problem;
  const std::string wrong = std::to_string((std::stoi(m[1]) + std::stoi(m[2]) + 1) % 10);
  type({wrong, "Return"});
  ASSERT_TRUE(speech.wait_for(5, Millis{10000}));
  type({"Escape"});
  ASSERT_TRUE(speech.wait_for(7, Millis{10000}));
  type({"Escape"});
  ASSERT_TRUE(speech.wait_for(8, Millis{10000}));
  type({"Escape"});
  EXPECT_EQ(wait_exit(pid, Millis{10000}), 0);
  pid = -1;
  EXPECT_EQ(speech.said(), (std::vector<std::string>{
                               "Choose an operation: Addition, 1 of 4",
                               "Choose your level: 1 - Beginner (0 - 5), 1 of 4",
                               problem,
                               wrong,
                               "Wrong answer - TRY AGAIN!",
                               "Your final score was 0 %. Score: 0 out of 1",
                               "Choose your level: 1 - Beginner (0 - 5), 1 of 4",
                               "Choose an operation: Addition, 1 of 4",
                           }));
}

// Each way of there being no screen reader: the run goes on as ever and
// nothing reaches the speech service.
TEST_F(Speaking, NothingIsSaidWithoutAScreenReader) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> bus;
  };
  for (const Case& c : {Case{"the screen reader off", std::vector<std::string>{"--screen-reader=off"}},
                        Case{"no accessibility service on the bus", std::vector<std::string>{}},
                        Case{"no session bus", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    start(c.bus, speech.address());
    visit_the_level_window_and_leave();
    EXPECT_EQ(speech.connections(), 0);
  }
  EXPECT_TRUE(speech.said().empty());
}

TEST_F(Speaking, AMissingOrHungSpeechServiceIsSilenceAndHoldsNothingUp) {
  SpeechStandIn hung(false);
  ASSERT_FALSE(hung.address().empty());
  for (const std::string& address : {std::string("unix_socket:/nonexistent/speechd.sock"), hung.address()}) {
    SCOPED_TRACE(address);
    start(std::vector<std::string>{"--screen-reader=on"}, address);
    const auto started = std::chrono::steady_clock::now();
    visit_the_level_window_and_leave();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
  }
  EXPECT_GT(hung.connections(), 0) << "the hung service was asked";
}

// The level window's shadow, dark grey on black, is the faintest text a
// window shows before any drill.
TEST_F(Speaking, TheDesktopsHighContrastSettingBrightensTheFaintTexts) {
  start(std::vector<std::string>{"--contrast=high"}, speech.address());
  ASSERT_TRUE(shows(11, 35, {'A', 0x5E})) << "the title";
  type({"Return"});
  // Row 24 of the title's bottom border, column 30, in the shadow.
  const platform::Cell shadow{'-', 0x07};
  EXPECT_TRUE(shows(24, 30, shadow)) << "the shadow in light grey on black";
  type({"Escape", "Escape"});
  EXPECT_EQ(wait_exit(pid, Millis{10000}), 0);
  pid = -1;
}

}  // namespace
}  // namespace sumwise::testing
