// The sumwise program itself in a pseudo-terminal: how it starts and ends,
// and (once the menus and drills are in) the title screen and a whole problem.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>

#include "tests/support/pty_harness.h"

namespace sumwise::test {
namespace {

struct Result {
  int status = -1;
  std::string err;
};

// Runs sumwise with standard input and output that are not a terminal.
Result run_without_terminal(std::vector<std::string> args, std::string name = SUMWISE_PATH) {
  int err_pipe[2], out_pipe[2];
  EXPECT_EQ(pipe(err_pipe), 0);
  EXPECT_EQ(pipe(out_pipe), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    std::vector<char*> argv = {name.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char term[] = "TERM=xterm-256color";
    char* envp[] = {term, nullptr};
    execve(SUMWISE_PATH, argv.data(), envp);
    _exit(127);
  }
  ::close(err_pipe[1]);
  ::close(out_pipe[1]);
  Result r;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(err_pipe[0], buf, sizeof buf)) > 0) r.err.append(buf, static_cast<std::size_t>(n));
  ::close(err_pipe[0]);
  ::close(out_pipe[0]);
  waitpid(pid, &r.status, 0);
  return r;
}

TEST(Program, RefusesWhenNotOnATerminal) {
  const Result r = run_without_terminal({});
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 1);
  EXPECT_EQ(r.err, "sumwise: standard input and output must be a terminal\n");
}

TEST(Program, TakesNoArguments) {
  const Result r = run_without_terminal({"--help"});
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 2);
  EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
}

TEST(Program, ItsNameIsShownWithControlCharactersEscaped) {
  const Result r = run_without_terminal({"x"}, "sum\x1b]2;owned\x07wise");
  EXPECT_NE(r.err.find("usage: sum\\x1b]2;owned\\x07wise\n"), std::string::npos) << r.err;
}

// ---- in a terminal

std::string title_row() {
  std::string s;
  for (int i = 0; i < 11; ++i) s += "+-x/<=>";
  return s + "+-x";
}

// From the title, Enter on Add: the level window, known by its shadow.
void open_level_window(PtyHarness& pty) {
  pty.send("\r");
  ASSERT_TRUE(pty.wait_until([&] { return pty.attr(24, 26) == 0x08; })) << pty.dump();
}

PtyHarness::Options options(int rows = 25, int cols = 80) {
  PtyHarness::Options o;
  o.rows = rows;
  o.cols = cols;
  o.before = "shell$ ";
  return o;
}

class InTerminal : public testing::Test {
 protected:
  // Starts sumwise and waits for its title screen; false (the test is then
  // skipped) when the program ends without one.
  bool start_title(PtyHarness::Options o = options()) {
    pty = std::make_unique<PtyHarness>(SUMWISE_PATH, o);
    const int top = (o.rows - 25) / 2, left = (o.cols - 80) / 2;
    // The bottom border is the last of the title screen to arrive.
    const bool shown = pty->wait_until([&] {
      return (pty->text(top + 1, left + 1, left + 80) == title_row() &&
              pty->text(top + 25, left + 1, left + 80) == title_row()) ||
             !pty->running();
    });
    return shown && pty->running();
  }
  // The run ended with exit status `code` (128 plus the signal for one, Ctrl-C
  // counting as SIGINT), the terminal given back.
  void expect_ended_with(int code) const {
    const auto status = pty->wait_exit();
    ASSERT_TRUE(status) << "still running:\n" << pty->dump();
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), code);
    expect_restored();
  }
  void expect_restored() const {
    EXPECT_TRUE(same_modes(pty->modes(), pty->initial_modes()));
    EXPECT_FALSE(pty->alt_screen());
    EXPECT_EQ(pty->text(1, 1, 7), "shell$ ") << pty->dump();
  }
  std::unique_ptr<PtyHarness> pty;
};

// A program that never shows its title has failed, not been skipped.
#define START_TITLE(...) ASSERT_TRUE(start_title(__VA_ARGS__)) << "no title screen from sumwise:\n" << pty->dump()

TEST_F(InTerminal, TitleScreen) {
  START_TITLE();
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(pty->attr(1, c), 0x5E) << "row 1 col " << c;
  EXPECT_EQ(pty->attr(5, 9), 0x1F);  // the base: white on blue
  EXPECT_EQ(pty->text(11, 34, 51), " A - Add (+)      ");
  for (int c = 34; c <= 51; ++c) EXPECT_EQ(pty->attr(11, c), 0x5E) << "selected item col " << c;
  EXPECT_EQ(pty->text(13, 34, 38), " S - ");
  EXPECT_EQ(pty->text(15, 34, 38), " M - ");
  EXPECT_EQ(pty->text(17, 34, 38), " D - ");
  EXPECT_NE(pty->attr(13, 34), 0x5E);
}

TEST_F(InTerminal, EscLeavesWithTheScreenAsBefore) {
  START_TITLE();
  pty->send("\x1b");
  expect_ended_with(0);
}

// A terminal that does not say its cursor style, and a run that never shows
// a cursor (Ctrl-C at the title, before the end's own screen with its
// cursor): the style is the user's throughout, so no style is ever sent.
TEST_F(InTerminal, ACursorStyleNeverChangedIsNeverSent) {
  PtyHarness::Options o = options();
  o.scripted = true;
  o.replies = {{"\x1b[c", [](const PtyHarness&) { return std::string("\x1b[?62;22c"); }}};
  START_TITLE(o);
  pty->send("\x03");
  expect_ended_with(128 + SIGINT);
  const std::string& out = pty->output();
  for (std::size_t i = out.find("\x1b["); i != std::string::npos; i = out.find("\x1b[", i + 1)) {
    const std::size_t end = out.find_first_not_of("0123456789", i + 2);
    EXPECT_NE(out.compare(end, 2, " q"), 0) << "a cursor style at byte " << i;
  }
}

// Over a slow link the answers to the start-up queries come long after
// the queries, and after an Esc typed at once: the run waits for them (for
// the device attributes, the last) so that none is left for the shell.
// A terminal that never answers makes it wait no longer than its bound.
TEST_F(InTerminal, LateAnswersToTheQueriesNeverReachTheShell) {
  using std::chrono::milliseconds;
  for (const milliseconds late : {milliseconds(700), milliseconds(1500), milliseconds(-1)}) {
    SCOPED_TRACE(late.count() < 0 ? std::string("never answers") : std::to_string(late.count()) + " ms");
    PtyHarness::Options o = options();
    o.scripted = true;
    const auto answer = [](std::string a) { return [a](const PtyHarness&) { return a; }; };
    if (late.count() >= 0) {
      o.replies = {{"\x1bP$q q\x1b\\", answer("\x1bP1$r2 q\x1b\\"), late},
                   {"\x1b[?u", answer("\x1b[?0u"), late},
                   {"\x1b[?2026$p", answer("\x1b[?2026;2$y"), late},
                   {"\x1b[c", answer("\x1b[?62;22c"), late}};
    }
    START_TITLE(o);
    pty->send("\x1b");
    ASSERT_NO_FATAL_FAILURE(expect_ended_with(0));
    ASSERT_TRUE(pty->wait_until([&] { return pty->replies_sent(); }));
    EXPECT_EQ(pty->unread_input(), "");
  }
}

class Stops : public InTerminal, public testing::WithParamInterface<int> {};

TEST_P(Stops, RestoreTheTerminalModes) {
  START_TITLE();
  if (GetParam() == 0) pty->send("\x03");
  else pty->signal(GetParam());
  expect_ended_with(128 + (GetParam() == 0 ? SIGINT : GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Program, Stops, testing::Values(0, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& p) {
                           return p.param == 0 ? std::string("CtrlC") : "Signal" + std::to_string(p.param);
                         });

// Ctrl-C typed just after an Esc, in the same read, still ends the run: on
// the level window the Esc alone only goes back to the menu.
TEST_F(InTerminal, CtrlCJustAfterEscStillEndsTheRun) {
  START_TITLE();
  ASSERT_NO_FATAL_FAILURE(open_level_window(*pty));
  pty->send("\x1b\x03");
  expect_ended_with(128 + SIGINT);
}

TEST_F(InTerminal, HangUpEndsItPromptly) {
  START_TITLE();
  pty->close_master();
  EXPECT_TRUE(pty->wait_exit());
}

std::string snapshot(const PtyHarness& pty) {
  std::string s;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) s += {static_cast<char>(pty.ch(r, c)), static_cast<char>(pty.attr(r, c))};
  return s;
}

// Keys typed while the notice hides the display do nothing: two Enters
// would otherwise open a drill the child cannot see.
TEST_F(InTerminal, ResizeToSmallAndBackRedrawsExactlyAndKeysTypedMeanwhileDoNothing) {
  START_TITLE();
  pty->send("\x1b[B");  // something that is not the starting state
  ASSERT_TRUE(pty->wait_until([&] { return pty->attr(13, 34) == 0x5E; })) << pty->dump();
  const std::string before = snapshot(*pty);
  pty->resize(20, 70);
  ASSERT_TRUE(pty->wait_until([&] { return pty->dump().find("at least 80 x 24") != std::string::npos; }));
  ASSERT_TRUE(pty->send_and_wait_read("\r\r")) << "the keys were never read";
  ASSERT_TRUE(pty->send_and_wait_read("\x1b[B")) << "the keys were never read";
  pty->resize(25, 80);
  EXPECT_TRUE(pty->wait_until([&] { return snapshot(*pty) == before; })) << pty->dump();
  // Still the title screen as it was: Down now moves to the third item.
  pty->send("\x1b[B");
  ASSERT_TRUE(pty->wait_until([&] { return pty->attr(15, 34) == 0x5E; })) << pty->dump();
  EXPECT_NE(pty->attr(13, 34), 0x5E);
  EXPECT_EQ(pty->text(25), title_row());
}

TEST_F(InTerminal, StartingSmallShowsTheTitleOnceLargeEnough) {
  pty = std::make_unique<PtyHarness>(SUMWISE_PATH, options(20, 60));
  ASSERT_TRUE(pty->wait_until([&] { return pty->dump().find("at least 80 x 24") != std::string::npos || !pty->running(); }));
  ASSERT_TRUE(pty->running()) << "sumwise ended at once:\n" << pty->dump();
  pty->resize(25, 80);
  EXPECT_TRUE(pty->wait_until([&] { return pty->text(1) == title_row() || !pty->running(); }));
  EXPECT_EQ(pty->text(1), title_row()) << pty->dump();
}

TEST_F(InTerminal, LevelWindowCastsAShadow) {
  START_TITLE();
  const std::string under = pty->text(24, 26, 57);
  ASSERT_NO_FATAL_FAILURE(open_level_window(*pty));
  for (int c = 26; c <= 57; ++c) EXPECT_EQ(pty->attr(24, c), 0x08) << "col " << c;
  EXPECT_EQ(pty->text(24, 26, 57), under);
}

// ---- reading the big digits

// Which ways a box character's lines go.
struct Arms {
  bool up, down, left, right;
};

Arms arms(std::uint8_t c) {
  switch (c) {
    case 0xB3: case 0xBA: return {true, true, false, false};
    case 0xC4: case 0xCD: return {false, false, true, true};
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return {false, true, false, true};
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return {false, true, true, false};
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return {true, false, false, true};
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return {true, false, true, false};
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return {true, true, false, true};
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return {true, true, true, false};
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return {false, true, true, true};
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return {true, false, true, true};
    case 0xC5: case 0xCE: case 0xD8: case 0xD7: return {true, true, true, true};
    default: return {false, false, false, false};
  }
}

// A 3x3 box-character digit read as seven segments; -1 for a blank block
// and -2 for one that is no digit.
int read_digit(const PtyHarness& pty, int row, int col) {
  const auto a = [&](int r, int c) { return arms(pty.ch(row + r, col + c)); };
  const auto across = [&](int r) { return a(r, 1).left || a(r, 1).right; };
  // A vertical stroke joins two rows when both cells reach for it.
  const auto down = [&](int r, int c) { return a(r, c).down && a(r + 1, c).up; };
  bool blank = true;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) blank = blank && pty.ch(row + r, col + c) == ' ';
  if (blank) return -1;
  if (down(0, 1) && down(1, 1)) return 1;  // one stroke down the middle
  const int segments = (across(0) << 0) | (down(0, 2) << 1) | (down(1, 2) << 2) | (across(2) << 3) |
                       (down(1, 0) << 4) | (down(0, 0) << 5) | (across(1) << 6);
  // With the usual variants: 6 without its top bar, 7 with a hook, 9
  // without its bottom bar.
  constexpr std::pair<int, int> DIGITS[] = {{0x3F, 0}, {0x06, 1}, {0x5B, 2}, {0x4F, 3}, {0x66, 4},
                                            {0x6D, 5}, {0x7D, 6}, {0x7C, 6}, {0x07, 7}, {0x27, 7},
                                            {0x7F, 8}, {0x6F, 9}, {0x67, 9}};
  for (const auto& [pattern, digit] : DIGITS)
    if (pattern == segments) return digit;
  return -2;
}

// A number of big digits, right-aligned in `width` digit blocks; -1 if unreadable.
int read_number(const PtyHarness& pty, int row, int col, int width = 2) {
  int value = 0;
  bool any = false;
  for (int i = 0; i < width; ++i) {
    const int d = read_digit(pty, row, col + 3 * i);
    if (d == -2 || (d == -1 && any)) return -1;
    if (d >= 0) value = value * 10 + d, any = true;
  }
  return any ? value : -1;
}

TEST_F(InTerminal, AnAdditionProblemAnsweredRight) {
  START_TITLE();
  ASSERT_NO_FATAL_FAILURE(open_level_window(*pty));
  pty->send("\r");  // level 1
  int a = -1, b = -1;
  ASSERT_TRUE(pty->wait_until([&] {
    a = read_number(*pty, 10, 23);
    b = read_number(*pty, 10, 38);
    return a >= 0 && b >= 0;
  })) << pty->dump();
  pty->send(std::to_string(a + b) + "\r");
  // The message line starts at column 25; the drill centres its messages in it.
  ASSERT_TRUE(pty->wait_until([&] {
    const std::string line = pty->text(18, 25, 54);
    return line.find("YES!  You are right!") != std::string::npos && pty->text(18, 1, 24).find("YES") == std::string::npos;
  })) << pty->dump();
  ASSERT_TRUE(pty->wait_until([&] {
    const std::string row = pty->text(22);
    const auto score = row.find("SCORE:");
    const auto one = row.find('1', score);
    const auto out_of = row.find("out of", one);
    return score != std::string::npos && one != std::string::npos && out_of != std::string::npos &&
           row.find('1', out_of) != std::string::npos;
  })) << pty->dump();
}

// From the title, Enter on Add and on level 1: the addition drill with its
// first problem.
void open_addition_drill(PtyHarness& pty) {
  ASSERT_NO_FATAL_FAILURE(open_level_window(pty));
  pty.send("\r");
  ASSERT_TRUE(pty.wait_until([&] { return read_number(pty, 10, 23) >= 0 && read_number(pty, 10, 38) >= 0; }))
      << pty.dump();
}

// REP repeats the last character alike on every terminal only where that
// is one byte: a multiplexer that claims xterm drops a repeat of a UTF-8
// one, and the rest of the row then lands in the wrong columns.  The drill's
// double lines would be repeated otherwise.
TEST_F(InTerminal, RepeatsOnlyCharactersOfOneByte) {
  START_TITLE();
  ASSERT_NO_FATAL_FAILURE(open_addition_drill(*pty));
  EXPECT_EQ(pty->watch().unrepeated(), 0U) << pty->watch().first_unrepeated();
}

// The control sequences CSI [n] `final` written after the start-up queries,
// whose last is the device attributes' (the repeat probe's REP comes before
// it).
int written_after_the_queries(const std::string& out, char final) {
  int n = 0;
  for (std::size_t at = out.find("\x1b[c"); at != std::string::npos && at < out.size(); ++at) {
    at = out.find("\x1b[", at);
    if (at == std::string::npos) break;
    const std::size_t end = out.find_first_not_of("0123456789", at + 2);
    if (end != std::string::npos && out[end] == final) ++n;
  }
  return n;
}

// terminfo's xterm entries claim REP for terminals that ignore it (GNU
// screen and mosh under an xterm TERM): the program repeats only once the
// terminal has shown that it draws a repeat, and its screens come out alike
// either way.
TEST_F(InTerminal, RepeatsOnlyWhereTheTerminalShowedItDrawsThem) {
  std::string title[2], level[2], drill_frame[2];
  for (const bool repeats : {true, false}) {
    SCOPED_TRACE(repeats ? "a terminal that repeats" : "one that draws no REP");
    PtyHarness::Options o = options();
    o.repeats = repeats;
    START_TITLE(o);
    title[repeats] = snapshot(*pty);
    ASSERT_NO_FATAL_FAILURE(open_level_window(*pty));
    level[repeats] = snapshot(*pty);
    pty->send("\r");
    ASSERT_TRUE(pty->wait_until([&] {
      return read_number(*pty, 10, 23) >= 0 && read_number(*pty, 10, 38) >= 0;
    })) << pty->dump();
    // All but the problem's numbers, which are random.
    for (const int row : {1, 2, 3, 4, 5, 22, 25}) drill_frame[repeats] += pty->text(row);
    for (int row = 1; row <= 25; ++row) drill_frame[repeats] += pty->text(row, 1, 1) + pty->text(row, 80, 80);
    EXPECT_EQ(written_after_the_queries(pty->output(), 'b') > 0, repeats);
  }
  EXPECT_EQ(title[0], title[1]);
  EXPECT_EQ(level[0], level[1]);
  EXPECT_EQ(drill_frame[0], drill_frame[1]);
}

// GNU screen erases in the default colours, whatever TERM's bce says: the
// blue screens are drawn without an erase there, and erased elsewhere.
TEST_F(InTerminal, InsideGnuScreenNothingIsErasedInColour) {
  for (const bool in_screen : {false, true}) {
    SCOPED_TRACE(in_screen ? "inside screen" : "not inside it");
    PtyHarness::Options o = options();
    if (in_screen) o.env.push_back("STY=4242.pts-0.host");
    START_TITLE(o);
    ASSERT_NO_FATAL_FAILURE(open_addition_drill(*pty));
    EXPECT_EQ(pty->attr(5, 9) & 0x70, 0x10) << pty->dump();  // a blank on the drill's blue
    const std::string& out = pty->output();
    const int erased = written_after_the_queries(out, 'X') + written_after_the_queries(out, 'K');
    EXPECT_EQ(erased > 0, !in_screen);
  }
}

// Most terminals open at 80 x 24: the display is shown without its row 25,
// which holds only the title screen's border.
TEST_F(InTerminal, At80By24TheDisplayIsDrawnWholeButItsLastRow) {
  pty = std::make_unique<PtyHarness>(SUMWISE_PATH, options(24, 80));
  ASSERT_TRUE(pty->wait_until([&] { return pty->text(1) == title_row() && pty->text(24) == title_row(); }))
      << pty->dump();
  EXPECT_EQ(pty->text(11, 34, 51), " A - Add (+)      ");
  EXPECT_EQ(pty->dump().find("at least"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(open_addition_drill(*pty));
  EXPECT_NE(pty->text(22).find("SCORE:"), std::string::npos) << pty->dump();
}

// The answer's entry field is blue on blue: on the PC it shows nothing,
// whatever is typed, and so must it under a terminal's block cursor.
TEST_F(InTerminal, TheCellUnderTheCursorShowsNothingWhereItsColoursAreOne) {
  START_TITLE();
  ASSERT_NO_FATAL_FAILURE(open_addition_drill(*pty));
  pty->send("1");
  // C, blank before, shows the big digit.
  ASSERT_TRUE(pty->wait_until([&] { return pty->text(11, 50, 60) != std::string(11, ' '); })) << pty->dump();
  const auto cursor = pty->cursor();
  ASSERT_TRUE(cursor.visible);
  for (int c = 1; c <= 80; ++c) {
    const auto cell = pty->cell(cursor.row, c);
    if (cell.attr == 0x11) {
      EXPECT_EQ(cell.unicode, 0x20U) << "row " << cursor.row << " col " << c;
    }
  }
  EXPECT_EQ(pty->cell(cursor.row, cursor.col).attr, 0x11);
}

}  // namespace
}  // namespace sumwise::test
