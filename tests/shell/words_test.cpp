// The display in words: the whole program run headless, and what its
// pictures say as it goes, over every screen, every operation and each
// asked number.
#include "shell/words.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "screen/keys.h"
#include "shell/tallytot.h"
#include "tests/support/drill_view.h"
#include "tests/support/forwarding.h"

namespace sumwise::words {
namespace {

using keys::KeyCode;
using platform::Cells;
using platform::Cursor;
using platform::Headless;
using platform::Millis;
using platform::graphics::Narrator;
using platform::graphics::Said;
using platform::graphics::Voice;

// What the child does at one wait: keys, or the posed problem's answer
// (right or wrong) typed and confirmed.
struct Step {
  std::vector<KeyCode> keys;
  int answer = 0;  // +1 right, -1 wrong
};
Step keys_of(std::string_view text) {
  Step s;
  for (const char c : text) s.keys.push_back(c == '\n' ? keys::ENTER : static_cast<KeyCode>(c));
  return s;
}
Step key(KeyCode k) { return Step{{k}}; }
const Step RIGHT{{}, +1};
const Step WRONG{{}, -1};
const Step ENTER = key(keys::ENTER);
const Step DOWN = key(keys::DOWN);
const Step UP = key(keys::UP);
const Step ESC = key(keys::ESC);

// The answer of the problem on the display, from what it shows.
std::int32_t right_answer(const Cells& cells) {
  const drills::Operation* op = testing::drill_on_display(cells);
  if (op == nullptr) {
    ADD_FAILURE() << "no drill on the display";
    return 0;
  }
  const std::optional<drills::Num> asked = testing::underlined(cells, *op);
  if (!asked) {
    ADD_FAILURE() << "nothing is asked";
    return 0;
  }
  drills::Values v{};
  for (const drills::Num n : drills::ALL_NUMS) {
    const int value = n == *asked ? 0 : testing::read_big(cells, *op, n).value_or(-1);
    (n == drills::Num::A ? v.a : n == drills::Num::B ? v.b : v.c) = value;
  }
  return static_cast<std::int32_t>(op->correct(*asked, v));
}

const char* voice_name(Voice v) {
  switch (v) {
    case Voice::message: return "message";
    case Voice::score: return "score";
    case Voice::screen: return "screen";
    case Voice::answer: break;
  }
  return "answer";
}

// The program on the headless platform, its pictures narrated as an
// edition narrates them.
class Listener final : public testing::Forwarding {
 public:
  Listener(Headless& h, std::vector<Step> steps) : Forwarding(h), steps_(steps.begin(), steps.end()) {
    h.on_wait = [this](Headless& hl) {
      if (hl.keys_left() > 0 || steps_.empty()) return;
      const Step s = steps_.front();
      steps_.pop_front();
      for (const KeyCode k : s.keys) hl.push_key(k);
      if (s.answer != 0) {
        const std::int32_t right = right_answer(hl.cells());
        hl.type(std::to_string(s.answer > 0 ? right : right == 1 ? 2 : 1));
        hl.push_key(keys::ENTER);
      }
    };
  }

  void present(const Cells& cells, const Cursor& cursor) override {
    for (const Said& s : narrator_.present(cells))
      said.push_back(std::string(voice_name(s.voice)) + ": " + s.text);
    Forwarding::present(cells, cursor);
  }
  void tone(int hertz, Millis length) override {
    narrator_.beeped();
    Forwarding::tone(hertz, length);
  }

  [[nodiscard]] bool all_steps_taken() const { return steps_.empty(); }

  std::vector<std::string> said;

 private:
  std::deque<Step> steps_;
  Narrator narrator_{&describe};
};

struct Case {
  const char* name;
  std::int64_t seed;
  std::vector<Step> steps;
  std::vector<std::string> said;
};

class Spoken : public ::testing::TestWithParam<Case> {};

TEST_P(Spoken, SaysWhatEachNewPictureShows) {
  const Case& c = GetParam();
  Headless h;
  h.set_epoch_seconds(c.seed);
  Listener listener(h, c.steps);
  TALLYTOT(listener);
  EXPECT_TRUE(listener.all_steps_taken());
  EXPECT_EQ(listener.said, c.said);
}

const Case CASES[] = {
    {"TitleMenuHighlight",
     1,
     {DOWN, DOWN, key('A'), key('D'), key('M'), ESC},
     {"screen: Choose an operation: Addition, 1 of 4", "screen: Choose an operation: Subtraction, 2 of 4",
      "screen: Choose an operation: Multiplication, 3 of 4", "screen: Choose an operation: Addition, 1 of 4",
      "screen: Choose an operation: Division, 4 of 4",
      "screen: Choose an operation: Multiplication, 3 of 4"}},
    {"LevelWindowHighlight",
     1,
     {ENTER, DOWN, DOWN, DOWN, UP, key('1'), ESC, ESC},
     {"screen: Choose an operation: Addition, 1 of 4",
      "screen: Choose your level: 1 - Beginner (0 - 5), 1 of 4",
      "screen: Choose your level: 2 - Advanced (6 - 12), 2 of 4",
      "screen: Choose your level: 3 - Ultra Combination, 3 of 4",
      "screen: Choose your level: 4 - One Number Only, 4 of 4",
      "screen: Choose your level: 3 - Ultra Combination, 3 of 4",
      "screen: Choose your level: 1 - Beginner (0 - 5), 1 of 4",
      "screen: Choose an operation: Addition, 1 of 4"}},
    {"LevelFourNumberAndWarning",
     1,
     {ENTER, key('4'), ENTER, keys_of("9"), keys_of("9"), ENTER, ENTER, ESC, ESC, ESC},
     {"screen: Choose an operation: Addition, 1 of 4",
      "screen: Choose your level: 1 - Beginner (0 - 5), 1 of 4",
      "screen: Choose your level: 4 - One Number Only, 4 of 4", "screen: Enter the number:", "answer: 9",
      "answer: 99", "message: Can not be greater than 87", "answer: 87", "score: Score: 0 out of 0",
      "screen: 87 plus 0 equals blank", "screen: Choose your level: 4 - One Number Only, 4 of 4",
      "screen: Choose an operation: Addition, 1 of 4"}},
    {"AdditionAtLevelThree",
     7,
     {ENTER, key('3'), ENTER, RIGHT, WRONG, WRONG, WRONG, RIGHT, RIGHT, RIGHT, RIGHT, UP, ESC, ESC},
     {"screen: Choose an operation: Addition, 1 of 4",
      "screen: Choose your level: 1 - Beginner (0 - 5), 1 of 4",
      "screen: Choose your level: 3 - Ultra Combination, 3 of 4",
      "score: Score: 0 out of 0",
      "screen: 12 plus 4 equals blank",
      "answer: 1",
      "answer: 16",
      "message: YES!  You are right!",
      "score: Score: 1 out of 1",
      "screen: 3 plus 5 equals blank",
      "answer: 1",
      "message: Wrong answer - TRY AGAIN!",
      "message: Wrong answer - TRY AGAIN!",
      "message: The correct answer is: 8",
      "answer: 8",
      "score: Score: 1 out of 2",
      "screen: 1 plus blank equals 10",
      "answer: 9",
      "message: YES!  You are right!",
      "score: Score: 2 out of 3",
      "screen: 2 plus blank equals 7",
      "answer: 5",
      "message: YES!  You are right!",
      "score: Score: 3 out of 4",
      "screen: 3 plus 9 equals blank",
      "answer: 1",
      "answer: 12",
      "message: YES!  You are right!",
      "score: Score: 4 out of 5",
      "screen: blank plus 9 equals 20",
      "answer: 1",
      "answer: 11",
      "message: YES!  You are right!",
      "score: Score: 5 out of 6",
      "screen: blank plus 2 equals 5",
      "message: Your final score was 83 %",
      "screen: Choose your level: 3 - Ultra Combination, 3 of 4",
      "screen: Choose an operation: Addition, 1 of 4"}},
    {"SubtractionAtLevelThree",
     7,
     {key('S'), ENTER, key('3'), ENTER, RIGHT, WRONG, RIGHT, RIGHT, RIGHT, RIGHT, UP, ESC, ESC},
     {"screen: Choose an operation: Addition, 1 of 4",
      "screen: Choose an operation: Subtraction, 2 of 4",
      "screen: Choose your level: 1 - Beginner (0 - 5), 1 of 4",
      "screen: Choose your level: 3 - Ultra Combination, 3 of 4",
      "score: Score: 0 out of 0",
      "screen: 20 minus 10 equals blank",
      "answer: 1",
      "answer: 10",
      "message: YES!  You are right!",
      "score: Score: 1 out of 1",
      "screen: 6 minus 2 equals blank",
      "answer: 1",
      "message: Wrong answer - TRY AGAIN!",
      "answer: 4",
      "message: YES!  You are right!",
      "score: Score: 1 out of 2",
      "screen: 3 minus blank equals 1",
      "answer: 2",
      "message: YES!  You are right!",
      "score: Score: 2 out of 3",
      "screen: 4 minus blank equals 2",
      "answer: 2",
      "message: YES!  You are right!",
      "score: Score: 3 out of 4",
      "screen: 4 minus 3 equals blank",
      "answer: 1",
      "message: YES!  You are right!",
      "score: Score: 4 out of 5",
      "screen: blank minus 10 equals 9",
      "message: Your final score was 80 %",
      "screen: Choose your level: 3 - Ultra Combination, 3 of 4",
      "screen: Choose an operation: Subtraction, 2 of 4"}},
    {"MultiplicationAtLevelThree",
     7,
     {key('M'), ENTER, key('3'), ENTER, RIGHT, WRONG, RIGHT, RIGHT, RIGHT, RIGHT, UP, ESC, ESC},
     {"screen: Choose an operation: Addition, 1 of 4",
      "screen: Choose an operation: Multiplication, 3 of 4",
      "screen: Choose your level: 1 - Beginner (0 - 5), 1 of 4",
      "screen: Choose your level: 3 - Ultra Combination, 3 of 4",
      "score: Score: 0 out of 0",
      "screen: 12 times 4 equals blank",
      "answer: 4",
      "answer: 48",
      "message: YES!  You are right!",
      "score: Score: 1 out of 1",
      "screen: 3 times 5 equals blank",
      "answer: 1",
      "message: Wrong answer - TRY AGAIN!",
      "answer: 15",
      "message: YES!  You are right!",
      "score: Score: 1 out of 2",
      "screen: 1 times blank equals 9",
      "answer: 9",
      "message: YES!  You are right!",
      "score: Score: 2 out of 3",
      "screen: 2 times blank equals 10",
      "answer: 5",
      "message: YES!  You are right!",
      "score: Score: 3 out of 4",
      "screen: 3 times 9 equals blank",
      "answer: 2",
      "answer: 27",
      "message: YES!  You are right!",
      "score: Score: 4 out of 5",
      "screen: blank times 9 equals 99",
      "message: Your final score was 80 %",
      "screen: Choose your level: 3 - Ultra Combination, 3 of 4",
      "screen: Choose an operation: Multiplication, 3 of 4"}},
    {"DivisionAtLevelThree",
     7,
     {key('D'), ENTER, key('3'), ENTER, RIGHT, WRONG, RIGHT, RIGHT, RIGHT, RIGHT, UP, ESC, ESC},
     {"screen: Choose an operation: Addition, 1 of 4",
      "screen: Choose an operation: Division, 4 of 4",
      "screen: Choose your level: 1 - Beginner (0 - 5), 1 of 4",
      "screen: Choose your level: 3 - Ultra Combination, 3 of 4",
      "score: Score: 0 out of 0",
      "screen: 48 divided by 4 equals blank",
      "answer: 1",
      "answer: 12",
      "message: YES!  You are right!",
      "score: Score: 1 out of 1",
      "screen: 15 divided by 5 equals blank",
      "answer: 1",
      "message: Wrong answer - TRY AGAIN!",
      "answer: 3",
      "message: YES!  You are right!",
      "score: Score: 1 out of 2",
      "screen: 9 divided by blank equals 1",
      "answer: 9",
      "message: YES!  You are right!",
      "score: Score: 2 out of 3",
      "screen: 10 divided by blank equals 2",
      "answer: 5",
      "message: YES!  You are right!",
      "score: Score: 3 out of 4",
      "screen: 27 divided by 9 equals blank",
      "answer: 3",
      "message: YES!  You are right!",
      "score: Score: 4 out of 5",
      "screen: blank divided by 9 equals 11",
      "message: Your final score was 80 %",
      "screen: Choose your level: 3 - Ultra Combination, 3 of 4",
      "screen: Choose an operation: Division, 4 of 4"}},
    {"ThreeDigitNumbers",
     3,
     {key('D'), ENTER, key('2'), ENTER, RIGHT, keys_of("99"), key(keys::BACKSPACE), key(keys::BACKSPACE), UP,
      UP, ESC, ESC},
     {"screen: Choose an operation: Addition, 1 of 4", "screen: Choose an operation: Division, 4 of 4",
      "screen: Choose your level: 1 - Beginner (0 - 5), 1 of 4",
      "screen: Choose your level: 2 - Advanced (6 - 12), 2 of 4", "score: Score: 0 out of 0",
      "screen: 72 divided by 12 equals blank", "answer: 6", "message: YES!  You are right!",
      "score: Score: 1 out of 1", "screen: 108 divided by 9 equals blank", "answer: 9", "answer: 99",
      "answer: 9", "answer: 0", "message: Your final score was 100 %",
      "screen: Choose your level: 2 - Advanced (6 - 12), 2 of 4",
      "screen: Choose an operation: Division, 4 of 4"}},
};

INSTANTIATE_TEST_SUITE_P(Runs, Spoken, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sumwise::words
