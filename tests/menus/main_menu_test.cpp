// MAIN_MENU driven by scripted keys: which operation each way of choosing
// gives, where the highlight goes, and how the run ends.
#include <gtest/gtest.h>

#include "menu_run.h"

namespace sumwise::testing {
namespace {

using namespace keys;

struct Choice {
  const char* name;
  std::vector<Key> keys;
  int operation;
};

class MainMenuChoice : public MenuRun, public ::testing::WithParamInterface<Choice> {};

TEST_P(MainMenuChoice, StoresTheOperationAndOpensTheLevelWindow) {
  run(GetParam().keys);
  EXPECT_FALSE(returned);
  EXPECT_EQ(last().screens, 2u) << "the level window is open";
  EXPECT_EQ(last().operation, GetParam().operation);
  EXPECT_EQ(last().beeps, 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, MainMenuChoice,
                         ::testing::Values(Choice{"Enter", {ENTER}, 1},                   //
                                           Choice{"LetterS", {'s', ENTER}, 2},             //
                                           Choice{"LetterM", {'M', ENTER}, 3},             //
                                           Choice{"LetterD", {'D', ENTER}, 4},             //
                                           Choice{"DownDownEnter", {DOWN, DOWN, ENTER}, 3},  //
                                           Choice{"FourthDownOnTheBottom", {DOWN, DOWN, DOWN, DOWN}, 4},
                                           Choice{"CtrlEnter", {CTRL_ENTER}, 1},  //
                                           Choice{"DownCtrlEnter", {DOWN, CTRL_ENTER}, 2}),
                         ByName{});

struct Highlight {
  const char* name;
  std::vector<Key> keys;
  int item;
  std::size_t beeps;
};

class MainMenuHighlight : public MenuRun, public ::testing::WithParamInterface<Highlight> {};

TEST_P(MainMenuHighlight, MovesWithoutChoosing) {
  run(GetParam().keys);
  EXPECT_EQ(last().screens, 1u) << "still on the title screen";
  EXPECT_EQ(last().operation, 0);
  EXPECT_EQ(last().operation_highlight(), GetParam().item);
  EXPECT_EQ(last().beeps, GetParam().beeps);
}

INSTANTIATE_TEST_SUITE_P(Keys, MainMenuHighlight,
                         ::testing::Values(Highlight{"AtStart", {}, 1, 0},                       //
                                           Highlight{"ThreeDowns", {DOWN, DOWN, DOWN}, 4, 0},    //
                                           Highlight{"LetterM", {'m'}, 3, 0},                    //
                                           Highlight{"LetterBackToA", {'d', 'a'}, 1, 0},         //
                                           Highlight{"UpOnTheTopItem", {UP}, 1, 0},              //
                                           Highlight{"DownUp", {DOWN, UP}, 1, 0},                //
                                           Highlight{"LetterOfNoItem", {'q'}, 1, 1},             //
                                           Highlight{"Digit", {DOWN, '7'}, 2, 1},                //
                                           Highlight{"Backspace", {BACKSPACE}, 1, 1}),
                         ByName{});

TEST_F(MenuRun, HighlightBarCoversTheWholeItem) {
  run({});
  const Wait& w = last();
  for (int col = 34; col <= 51; ++col) EXPECT_EQ(w.at(11, col).attr, 0x5E) << "column " << col;
  EXPECT_EQ(w.at(11, 33).attr, 0x1F);
  EXPECT_EQ(w.at(11, 52).attr, 0x1E);
  EXPECT_EQ(w.text(11, 34, 51), " A - Add (+)      ");
  EXPECT_EQ(w.at(13, 34).attr, 0x1E) << "the other items keep their colour";
}

TEST_F(MenuRun, MenuReopensOnTheOperationChosenLast) {
  // Division, then back from the level window; Up walks to the top item and
  // past it, which starts the menu again on division.
  run({'D', ENTER, ESC, UP, UP, UP, UP});
  EXPECT_EQ(after(2).screens, 2u);
  EXPECT_EQ(after(3).screens, 1u);
  EXPECT_EQ(after(3).operation_highlight(), 4);
  EXPECT_EQ(after(4).operation_highlight(), 3);
  EXPECT_EQ(after(6).operation_highlight(), 1);
  EXPECT_EQ(after(7).operation_highlight(), 4);
  EXPECT_EQ(last().operation, 4);
  EXPECT_EQ(last().beeps, 0u);
}

TEST_F(MenuRun, AfterADrillAndTheLevelWindowTheMenuShowsTheOperationChosenLast) {
  run({'S', ENTER, ENTER, ESC, ESC});
  EXPECT_EQ(after(3).screens, 3u) << "the subtraction drill ran";
  EXPECT_EQ(last().screens, 1u);
  EXPECT_EQ(last().operation_highlight(), 2);
}

struct Ending {
  const char* name;
  std::vector<Key> keys;
};

class RunEnding : public MenuRun, public ::testing::WithParamInterface<Ending> {};

TEST_P(RunEnding, LeavesTheDisplayAsItWasBeforeTheRun) {
  run(GetParam().keys);
  EXPECT_TRUE(returned);
  EXPECT_EQ(h.keys_left(), 0u);
  EXPECT_EQ(screen::open_screens(), 0u);
  EXPECT_EQ(screen::display(), before);
  EXPECT_EQ(screen::display(), platform::Cells{}) << "all blanks in 07";
}

INSTANTIATE_TEST_SUITE_P(Keys, RunEnding,
                         ::testing::Values(Ending{"Esc", {ESC}},                                   //
                                           Ending{"CtrlEsc", {CTRL_ESC}},                          //
                                           Ending{"CtrlEscAfterMoving", {DOWN, DOWN, CTRL_ESC}},    //
                                           Ending{"EscAfterTheLevelWindow", {ENTER, ESC, ESC}},    //
                                           Ending{"EscAfterADrill", {'M', ENTER, ENTER, ESC, ESC, ESC}},
                                           Ending{"CtrlEscFromTheLevelWindow", {ENTER, CTRL_ESC, CTRL_ESC}}),
                         ByName{});

}  // namespace
}  // namespace sumwise::testing
