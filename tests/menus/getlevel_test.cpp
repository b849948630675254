// GETLEVEL driven through the title menu by scripted keys: the levels, the
// level-4 number and its limits, the keys that lead back, and the drill that
// is entered (and left again with Esc).
#include <gtest/gtest.h>

#include "menu_run.h"

namespace sumwise::testing {
namespace {

using namespace keys;

constexpr std::string_view ENTER_THE_NUMBER = "Enter the number:";
const std::string NO_PROMPT(17, ' ');
const std::string NO_WARNING(26, ' ');

struct LevelCase {
  const char* name;
  std::vector<Key> keys;  // on the level menu
  int level;
};

class LevelChoice : public MenuRun, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelChoice, StartsTheDrillAtOnceAndLeavesTheNumberAlone) {
  ONE_NUMBER = 42;
  std::vector<KeyCode> keys{'a', ENTER};
  const auto level_keys = flatten(GetParam().keys);
  keys.insert(keys.end(), level_keys.begin(), level_keys.end());
  run_codes(keys);
  const Wait& drill = last();
  EXPECT_EQ(drill.screens, 3u);
  EXPECT_EQ(drill.drill_title(), "ADDITION");
  EXPECT_EQ(drill.level, GetParam().level);
  EXPECT_EQ(drill.one_number, 42);
  EXPECT_EQ(drill.beeps, 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, LevelChoice,
                         ::testing::Values(LevelCase{"Enter", {ENTER}, 1},           //
                                           LevelCase{"DownEnter", {DOWN, ENTER}, 2},  //
                                           LevelCase{"Digit3", {'3', ENTER}, 3},     //
                                           LevelCase{"CtrlEnter", {CTRL_ENTER}, 1},  //
                                           LevelCase{"Digit2CtrlEnter", {'2', CTRL_ENTER}, 2}),
                         ByName{});

TEST_F(MenuRun, DownOnTheBottomItemChoosesLevelFourAndAsksForTheNumber) {
  run({ENTER, DOWN, DOWN, DOWN, DOWN});
  EXPECT_EQ(after(4).level_highlight(), 4);
  const Wait& w = last();
  EXPECT_EQ(w.screens, 2u);
  EXPECT_EQ(w.level, 4);
  EXPECT_EQ(w.prompt(), ENTER_THE_NUMBER);
  EXPECT_EQ(w.level_highlight(), 0) << "the menu is not waiting";
  EXPECT_EQ(w.at(21, 52).attr, 0x5F) << "the number field is being edited";
}

// Level 4: a number is typed and confirmed.
struct NumberCase {
  const char* name;
  char operation;  // the title menu's letter
  const char* typed;
  KeyCode confirm;
  int stored;       // ONE_NUMBER once the number is confirmed
  bool lowered;     // beyond the limit, so `stored` is the limit
  const char* warning;
  const char* drill;
};

class LevelFourNumber : public MenuRun, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(LevelFourNumber, IsKeptWithinTheOperationsLimit) {
  const NumberCase& c = GetParam();
  auto keys = flatten({c.operation, ENTER, '4', ENTER, c.typed, c.confirm});
  const std::size_t confirmed = keys.size();
  if (c.lowered) keys.push_back(ENTER);  // confirm the limit shown
  const std::size_t in_drill = keys.size();
  keys.push_back(ESC);
  run_codes(keys);

  const Wait& w = after(confirmed);
  EXPECT_EQ(w.one_number, c.stored);
  EXPECT_EQ(w.level, 4);
  if (c.lowered) {
    EXPECT_EQ(w.screens, 2u) << "the number field waits again";
    ASSERT_EQ(w.beeps, 1u);
    EXPECT_EQ(h.tones()[0].hertz, 150);
    EXPECT_EQ(h.tones()[0].length, platform::Millis{110});
    EXPECT_EQ(w.warning(), c.warning);
    EXPECT_EQ(w.prompt(), ENTER_THE_NUMBER);
    EXPECT_EQ(w.number(), std::to_string(c.stored));
    EXPECT_EQ(w.at(21, 51).attr, 0x5F);
  }
  const Wait& drill = after(in_drill);
  EXPECT_EQ(drill.screens, 3u);
  EXPECT_EQ(drill.drill_title(), c.drill);
  EXPECT_EQ(drill.one_number, c.stored);
  EXPECT_EQ(drill.beeps, c.lowered ? 1u : 0u);

  // Back from the drill: the messages are gone and the menu waits on level 4.
  const Wait& back = last();
  EXPECT_EQ(back.screens, 2u);
  EXPECT_EQ(back.prompt(), NO_PROMPT);
  EXPECT_EQ(back.warning(), NO_WARNING);
  EXPECT_EQ(back.level_highlight(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, LevelFourNumber,
    ::testing::Values(
        NumberCase{"Addition90", 'A', "90", ENTER, 87, true, "Can not be greater than 87", "ADDITION"},
        NumberCase{"Addition87", 'A', "87", ENTER, 87, false, "", "ADDITION"},
        NumberCase{"Subtraction13", 'S', "13", ENTER, 12, true, "Can not be greater than 12", "SUBTRACTION"},
        NumberCase{"Subtraction12", 'S', "12", ENTER, 12, false, "", "SUBTRACTION"},
        NumberCase{"Multiplication84", 'M', "84", ENTER, 83, true, "Can not be greater than 83", "MULTIPLICATION"},
        NumberCase{"Multiplication83", 'M', "83", ENTER, 83, false, "", "MULTIPLICATION"},
        NumberCase{"Division84", 'D', "84", ENTER, 83, true, "Can not be greater than 83", "DIVISION"},
        NumberCase{"Division83", 'D', "83", ENTER, 83, false, "", "DIVISION"},
        NumberCase{"MinusMakesItTooLarge", 'A', "5", '-', 87, true, "Can not be greater than 87", "ADDITION"},
        NumberCase{"KeypadMinus", 'S', "5", KEYPAD_MINUS, 12, true, "Can not be greater than 12", "SUBTRACTION"},
        NumberCase{"Plus", 'A', "42", '+', 42, false, "", "ADDITION"},
        NumberCase{"KeypadPlus", 'A', "42", KEYPAD_PLUS, 42, false, "", "ADDITION"},
        NumberCase{"Down", 'A', "42", DOWN, 42, false, "", "ADDITION"},
        NumberCase{"BlankIsZero", 'D', "", ENTER, 0, false, "", "DIVISION"},
        NumberCase{"MinusZeroIsZero", 'D', "0", '-', 0, false, "", "DIVISION"}),
    ByName{});

// Editing the level-4 number before confirming it, addition, with 42 the
// number used last: the drill starts with the number the field showed.
struct EditCase {
  const char* name;
  bool warned;            // 90 was confirmed first, so the field shows 87
  std::vector<Key> keys;  // then typed, and Enter
  int one_number;         // as the drill starts
  std::size_t beeps;
};

class LevelFourEditing : public MenuRun, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LevelFourEditing, StartsTheDrillWithTheNumberShown) {
  const EditCase& c = GetParam();
  ONE_NUMBER = 42;
  std::vector<Key> keys{'A', ENTER, '4', ENTER};
  if (c.warned) keys.insert(keys.end(), {"90", ENTER});
  keys.insert(keys.end(), c.keys.begin(), c.keys.end());
  keys.push_back(ENTER);
  run(keys);
  const Wait& drill = last();
  EXPECT_EQ(drill.screens, 3u);
  EXPECT_EQ(drill.level, 4);
  EXPECT_EQ(drill.one_number, c.one_number);
  EXPECT_EQ(drill.beeps, c.beeps);
}

INSTANTIATE_TEST_SUITE_P(Keys, LevelFourEditing,
                         ::testing::Values(EditCase{"BackspaceThenDigit", false, {BACKSPACE, "7"}, 7, 0},   //
                                           EditCase{"BackspaceOnly", false, {BACKSPACE}, 4, 0},             //
                                           EditCase{"HomeThenDigit", false, {HOME, "7"}, 7, 0},             //
                                           EditCase{"TabThenDigit", false, {TAB, "7"}, 7, 1},               //
                                           EditCase{"ShiftTabThenDigit", false, {SHIFT_TAB, "7"}, 7, 0},    //
                                           EditCase{"CtrlEndThenDigit", false, {CTRL_END, "7"}, 7, 0},      //
                                           EditCase{"InsInsThenDigit", false, {INS, INS, "7"}, 7, 0},       //
                                           EditCase{"LeftThenDigit", false, {LEFT, "7"}, 72, 0},            //
                                           EditCase{"RightThenDigit", false, {RIGHT, "7"}, 47, 1},          //
                                           EditCase{"EndBackspace", false, {END, BACKSPACE}, 2, 0},         //
                                           EditCase{"WarnedThenDigit", true, {"5"}, 5, 1},                  //
                                           EditCase{"WarnedBackspaceDigit", true, {BACKSPACE, "5"}, 5, 1},  //
                                           EditCase{"WarnedTabThenDigit", true, {TAB, "5"}, 5, 2},          //
                                           EditCase{"WarnedLeftInsThenDigit", true, {LEFT, INS, "5"}, 5, 1}),
                         ByName{});

TEST_F(MenuRun, MinusStoresTheNumberAs256LessItBeforeTheCheck) {
  // No operation has a limit above 251, so the check always lowers it; what
  // shows that the check came after the store is the warning's limit.
  run({'M', ENTER, '4', ENTER, "5", '-'});
  EXPECT_EQ(last().one_number, 83);
  EXPECT_EQ(last().warning(), "Can not be greater than 83");
}

TEST_F(MenuRun, TypedNumberShowsWhileEditedAndDisappearsOnceLeft) {
  run({ENTER, '4', ENTER, "42", UP});
  const Wait& typing = after(5);
  EXPECT_EQ(typing.number(), "42");
  EXPECT_EQ(typing.at(21, 51).attr, 0x5F);
  EXPECT_EQ(typing.at(21, 52).attr, 0x5F);
  const Wait& left = last();
  EXPECT_EQ(left.at(21, 51).attr, 0x55);
  EXPECT_EQ(left.at(21, 52).attr, 0x55);
  EXPECT_EQ(left.one_number, 0) << "Up does not store";
}

TEST_F(MenuRun, EscInTheNumberFieldClearsTheMessagesAndGoesBackToTheMenu) {
  run({ENTER, '4', ENTER, "90", ENTER, "5", ESC});
  const Wait& warned = after(6);
  EXPECT_EQ(warned.warning(), "Can not be greater than 87");
  EXPECT_EQ(after(7).warning(), "Can not be greater than 87") << "typing does not clear the warning";
  const Wait& w = last();
  EXPECT_EQ(w.screens, 2u);
  EXPECT_EQ(w.prompt(), NO_PROMPT);
  EXPECT_EQ(w.warning(), NO_WARNING);
  EXPECT_EQ(w.level_highlight(), 4);
  EXPECT_EQ(w.one_number, 87) << "what was typed after the warning is not stored";
}

TEST_F(MenuRun, UpInTheNumberFieldKeepsTheMessages) {
  run({ENTER, '4', ENTER, "90", ENTER, UP});
  const Wait& w = last();
  EXPECT_EQ(w.screens, 2u);
  EXPECT_EQ(w.level_highlight(), 4);
  EXPECT_EQ(w.prompt(), ENTER_THE_NUMBER);
  EXPECT_EQ(w.warning(), "Can not be greater than 87");
}

TEST_F(MenuRun, EscOnTheLevelMenuReturnsToTheTitleMenu) {
  run({'M', ENTER, DOWN, ESC});
  const Wait& w = last();
  EXPECT_EQ(w.screens, 1u);
  EXPECT_EQ(w.operation_highlight(), 3);
  EXPECT_EQ(w.level, 0) << "leaving without a choice changes nothing";
  EXPECT_EQ(w.beeps, 0u);
}

TEST_F(MenuRun, UpOnTheTopLevelStartsTheMenuAgainOnTheLevelChosenLast) {
  run({ENTER, UP, DOWN, DOWN, ENTER, ESC, UP, UP, UP});
  EXPECT_EQ(after(2).screens, 2u);
  EXPECT_EQ(after(2).level_highlight(), 1) << "nothing chosen yet in this visit";
  EXPECT_EQ(after(6).level_highlight(), 3) << "back from the drill at level 3";
  EXPECT_EQ(after(8).level_highlight(), 1);
  EXPECT_EQ(last().level_highlight(), 3);
  EXPECT_EQ(last().beeps, 0u);
}

struct CtrlEnterCase {
  const char* name;
  std::vector<Key> keys;  // ending with Ctrl-Enter
  int one_number;                   // as the drill starts
  std::size_t beeps;
};

class CtrlEnterAtLevelFour : public MenuRun, public ::testing::WithParamInterface<CtrlEnterCase> {};

TEST_P(CtrlEnterAtLevelFour, ConfirmsTheNumberShownAndStartsTheDrill) {
  ONE_NUMBER = 42;
  run(GetParam().keys);
  const Wait& drill = last();
  EXPECT_EQ(drill.screens, 3u);
  EXPECT_EQ(drill.level, 4);
  EXPECT_EQ(drill.one_number, GetParam().one_number);
  EXPECT_EQ(drill.beeps, GetParam().beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CtrlEnterAtLevelFour,
    ::testing::Values(CtrlEnterCase{"OnTheMenu", {ENTER, '4', CTRL_ENTER}, 42, 0},
                      CtrlEnterCase{"InTheField", {ENTER, '4', ENTER, CTRL_ENTER}, 42, 0},
                      CtrlEnterCase{"AfterTyping", {ENTER, '4', ENTER, "35", CTRL_ENTER}, 35, 0},
                      // Lowered with the beep, then confirmed as Enter would.
                      CtrlEnterCase{"BeyondTheLimit", {ENTER, '4', ENTER, "95", CTRL_ENTER}, 87, 1}),
    ByName{});

TEST_F(MenuRun, AfterADrillTheLevelWindowIsAsItWasWhenTheDrillWasCalled) {
  run({ENTER, DOWN, ENTER, ESC, ENTER});
  const Wait& chosen = after(2);  // level 2 highlighted, Enter next
  const Wait& back = after(4);
  EXPECT_EQ(after(3).screens, 3u);
  EXPECT_EQ(back.screens, 2u);
  EXPECT_EQ(back.cells, chosen.cells);
  // Enter starts the same drill at the same level again.
  EXPECT_EQ(last().screens, 3u);
  EXPECT_EQ(last().level, 2);
  EXPECT_EQ(last().operation, 1);
}

TEST_F(MenuRun, LevelAndNumberAreKeptAcrossVisits) {
  run({'M', ENTER, '4', ENTER, "42", ENTER, ESC, ESC,  // multiplication with 42
       'S', ENTER, ENTER, ESC,                          // subtraction, level 1
       '4', ENTER, ENTER});                             // level 4: 42 shows, too large now
  const Wait& second_visit = after(11);
  EXPECT_EQ(second_visit.screens, 2u);
  EXPECT_EQ(second_visit.level_highlight(), 1) << "each visit starts on level 1";
  EXPECT_EQ(second_visit.level, 4);
  EXPECT_EQ(second_visit.one_number, 42);
  EXPECT_EQ(after(12).screens, 3u);
  EXPECT_EQ(after(12).level, 1);
  EXPECT_EQ(after(12).one_number, 42) << "level 1 leaves the number as it was";
  EXPECT_EQ(after(15).number(), "42") << "the field shows the number used last";
  EXPECT_EQ(last().one_number, 12);
  EXPECT_EQ(last().warning(), "Can not be greater than 12");
}

struct Refused {
  const char* name;
  std::vector<Key> keys;
};

class RefusedKey : public MenuRun, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedKey, BeepsAndChangesNothing) {
  const auto keys = flatten(GetParam().keys);
  run_codes(keys);
  const Wait& before_key = after(keys.size() - 1);
  const Wait& w = last();
  EXPECT_EQ(w.beeps, before_key.beeps + 1);
  EXPECT_EQ(w.cells, before_key.cells);
  EXPECT_EQ(w.one_number, before_key.one_number);
  EXPECT_EQ(w.level, before_key.level);
}

INSTANTIATE_TEST_SUITE_P(Keys, RefusedKey,
                         ::testing::Values(Refused{"DigitOnTheLevelMenu", {ENTER, DOWN, '7'}},
                                           Refused{"LetterOnTheLevelMenu", {ENTER, 'x'}},
                                           Refused{"LetterInTheNumberField", {ENTER, '4', ENTER, "4", 'x'}},
                                           Refused{"ThirdDigit", {ENTER, '4', ENTER, "123"}}),
                         ByName{});

TEST_F(MenuRun, CtrlEscLeavesTheLevelWindowAtOnce) {
  run({ENTER, '4', ENTER, "42", CTRL_ESC});
  EXPECT_EQ(last().screens, 1u);
  EXPECT_EQ(last().one_number, 0) << "nothing typed is stored";
}

}  // namespace
}  // namespace sumwise::testing
