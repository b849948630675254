// The terminal backend end to end: a small program on it (probe.cpp) in a
// pseudo-terminal, watched through an emulated screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/support/pty_harness.h"

namespace sumwise::test {
namespace {

PtyHarness::Options sized(int rows, int cols) {
  PtyHarness::Options o;
  o.rows = rows;
  o.cols = cols;
  return o;
}

PtyHarness::Options with_env(std::vector<std::string> env) {
  PtyHarness::Options o;
  o.env = std::move(env);
  return o;
}

class Backend : public testing::Test {
 protected:
  void start(PtyHarness::Options options = {}) {
    if (options.before.empty()) options.before = "shell$ ";
    pty = std::make_unique<PtyHarness>(PROBE_PATH, options);
  }
  void start_and_wait(PtyHarness::Options options = {}) {
    start(std::move(options));
    ASSERT_TRUE(pty->wait_for_text(1, 1, "PROBE")) << pty->dump();
    ASSERT_TRUE(pty->wait_for_text(12, 1, "KEYS:")) << pty->dump();
    // The cursor is the last thing a present sends.
    ASSERT_TRUE(pty->wait_until([&] {
      const auto c = pty->cursor();
      return c.visible && c.shape == 2 && c.row == 10 && c.col == 5;
    })) << pty->dump();
  }
  // The key codes the probe has shown, after "KEYS:".
  std::string keys() const {
    std::string s = pty->text(12).substr(5);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
  }
  bool wait_keys(const std::string& expected) {
    return pty->wait_until([&] { return keys() == expected; });
  }
  // The terminal is as the shell left it: modes, screen and cursor.
  void expect_restored() const {
    EXPECT_TRUE(same_modes(pty->modes(), pty->initial_modes()));
    EXPECT_FALSE(pty->alt_screen());
    EXPECT_EQ(pty->text(1, 1, 7), "shell$ ") << pty->dump();
    EXPECT_TRUE(pty->cursor().visible);
  }

  std::unique_ptr<PtyHarness> pty;
};

TEST_F(Backend, DrawsOnTheAlternateScreenAndGivesTheScreenBack) {
  start_and_wait();
  EXPECT_TRUE(pty->alt_screen());
  EXPECT_FALSE(same_modes(pty->modes(), pty->initial_modes()));
  pty->send("q");
  const auto status = pty->wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  expect_restored();
}

// The harness keeps what the child used (the benchmarks read it); a child
// still running has no usage yet.
TEST_F(Backend, HarnessKeepsTheEndedChildsUsage) {
  start_and_wait();
  EXPECT_FALSE(pty->usage());
  EXPECT_GT(pty->peak_memory_kib(), 0);
  pty->send("q");
  ASSERT_TRUE(pty->wait_exit());
  ASSERT_TRUE(pty->usage());
  EXPECT_GT(pty->usage()->ru_maxrss, 0);
}

TEST_F(Backend, EveryCodePage437CharacterAndAttribute) {
  start_and_wait();
  for (int i = 0; i < 256; ++i) {
    const int row = 2 + i / 64, col = 1 + i % 64;
    EXPECT_EQ(pty->ch(row, col), i == 0 ? ' ' : i) << "character " << i;
    EXPECT_EQ(pty->cell(row, col).unicode,
              i == 0 ? 0x20U : static_cast<std::uint32_t>(platform::CP437_TO_UNICODE[i]))
        << "character " << i;
    EXPECT_EQ(pty->attr(row, col), 0x1F) << "character " << i;
  }
  for (int i = 0; i < 128; ++i) {
    EXPECT_EQ(pty->attr(7 + i / 64, 1 + i % 64), i) << "attribute " << i;
  }
  EXPECT_EQ(pty->attr(9, 1), 0x8E);  // blinking yellow
  EXPECT_EQ(pty->ch(25, 80), 'Z');   // the last cell of all
  EXPECT_EQ(pty->attr(25, 80), 0x4F);
}

TEST_F(Backend, KeysArriveDecoded) {
  start_and_wait();
  const std::pair<const char*, const char*> sends[] = {
      {"a", "97"},
      {"\x1b[A", "262"},
      {"\x1bOM", "257"},
      {"\x1b[27;5;13~", "280"},
      {"\x1b[13;2u", "274"},
      {"\x1b[1;5P", "2561"},
      {"\xc3\xa9", "130"},
      {"\x1b[99~", ""},  // unknown: nothing
      {"\x1b" "a", "1089"},
  };
  std::string expected;
  for (const auto& [bytes, code] : sends) {
    pty->send(bytes);
    if (*code == '\0') continue;
    expected += (expected.empty() ? "" : " ") + std::string(code);
    ASSERT_TRUE(wait_keys(expected)) << bytes + 1 << "\n" << pty->dump();
  }
  pty->send("\x1b");  // alone: Esc once its wait is over
  EXPECT_TRUE(wait_keys(expected + " 256")) << pty->dump();
}

TEST_F(Backend, KeyboardProtocolIsTurnedOnOnlyWhenTheTerminalAnswersAndOffAtTheEnd) {
  // libvterm answers the device-attributes query but not the keyboard one.
  start_and_wait();
  // The cursor style on the shell's screen, the rest on ours, the device
  // attributes last: their answer says all are in.
  const std::size_t style = pty->output().find("\x1bP$q q\x1b\\");
  const std::size_t screen = pty->output().find("\x1b[?1049h");
  const std::size_t asked = pty->output().find("\x1b[?u\x1b[?2026$p");
  const std::size_t last = pty->output().find("\x1b[c", asked);
  EXPECT_LT(style, screen);
  EXPECT_NE(screen, std::string::npos);
  EXPECT_LT(screen, asked);
  EXPECT_NE(last, std::string::npos);
  EXPECT_EQ(pty->output().find("\x1b[>1u"), std::string::npos);
  // The terminal's answer may come after the first screen: it still counts.
  pty->send("\x1b[?0u");
  pty->send("a");
  ASSERT_TRUE(wait_keys("97")) << pty->dump();
  EXPECT_NE(pty->output().find("\x1b[>1u"), std::string::npos);
  pty->send("q");
  ASSERT_TRUE(pty->wait_exit().has_value());
  const std::size_t pushed = pty->output().find("\x1b[>1u");
  EXPECT_NE(pty->output().find("\x1b[<u", pushed), std::string::npos);
}

TEST_F(Backend, EscTypedDuringASleepStaysEsc) {
  start_and_wait();
  pty->send("s");
  ASSERT_TRUE(pty->wait_for_text(14, 1, "SLEEPING"));
  pty->send("\x1b");
  // A gap far over the Esc wait, well inside the probe's sleep.
  pty->wait_until([] { return false; }, 300ms);
  pty->send("5");
  ASSERT_TRUE(pty->wait_for_text(14, 1, "AWAKE"));
  EXPECT_TRUE(wait_keys("115 256 53")) << pty->dump();
}

// A modified Esc has its own code only if nothing is waiting behind it when
// the program takes it, also when what waits came in a later read.
TEST_F(Backend, ShiftEscReadWithAKeyBehindItIsEsc) {
  const struct {
    const char* after;  // typed 300 ms after Shift-Esc, during the pause
    const char* keys;
  } cases[] = {{"", "115 273"}, {"5", "115 256 53"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    start_and_wait();
    pty->send("s");
    ASSERT_TRUE(pty->wait_for_text(14, 1, "SLEEPING"));
    pty->send("\x1b[27;2;27~");
    pty->wait_until([] { return false; }, 300ms);
    pty->send(c.after);
    ASSERT_TRUE(pty->wait_for_text(14, 1, "AWAKE"));
    EXPECT_TRUE(wait_keys(c.keys)) << pty->dump();
    pty->send("q");
    ASSERT_TRUE(pty->wait_exit().has_value());
  }
}

TEST_F(Backend, CursorShapesAndPosition) {
  start_and_wait();
  EXPECT_TRUE(pty->wait_until([&] {
    const auto c = pty->cursor();
    return c.visible && c.shape == 2 && c.row == 10 && c.col == 5;  // underline
  }));
  pty->send("c");
  EXPECT_TRUE(pty->wait_until([&] { return pty->cursor().shape == 1; }));  // block
  pty->send("m");
  EXPECT_TRUE(pty->wait_until([&] { return pty->cursor().row == 20 && pty->cursor().col == 70; }));
  pty->send("h");
  EXPECT_TRUE(pty->wait_until([&] { return !pty->cursor().visible; }));
}

TEST_F(Backend, ToneRingsTheBell) {
  start_and_wait();
  EXPECT_EQ(pty->bells(), 0);
  pty->send("b");
  EXPECT_TRUE(pty->wait_until([&] { return pty->bells() == 1; }));
}

TEST_F(Backend, OnlyChangedCellsAreSent) {
  start_and_wait();
  const std::size_t before = pty->bytes_received();
  pty->send("a");
  ASSERT_TRUE(wait_keys("97"));
  pty->wait_until([] { return false; }, 100ms);  // anything still on its way
  // Three cells changed; a whole repaint would be thousands of bytes.
  EXPECT_LT(pty->bytes_received() - before, 100U);
}

struct Ending {
  const char* name;
  int signal;         // sent to the process, or 0
  const char* bytes;  // typed, if no signal
  int status;
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class Endings : public Backend, public testing::WithParamInterface<Ending> {};

TEST_P(Endings, EndTheRunAndRestoreTheTerminal) {
  const Ending& e = GetParam();
  start_and_wait();
  if (e.signal != 0) pty->signal(e.signal);
  else pty->send(e.bytes);
  const auto status = pty->wait_exit();
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), e.status);
  expect_restored();
}

INSTANTIATE_TEST_SUITE_P(Backend, Endings,
                         testing::Values(Ending{"CtrlC", 0, "\x03", 128 + SIGINT},
                                         Ending{"KittyCtrlC", 0, "\x1b[99;5u", 128 + SIGINT},
                                         Ending{"SIGINT", SIGINT, nullptr, 128 + SIGINT},
                                         Ending{"SIGTERM", SIGTERM, nullptr, 128 + SIGTERM},
                                         Ending{"SIGHUP", SIGHUP, nullptr, 128 + SIGHUP},
                                         Ending{"SIGQUIT", SIGQUIT, nullptr, 128 + SIGQUIT}),
                         [](const testing::TestParamInfo<Ending>& p) { return std::string(p.param.name); });

TEST_F(Backend, StopSignalEndsASleep) {
  start_and_wait();
  pty->send("s");
  ASSERT_TRUE(pty->wait_for_text(14, 1, "SLEEPING"));
  pty->signal(SIGTERM);
  const auto status = pty->wait_exit(1000ms);  // well before the sleep's end
  ASSERT_TRUE(status);
  EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM);
}

TEST_F(Backend, ClosingTheTerminalEndsTheProgram) {
  start_and_wait();
  pty->close_master();
  const auto status = pty->wait_exit();
  ASSERT_TRUE(status) << "still running after the hang-up";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGHUP) << *status;
}

TEST_F(Backend, CrashRestoresTheTerminal) {
  start_and_wait();
  pty->send("x");  // abort()
  const auto status = pty->wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGABRT) << *status;
  expect_restored();
}

PtyHarness::Options as_job() {
  PtyHarness::Options o;
  o.job_control = true;
  return o;
}

TEST_F(Backend, CtrlZSuspendsAndAResumeRedraws) {
  start_and_wait(as_job());
  pty->send("a");
  ASSERT_TRUE(wait_keys("97"));
  pty->send("\x1a");
  ASSERT_TRUE(pty->wait_stopped());
  pty->wait_until([&] { return !pty->alt_screen(); }, 2s);
  EXPECT_TRUE(same_modes(pty->modes(), pty->initial_modes()));
  EXPECT_FALSE(pty->alt_screen());
  pty->signal(SIGCONT);
  ASSERT_TRUE(pty->wait_until([&] { return pty->alt_screen() && pty->text(1, 1, 5) == "PROBE"; }))
      << pty->dump();
  EXPECT_TRUE(wait_keys("97"));
  pty->send("7");
  EXPECT_TRUE(wait_keys("97 55"));
}

// A snapshot of the 80x25 display at an offset, characters and attributes.
std::string snapshot(const PtyHarness& pty, int top = 0, int left = 0) {
  std::string s;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const auto cell = pty.cell(top + r, left + c);
      s.push_back(static_cast<char>(cell.ch));
      s.push_back(static_cast<char>(cell.attr));
    }
  }
  return s;
}

bool shows_notice(const PtyHarness& pty) { return pty.dump().find("at least 80 x 24") != std::string::npos; }

TEST_F(Backend, TooSmallShowsANoticeAndGrowingBackRedrawsExactly) {
  start_and_wait();
  pty->send("ab");
  ASSERT_TRUE(wait_keys("97 98"));
  const std::string before = snapshot(*pty);
  pty->resize(20, 60);
  ASSERT_TRUE(pty->wait_until([&] { return shows_notice(*pty); })) << pty->dump();
  // Unseen: they must do nothing ('x' would abort).
  ASSERT_TRUE(pty->send_and_wait_read("xyz\x1b[A")) << "the keys were never read";
  pty->resize(25, 80);
  ASSERT_TRUE(pty->wait_until([&] { return snapshot(*pty) == before; })) << pty->dump();
  pty->send("c");  // still the same run
  EXPECT_TRUE(wait_keys("97 98 99")) << pty->dump();
}

// Keys typed while the display was seen are not lost to the notice: they
// wait until it is seen again.
TEST_F(Backend, KeysTypedBeforeTheNoticeWaitForTheDisplay) {
  start_and_wait();
  pty->send("s");
  ASSERT_TRUE(pty->wait_for_text(14, 1, "SLEEPING"));
  ASSERT_TRUE(pty->send_and_wait_read("d"));  // read while the display is seen
  pty->resize(20, 60);
  ASSERT_TRUE(pty->wait_until([&] { return shows_notice(*pty); })) << pty->dump();
  pty->wait_until([] { return false; }, 1700ms);  // the sleep ends meanwhile
  EXPECT_TRUE(shows_notice(*pty)) << pty->dump();
  pty->resize(25, 80);
  ASSERT_TRUE(pty->wait_for_text(14, 1, "AWAKE")) << pty->dump();
  EXPECT_TRUE(wait_keys("115 100")) << pty->dump();
}

TEST_F(Backend, StartingTooSmallShowsTheNoticeUntilTheWindowGrows) {
  start(sized(20, 60));
  ASSERT_TRUE(pty->wait_until([&] { return shows_notice(*pty); })) << pty->dump();
  pty->resize(25, 80);
  EXPECT_TRUE(pty->wait_for_text(1, 1, "PROBE")) << pty->dump();
}

TEST_F(Backend, ALargerWindowShowsTheDisplayCentred) {
  start(sized(31, 100));
  ASSERT_TRUE(pty->wait_for_text(15, 11, "KEYS:")) << pty->dump();
  EXPECT_EQ(pty->text(4, 11, 15), "PROBE");
  EXPECT_EQ(pty->ch(28, 90), 'Z');
  EXPECT_EQ(pty->text(1), std::string(100, ' '));
  EXPECT_EQ(pty->text(30, 1, 10), std::string(10, ' '));
  pty->resize(25, 80);
  EXPECT_TRUE(pty->wait_for_text(1, 1, "PROBE")) << pty->dump();
}

TEST_F(Backend, UnknownTerminalTypeIsRefused) {
  start(with_env({"TERM=no-such-terminal", "LC_ALL=C.UTF-8"}));
  const auto status = pty->wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
  EXPECT_NE(pty->dump().find("'no-such-terminal' is not known"), std::string::npos) << pty->dump();
}

// Plain characters where the locale is not UTF-8; UTF-8 where its name says
// so, installed or not (the terminal is set up by the name).
TEST_F(Backend, TheLocaleSaysWhetherTheTerminalTakesUtf8) {
  struct Case {
    std::vector<std::string> locale;
    char32_t e_acute;  // how 0x82 shows
  };
  const Case cases[] = {
      {{"LC_ALL=C"}, U'e'},
      {{"LC_ALL=C.UTF-8"}, U'\u00e9'},
      {{"LANG=xx_XX.UTF-8"}, U'\u00e9'},  // no such locale anywhere
      {{"LC_ALL=C", "LANG=C.UTF-8"}, U'e'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.back());
    std::vector<std::string> env = {"TERM=xterm-256color"};
    env.insert(env.end(), c.locale.begin(), c.locale.end());
    start(with_env(env));
    ASSERT_TRUE(pty->wait_for_text(12, 1, "KEYS:")) << pty->dump();
    // Box characters alike either way (through the line-drawing set where
    // not UTF-8), the rest as the locale has it.
    EXPECT_EQ(pty->cell(2 + 0xC4 / 64, 1 + 0xC4 % 64).unicode, 0x2500U);  // ─
    EXPECT_EQ(pty->cell(2 + 0xDA / 64, 1 + 0xDA % 64).unicode, 0x250CU);  // ┌
    EXPECT_EQ(pty->cell(2 + 0x82 / 64, 1 + 0x82 % 64).unicode, static_cast<std::uint32_t>(c.e_acute));
  }
}

// A continue without our own stop goes out and in again keeping our modes:
// in the terminal's own, a key typed meanwhile would be echoed onto the
// shell's screen, and a Ctrl-C or Ctrl-Z would be its signal.  A stop gives
// them back, once.
TEST_F(Backend, AContinueWithoutAStopKeepsOurModes) {
  start_and_wait(as_job());
  const auto ways_in = [&] {
    const std::string& out = pty->output();
    int n = 0;
    for (auto at = out.find("\x1b[?1049h"); at != std::string::npos; at = out.find("\x1b[?1049h", at + 1)) ++n;
    return n;
  };
  pty->signal(SIGCONT);
  ASSERT_TRUE(pty->wait_until([&] { return ways_in() == 2; })) << pty->dump();
  pty->send("a");
  ASSERT_TRUE(wait_keys("97")) << pty->dump();
  EXPECT_EQ(pty->text(13, 1, 13), "GIVEN BACK: 0");
  pty->send("\x1a");
  ASSERT_TRUE(pty->wait_stopped());
  pty->signal(SIGCONT);
  pty->send("a");
  ASSERT_TRUE(wait_keys("97 97")) << pty->dump();
  EXPECT_EQ(pty->text(13, 1, 13), "GIVEN BACK: 1");
}

TEST_F(Backend, CtrlZWithoutJobControlGoesOn) {
  start_and_wait();  // the harness's child leads a group no shell will continue
  pty->send("\x1a");
  pty->send("a");
  ASSERT_TRUE(wait_keys("97")) << pty->dump();
  EXPECT_TRUE(pty->running());
  EXPECT_TRUE(pty->alt_screen());
}

// Pushes and pops of the keyboard protocol in what the program wrote: never
// more than one push deep, and none left at the end.
void expect_balanced_pushes(const std::string& out, int at_least) {
  int depth = 0, pushes = 0, deepest = 0;
  std::size_t deepest_at = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 5, "\x1b[>1u") == 0) ++depth, ++pushes;
    if (out.compare(i, 4, "\x1b[<u") == 0) --depth;
    if (depth > deepest) deepest = depth, deepest_at = i;
    ASSERT_GE(depth, 0) << "a pop without its push at byte " << i;
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(deepest, 1) << "the deepest push at byte " << deepest_at << " of " << out.size();
  EXPECT_GE(pushes, at_least);
}

TEST_F(Backend, EveryKeyboardPushHasItsPop) {
  start_and_wait(as_job());
  pty->send("\x1b[?0u");  // the terminal has the keyboard protocol
  pty->send("a");
  ASSERT_TRUE(wait_keys("97"));
  std::string expected = "97";
  for (int i = 0; i < 3; ++i) {
    pty->send("\x1a");
    ASSERT_TRUE(pty->wait_stopped());
    pty->signal(SIGCONT);
    pty->send("a");
    expected += " 97";
    ASSERT_TRUE(wait_keys(expected)) << pty->dump();
    pty->signal(SIGCONT);  // and a stray one
    pty->send("b");
    expected += " 98";
    ASSERT_TRUE(wait_keys(expected)) << pty->dump();
  }
  pty->send("q");
  ASSERT_TRUE(pty->wait_exit());
  expect_balanced_pushes(pty->output(), 4);
  expect_restored();
}

TEST_F(Backend, AtMostFifteenKeysWait) {
  start_and_wait();
  pty->send("s");
  ASSERT_TRUE(pty->wait_for_text(14, 1, "SLEEPING"));
  pty->send("abcdefghijklmnopqrst");  // twenty while nothing reads them
  ASSERT_TRUE(pty->wait_for_text(14, 1, "AWAKE", 5s));
  std::string fifteen = "115";
  for (int k = 'a'; k < 'a' + 15; ++k) fifteen += " " + std::to_string(k);
  ASSERT_TRUE(wait_keys(fifteen)) << pty->dump();
  pty->send("z");  // and the next is taken again
  EXPECT_TRUE(wait_keys(fifteen + " 122")) << pty->dump();
}

TEST_F(Backend, MouseReportingLeftOnIsSwitchedOff) {
  PtyHarness::Options o;
  o.before = "shell$ \x1b[?1002h\x1b[?1006h";  // as a program that crashed left it
  start(o);
  ASSERT_NE(pty->mouse(), 0);
  ASSERT_TRUE(pty->wait_for_text(1, 1, "PROBE")) << pty->dump();
  EXPECT_EQ(pty->mouse(), 0);
}

TEST_F(Backend, TheQueriesAnswerNeverReachesTheShell) {
  PtyHarness::Options o;
  o.hold_answers = true;  // a slow link: the answer comes after the program wants to end
  start(o);
  ASSERT_TRUE(pty->wait_for_text(1, 1, "PROBE")) << pty->dump();
  pty->send("q");
  pty->wait_until([] { return false; }, 100ms);
  pty->release_answers();
  const auto status = pty->wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_EQ(pty->unread_input(), "");
  expect_restored();
}

TEST_F(Backend, TheTerminalsOwnCursorStyleIsPutBack) {
  PtyHarness::Options o;
  o.hold_answers = true;  // ours below stand for the emulator's
  start(o);
  ASSERT_TRUE(pty->wait_for_text(1, 1, "PROBE")) << pty->dump();
  pty->send("\x1bP1$r6 q\x1b\\\x1b[?62;22c");  // a steady bar, then the device attributes
  pty->send("a");
  ASSERT_TRUE(wait_keys("97")) << pty->dump();
  pty->send("q");
  ASSERT_TRUE(pty->wait_exit());
  EXPECT_EQ(pty->cursor().shape, 3) << "libvterm's bar";
  EXPECT_EQ(pty->output().find("\x1b[0 q"), std::string::npos);
}

// The cursor styles set from the last way out on (the end of the run).
std::vector<std::string> styles_at_the_end(const std::string& out) {
  std::vector<std::string> found;
  const std::size_t from = out.rfind("\x1b[?1049l");
  for (std::size_t i = from == std::string::npos ? out.size() : from; i < out.size(); ++i) {
    if (out.compare(i, 2, "\x1b[") != 0) continue;
    std::size_t j = i + 2;
    while (j < out.size() && out[j] >= '0' && out[j] <= '9') ++j;
    if (out.compare(j, 2, " q") == 0) found.push_back(out.substr(i, j + 2 - i));
  }
  return found;
}

struct StyleCase {
  const char* name;
  const char* on_main;  // the answer to the style query on each screen; empty: none
  const char* on_alt;
  const char* term;  // xterm-256color resets it with Se=\E[2 q
  std::vector<std::string> put_back;
  int shape_after;  // libvterm's: 1 block, 2 underline, 3 bar
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

class CursorStyle : public Backend, public testing::WithParamInterface<StyleCase> {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/sumwise-terminfo-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    const std::string src = dir_ + "/entry.src";
    std::ofstream(src) << "xterm-no-reset|no way to reset the cursor style,\n\tuse=xterm-256color, Se@,\n";
    ASSERT_EQ(std::system(("tic -x -o " + dir_ + " " + src).c_str()), 0);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

// The probe shows an underline cursor, so the terminal's style needs putting back.
TEST_P(CursorStyle, ThePutBackIsWhatTheTerminalSaidOfTheShellsScreen) {
  const StyleCase& c = GetParam();
  PtyHarness::Options o;
  o.env = {std::string("TERM=") + c.term, "TERMINFO=" + dir_, "LC_ALL=C.UTF-8"};
  o.scripted = true;
  const std::string main = c.on_main, alt = c.on_alt;
  o.replies = {{"\x1bP$q q\x1b\\", [=](const PtyHarness& t) { return t.alt_screen() ? alt : main; }},
               {"\x1b[c", [](const PtyHarness&) { return std::string("\x1b[?62;22c"); }}};
  start_and_wait(o);
  pty->send("a");
  ASSERT_TRUE(wait_keys("97")) << pty->dump();
  pty->send("q");
  ASSERT_TRUE(pty->wait_exit());
  expect_restored();
  EXPECT_EQ(styles_at_the_end(pty->output()), c.put_back);
  EXPECT_EQ(pty->cursor().shape, c.shape_after);
}

INSTANTIATE_TEST_SUITE_P(
    Backend, CursorStyle,
    testing::Values(
        // A steady bar on the shell's screen, a steady block on the alternate one.
        StyleCase{
            "AnsweredPerScreen", "\x1bP1$r6 q\x1b\\", "\x1bP1$r2 q\x1b\\", "xterm-256color", {"\x1b[6 q"}, 3},
        StyleCase{"NeverAnswered", "", "", "xterm-256color", {"\x1b[2 q"}, 1},
        // Nothing sent: libvterm's leaving the alternate screen brings back
        // the block it saved on the way in.
        StyleCase{"NeverAnsweredNorReset", "", "", "xterm-no-reset", {}, 1}),
    [](const testing::TestParamInfo<StyleCase>& p) { return std::string(p.param.name); });

TEST_F(Backend, SynchronizedOutputOnlyWhereTheTerminalHasIt) {
  // libvterm says it does not know mode 2026.
  start_and_wait();
  pty->send("a");
  ASSERT_TRUE(wait_keys("97"));
  EXPECT_EQ(pty->output().find("\x1b[?2026h"), std::string::npos);

  PtyHarness::Options o;
  o.hold_answers = true;
  start(o);
  ASSERT_TRUE(pty->wait_for_text(1, 1, "PROBE")) << pty->dump();
  pty->send("\x1b[?2026;2$y\x1b[?62;22c");  // known, and reset
  pty->send("a");
  ASSERT_TRUE(wait_keys("97"));
  const std::size_t begin = pty->output().rfind("\x1b[?2026h");
  ASSERT_NE(begin, std::string::npos);
  const std::size_t end = pty->output().find("\x1b[?2026l", begin);
  ASSERT_NE(end, std::string::npos);
  EXPECT_NE(pty->output().substr(begin, end - begin).find("97"), std::string::npos);
}

TEST_F(Backend, XtermItselfGetsModifyOtherKeysTwoAndItsOwnSettingBack) {
  start(with_env({"TERM=xterm-256color", "LC_ALL=C.UTF-8", "XTERM_VERSION=XTerm(379)"}));
  ASSERT_TRUE(pty->wait_for_text(1, 1, "PROBE")) << pty->dump();
  EXPECT_NE(pty->output().find("\x1b[>4;2m"), std::string::npos);
  pty->send("\x1b[27;5;27~");  // Ctrl-Esc as mode 2 sends it
  EXPECT_TRUE(wait_keys("279")) << pty->dump();
  pty->send("q");
  ASSERT_TRUE(pty->wait_exit());
  EXPECT_NE(pty->output().rfind("\x1b[>4m"), std::string::npos);
  // A look-alike that only says xterm gets mode 1.
  start();
  ASSERT_TRUE(pty->wait_for_text(1, 1, "PROBE")) << pty->dump();
  EXPECT_NE(pty->output().find("\x1b[>4;1m"), std::string::npos);
}

}  // namespace
}  // namespace sumwise::test
