// The drill flow, run through the addition drill at level 1 unless a case
// needs another operation: scripted keys, a seeded generator, virtual time.
#include <gtest/gtest.h>

#include "drills/drills.h"
#include "drills/operations.h"
#include "screen/keys.h"
#include "tests/drills/fixture.h"

namespace sumwise::testing {
namespace {

using drills::Num;
using keys::BACKSPACE;
using keys::DOWN;
using keys::ENTER;
using keys::ESC;
using keys::LEFT;
using keys::RIGHT;
using keys::UP;

constexpr Millis MESSAGE_PAUSE{1500};
constexpr Millis FINAL_PAUSE{2500};

const std::string RIGHT_MESSAGE = centred("YES!  You are right!");
const std::string WRONG_MESSAGE = centred("Wrong answer - TRY AGAIN!");
const std::string BLANK_MESSAGE(30, ' ');

struct Addition : DrillRun {
  Addition() : DrillRun(drills::ADDITION_DRILL, 1) {}
};

TEST(DrillFlow, RightFirstAnswerShowsYesForItsPauseAndScores) {
  Addition r;
  std::int32_t first_a = -1;
  r.check([&](DrillRun& d) {
     // Posed at once: A and B drawn, C blank and underlined, waiting in entry C.
     first_a = d.big(Num::A);
     EXPECT_GE(d.big(Num::B), 0);
     EXPECT_EQ(d.big(Num::C), -1);
     EXPECT_EQ(d.asked(), Num::C);
     EXPECT_EQ(d.score(), "  0");
     EXPECT_EQ(d.problems(), "  0");
     EXPECT_EQ(d.h.cursor().shape, platform::CursorShape::block);
     EXPECT_EQ(d.h.cursor().row, 14);
     EXPECT_EQ(d.h.cursor().col, 54);
   })
      .answer_right()
      .check([](DrillRun& d) {
        EXPECT_EQ(d.score(), "  1");
        EXPECT_EQ(d.problems(), "  1");
        EXPECT_EQ(d.message(), BLANK_MESSAGE);
        EXPECT_EQ(d.big(Num::C), -1) << "the next problem is posed";
      });
  r.run(ADDITION);
  ASSERT_EQ(r.probe.pauses.size(), 1u);
  EXPECT_EQ(r.probe.pauses[0].message, RIGHT_MESSAGE);
  EXPECT_EQ(r.probe.pauses[0].length, MESSAGE_PAUSE);
  EXPECT_TRUE(r.h.tones().empty());
  EXPECT_FALSE(r.returned);
}

TEST(DrillFlow, RightAtTheSecondTryScoresNothing) {
  Addition r;
  r.answer_wrong()
      .check([](DrillRun& d) {
        EXPECT_EQ(d.message(), WRONG_MESSAGE);
        ASSERT_EQ(d.h.tones().size(), 1u);
        EXPECT_EQ(d.h.tones()[0].hertz, 150);
        EXPECT_EQ(d.h.tones()[0].length, Millis{110});
        EXPECT_TRUE(d.probe.pauses.empty()) << "a wrong answer does not pause";
      })
      .answer_right()
      .check([](DrillRun& d) {
        EXPECT_EQ(d.score(), "  0");
        EXPECT_EQ(d.problems(), "  1");
      });
  r.run(ADDITION);
}

TEST(DrillFlow, ThirdWrongAnswerDrawsAndShowsTheCorrectValue) {
  Addition r;
  std::int32_t correct = -1;
  r.check([&](DrillRun& d) { correct = d.answer(); })
      .answer_wrong()
      .answer_wrong()
      .answer_wrong()
      .check([](DrillRun& d) {
        EXPECT_EQ(d.score(), "  0");
        EXPECT_EQ(d.problems(), "  1");
        EXPECT_EQ(d.message(), BLANK_MESSAGE);
      });
  r.run(ADDITION);
  EXPECT_EQ(r.h.tones().size(), 3u);
  ASSERT_EQ(r.probe.pauses.size(), 1u);
  EXPECT_EQ(r.probe.pauses[0].message, centred("The correct answer is: " + std::to_string(correct)));
  EXPECT_EQ(r.probe.pauses[0].length, MESSAGE_PAUSE);
  EXPECT_EQ(r.big_in(r.probe.pauses[0].cells, Num::C), correct) << "drawn while the message shows";
}

TEST(DrillFlow, ThirdWrongAnswerLeavesTheCorrectNumberDrawn) {
  // Multiplication level 3 with A asked, B = 7 and C = 56: A is drawn as 8.
  const std::uint32_t seed = find_seed([](Model& m) {
    const int k = m.R(1, 3), a = m.R(0, 12), b = m.R(0, 12);
    return k == 3 && a == 8 && b == 7;
  });
  DrillRun r(drills::MULTIPLY_DRILL, 3, seed);
  r.check([](DrillRun& d) {
     EXPECT_EQ(d.asked(), Num::A);
     EXPECT_EQ(d.big(Num::A), -1);
     EXPECT_EQ(d.big(Num::B), 7);
     EXPECT_EQ(d.big(Num::C), 56);
   })
      .type("5\n")
      .type("6\n")
      .type("9\n");
  r.run(MULTIPLY);
  ASSERT_EQ(r.probe.pauses.size(), 1u);
  EXPECT_EQ(r.probe.pauses[0].message, centred("The correct answer is: 8"));
  EXPECT_EQ(r.big_in(r.probe.pauses[0].cells, Num::A), 8);
}

TEST(DrillFlow, FirstDigitAfterAWrongAnswerStartsTheNumberAnew) {
  Addition r;
  r.type("99\n")
      .check([](DrillRun& d) { EXPECT_EQ(d.big(Num::C), 99) << "the wrong answer stays drawn"; })
      .type("7")
      .check([](DrillRun& d) { EXPECT_EQ(d.big(Num::C), 7); })
      .type("1")
      .check([](DrillRun& d) { EXPECT_EQ(d.big(Num::C), 71) << "only the first digit blanks"; })
      .type("\n")
      // After a Backspace first, the next digit still blanks the number.
      .keys({BACKSPACE})
      .check([](DrillRun& d) { EXPECT_EQ(d.big(Num::C), 7); })
      .type("4")
      .check([](DrillRun& d) { EXPECT_EQ(d.big(Num::C), 4); });
  r.run(ADDITION);
}

TEST(DrillFlow, DigitsBackspaceAndRefusedDigit) {
  Addition r;
  r.type("12")
      .check([](DrillRun& d) { EXPECT_EQ(d.big(Num::C), 12) << "right-aligned in C's two cells"; })
      .type("3")
      .check([](DrillRun& d) {
        EXPECT_EQ(d.big(Num::C), 12) << "a third digit changes nothing";
        EXPECT_EQ(d.h.tones().size(), 1u);
      })
      .keys({LEFT, RIGHT, BACKSPACE})
      .check([](DrillRun& d) { EXPECT_EQ(d.big(Num::C), 1); })
      .keys({BACKSPACE})
      .check([](DrillRun& d) {
        EXPECT_EQ(d.big(Num::C), 0) << "a single digit leaves 0, drawn as the digit 0";
        EXPECT_EQ(d.h.text(10, 52, 54), "   ");
      });
  r.run(ADDITION);
  EXPECT_EQ(r.h.tones().size(), 1u);
}

TEST(DrillFlow, EscUndoesTypingThenLeaves) {
  Addition r;
  r.type("5")
      .keys({ESC})
      .check([](DrillRun& d) { EXPECT_EQ(d.big(Num::C), 0) << "back to its last value, 0, not blank"; })
      .keys({ESC});
  r.run(ADDITION);
  EXPECT_TRUE(r.returned);
  EXPECT_TRUE(r.probe.pauses.empty()) << "nothing was judged: no final score";
}

TEST(DrillFlow, TypingBetweenTwoEscsStartsTheCountAgain) {
  // After an undo, a digit or Backspace makes the next Esc undo again
  // instead of leaving.
  for (const keys::KeyCode edit : {keys::KeyCode{'3'}, BACKSPACE}) {
    Addition r;
    r.type("5")
        .keys({ESC, edit, ESC})
        .check([](DrillRun& d) { EXPECT_EQ(d.big(Num::C), 0); });
    r.run(ADDITION);
    EXPECT_FALSE(r.returned) << "still in the drill";
  }
}

TEST(DrillFlow, LeavingBeforeAnyJudgementReturnsAtOnce) {
  for (const keys::KeyCode leave : {ESC, UP}) {
    Addition r;
    r.keys({leave});
    r.run(ADDITION);
    EXPECT_TRUE(r.returned);
    EXPECT_TRUE(r.probe.pauses.empty());
    EXPECT_EQ(r.h.keys_left(), 0u);
    EXPECT_EQ(screen::open_screens(), 0u);
  }
}

TEST(DrillFlow, EscAfterAJudgedAnswerUndoesToIt) {
  // The last value is the one last judged: 99, not 0.
  Addition r;
  r.type("99\n")
      .type("1")
      .keys({UP})
      .check([](DrillRun& d) { EXPECT_EQ(d.big(Num::C), 99); });
  r.run(ADDITION);
  EXPECT_FALSE(r.returned);
}

// How one problem is played before the child leaves.
enum class Play { right, second_try, missed, wrong_once };

struct CountCase {
  const char* name;
  std::vector<Play> plays;  // then the leaving key on the next wait
  keys::KeyCode leave;
  std::string score, problems;
  int percent;
};

TEST(DrillFlow, CountingAndTheFinalScore) {
  std::vector<Play> many(29, Play::right);
  many.insert(many.end(), 71, Play::missed);
  const std::vector<CountCase> cases = {
      {"2 of 3", {Play::right, Play::missed, Play::right}, ESC, "  2", "  3", 66},
      {"29 of 100 is 28 %", many, ESC, " 29", "100", 28},
      {"a wrong answer then Esc counts the problem", {Play::right, Play::wrong_once}, ESC, "  1", "  2", 50},
      {"Up leaves like Esc", {Play::right, Play::wrong_once}, UP, "  1", "  2", 50},
      {"a fresh problem left is not counted", {Play::right}, ESC, "  1", "  1", 100},
      {"second try", {Play::second_try, Play::right}, ESC, "  1", "  2", 50},
      // Keypad + completes entry C forward, which leads to the end point.
      {"keypad + ends the drill", {Play::right}, keys::KEYPAD_PLUS, "  1", "  1", 100},
      {"keypad + before any problem gives 0 %", {}, keys::KEYPAD_PLUS, "  0", "  0", 0},
      {"keypad + after a wrong answer counts the problem too", {Play::right, Play::wrong_once}, keys::KEYPAD_PLUS,
       "  1", "  2", 50},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    Addition r;
    for (const Play p : c.plays) {
      switch (p) {
        case Play::right:
          r.answer_right();
          break;
        case Play::second_try:
          r.answer_wrong().answer_right();
          break;
        case Play::missed:
          r.answer_wrong().answer_wrong().answer_wrong();
          break;
        case Play::wrong_once:
          r.answer_wrong();
          break;
      }
    }
    r.keys({c.leave});
    r.run(ADDITION);
    EXPECT_TRUE(r.returned);
    ASSERT_FALSE(r.probe.pauses.empty());
    const Probe::Pause& last = r.probe.pauses.back();
    EXPECT_EQ(last.message, centred("Your final score was " + std::to_string(c.percent) + " %"));
    EXPECT_EQ(last.length, FINAL_PAUSE);
    EXPECT_EQ(cells_text(last.cells, 22, 52, 54), c.score);
    EXPECT_EQ(cells_text(last.cells, 22, 63, 65), c.problems);
    // The end point blanks the numbers and removes the underline.
    EXPECT_EQ(cells_text(last.cells, 10, 23, 57), std::string(35, ' '));
    EXPECT_EQ(cells_text(last.cells, 12, 23, 57), std::string(35, ' '));
    EXPECT_EQ(cells_text(last.cells, 13, 23, 57), std::string(35, ' '));
    EXPECT_EQ(screen::open_screens(), 0u);
  }
}

TEST(DrillFlow, CountsPastTheDisplayKeepCounting) {
  // 1000 of 1001: the 3-digit fields show asterisks, the percentage is
  // computed from the whole counts.
  Addition r;
  for (int i = 0; i < 1000; ++i) r.answer_right();
  r.answer_wrong().answer_wrong().answer_wrong().check([](DrillRun& d) {
    EXPECT_EQ(d.score(), "***");
    EXPECT_EQ(d.problems(), "***");
  });
  r.keys({ESC});
  r.run(ADDITION);
  EXPECT_EQ(r.probe.pauses.back().message, centred("Your final score was 99 %"));
}

TEST(DrillFlow, KeysTypedDuringAPauseWaitForTheNextProblem) {
  Addition r;
  std::size_t keys_at_next_wait = 0;
  r.then([](DrillRun& d) {
     d.enter(d.answer());
     d.h.type("7");  // typed while "YES!" shows
   })
      .check([&](DrillRun& d) {
        keys_at_next_wait = d.h.keys_left();
        EXPECT_EQ(d.big(Num::C), 7) << "the digit went into the next problem";
        EXPECT_EQ(d.score(), "  1");
      });
  r.run(ADDITION);
  EXPECT_EQ(keys_at_next_wait, 0u);
  ASSERT_EQ(r.h.sleeps().size(), 1u);
  EXPECT_EQ(r.h.sleeps()[0], MESSAGE_PAUSE);
}

TEST(DrillFlow, PauseAcrossMidnightLastsItsLength) {
  Addition r;
  r.h.set_time_of_day({23, 59, 59, 50});
  r.answer_right();
  r.run(ADDITION);
  ASSERT_EQ(r.h.sleeps().size(), 1u);
  EXPECT_EQ(r.h.sleeps()[0], MESSAGE_PAUSE);
  const platform::TimeOfDay t = r.h.time_of_day();
  EXPECT_EQ(t.hours * 360000 + t.minutes * 6000 + t.seconds * 100 + t.hundredths, 100);
}

TEST(DrillFlow, DownJudgesLikeEnter) {
  Addition r;
  r.then([](DrillRun& d) {
    d.h.type(std::to_string(d.answer()));
    d.h.push_key(DOWN);
  });
  r.check([](DrillRun& d) { EXPECT_EQ(d.score(), "  1"); });
  r.run(ADDITION);
}

TEST(DrillFlow, ThreeDigitEntries) {
  struct Case {
    const drills::Operation& op;
    void (*drill)();
    int level;
    Num entry;
  };
  // Multiplication asks C with 3 digits; division's dividend A takes 3 at level 3.
  const std::uint32_t a_asked = find_seed([](Model& m) { return m.R(1, 3) == 3; });
  const std::vector<std::pair<Case, std::uint32_t>> cases = {
      {{drills::MULTIPLY_DRILL, MULTIPLY, 1, Num::C}, 4242},
      {{drills::DIVISION_DRILL, DIVISION, 3, Num::A}, a_asked},
  };
  for (const auto& [c, seed] : cases) {
    DrillRun r(c.op, c.level, seed);
    const Num n = c.entry;
    r.check([n](DrillRun& d) { EXPECT_EQ(d.asked(), n); })
        .type("1449")
        .check([n](DrillRun& d) {
          EXPECT_EQ(d.big(n), 144) << "three digits, a fourth refused";
          EXPECT_EQ(d.h.tones().size(), 1u);
        })
        .keys({BACKSPACE})
        .check([n](DrillRun& d) { EXPECT_EQ(d.big(n), 14); })
        .keys({BACKSPACE})
        .check([n](DrillRun& d) { EXPECT_EQ(d.big(n), 1); })
        .keys({BACKSPACE})
        .check([n](DrillRun& d) { EXPECT_EQ(d.big(n), 0); });
    r.run(c.drill);
  }
}

TEST(DrillFlow, EachDrillRunsAProblemToTheFinalScore) {
  struct Case {
    const drills::Operation& op;
    void (*drill)();
  };
  for (const Case& c : {Case{drills::ADDITION_DRILL, ADDITION}, Case{drills::SUBTRACTION_DRILL, SUBTRACTION},
                        Case{drills::MULTIPLY_DRILL, MULTIPLY}, Case{drills::DIVISION_DRILL, DIVISION}}) {
    for (int level = 1; level <= 4; ++level) {
      DrillRun r(c.op, level, 777, 9);
      r.answer_right().answer_right().keys({ESC});
      r.run(c.drill);
      EXPECT_TRUE(r.returned);
      ASSERT_EQ(r.probe.pauses.size(), 3u);
      EXPECT_EQ(r.probe.pauses[1].message, RIGHT_MESSAGE);
      EXPECT_EQ(r.probe.pauses[2].message, centred("Your final score was 100 %")) << "level " << level;
    }
  }
}

TEST(DrillFlow, CallingADrillAgainStartsAfresh) {
  platform::Headless h;
  screen::Session session{h};
  reset_settings();
  LEVEL = 1;
  h.push_keys({'9', '9', ENTER, ESC});
  ADDITION();
  ASSERT_FALSE(h.sleeps().empty());
  h.push_keys({ESC});
  ADDITION();
  EXPECT_EQ(h.sleeps().size(), 1u) << "the second call judged nothing, so it shows no final score";
}

}  // namespace
}  // namespace sumwise::testing
