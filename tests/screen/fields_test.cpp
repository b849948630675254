// Field entry: which field each wait takes, the three kinds of field, alert
// keys and the complete-all flag, driven by scripted keys.
#include "screen/fields.h"

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "screen/desc.h"
#include "screen/screen.h"

namespace sumwise::screen {
namespace {

using namespace keys;

// Two pass-through fields and a menu, as the program's menus have them; then
// two numeric fields.
constexpr Item ITEMS[] = {
    EntryField{5, 76, std::nullopt},
    EntryField{5, 76, std::nullopt},
    MenuField{5, 76, "CHOICE", {.wrap_and_choose_at_bottom = true}},
    MenuItem{11, 34, " A - Apple  ", Colour::of(0x1E), Colour::of(0x5E)},
    MenuItem{12, 34, " B - Banana ", Colour::of(0x1E), Colour::of(0x5E)},
    MenuItem{13, 34, " M - Melon  ", Colour::of(0x1E), Colour::of(0x5E)},
    MenuItem{14, 34, " a - Apricot", Colour::of(0x1E)},
    EntryField{20, 51, Picture{2, true}, "NUMBER", Colour::of(0x55), Colour::of(0x5F)},
    EntryField{21, 51, Picture{3, false}, "WIDE", Colour::of(0x11)},
};
constexpr ScreenDesc SCREEN{{25, 80, 1, 1, 0x1F, false}, ITEMS};
constexpr int MENU = 3, NUMBER = 4, WIDE = 5;

constexpr Item PLAIN_MENU_ITEMS[] = {
    MenuField{1, 1, "CHOICE"},
    MenuItem{2, 2, "one"},
    MenuItem{3, 2, "two"},
    EntryField{4, 4, Picture{2}, "NUMBER", Colour::of(0x11), std::nullopt, {.required = true}},
};
constexpr ScreenDesc PLAIN{{25, 80, 1, 1, 0x1F, false}, PLAIN_MENU_ITEMS};

class FieldEntry : public ::testing::Test {
 protected:
  platform::Headless h;
  Session session{h};
  TextVar choice{32};
  Byte number;
  Int16 wide;

  OpenScreen open(const ScreenDesc& desc = SCREEN) {
    return open_screen(desc, {bind("CHOICE", choice), bind("NUMBER", number), bind("WIDE", wide)});
  }

  // One wait on `field` with these keys; all of them must be used.
  void wait_on(int field, const std::vector<KeyCode>& keys) {
    select_field(field);
    for (const KeyCode k : keys) h.push_key(k);
    accept_field();
    EXPECT_EQ(h.keys_left(), 0u) << "the wait ended before all its keys were read";
  }

  [[nodiscard]] std::size_t beeps() const { return h.tones().size(); }
  [[nodiscard]] int attr(int row, int col) const { return display()[platform::cell_index(row, col)].attr; }
  [[nodiscard]] static std::string shown(int row, int col, int width) {
    std::string s;
    for (int c = col; c < col + width; ++c) s += static_cast<char>(display()[platform::cell_index(row, c)].ch);
    return s;
  }
};

TEST_F(FieldEntry, PassThroughFieldsCompleteAtOnceAndThenTheMenuWaits) {
  auto s = open();
  accept_field();
  EXPECT_EQ(completed_field(), 1);
  EXPECT_EQ(last_key(), 0);
  accept_field();
  EXPECT_EQ(completed_field(), 2);
  h.push_key(ENTER);
  accept_field();
  EXPECT_EQ(completed_field(), MENU);
  EXPECT_EQ(menu_choice(), 1);
  EXPECT_EQ(choice.value(), " A - Apple  ");
  EXPECT_EQ(h.waits(), 1);
}

TEST_F(FieldEntry, MenuKeys) {
  struct Case {
    const char* what;
    std::string_view start;  // the bound text when the menu starts
    std::vector<KeyCode> keys;
    int completed, last, choice;
    std::size_t beeps;
  };
  const Case cases[] = {
      {"Enter chooses the start item", "", {ENTER}, MENU, ENTER, 1, 0},
      {"the bound text picks the start item", " M - Melon  ", {ENTER}, MENU, ENTER, 3, 0},
      {"Down, Down, Enter", "", {DOWN, DOWN, ENTER}, MENU, ENTER, 3, 0},
      {"Down on the bottom item chooses it", "", {DOWN, DOWN, DOWN, DOWN}, MENU, DOWN, 4, 0},
      {"Esc gives up back past the pass-through fields", " M - Melon  ", {ESC}, 1, ESC, 0, 0},
      {"Up on the top item is as Esc", "", {UP}, 1, UP, 0, 0},
      {"Up moves up first", " B - Banana ", {UP, ENTER}, MENU, ENTER, 1, 0},
      {"a letter moves without choosing", "", {'m', ENTER}, MENU, ENTER, 3, 0},
      {"letters count on from the current item, any case", "", {'A', ENTER}, MENU, ENTER, 4, 0},
      {"... and wrap to the first", " a - Apricot", {'a', ENTER}, MENU, ENTER, 1, 0},
      {"a letter no item begins with beeps", "", {'z', ENTER}, MENU, ENTER, 1, 1},
      {"a key without a use beeps", "", {CTRL_ENTER, f(1), ENTER}, MENU, ENTER, 1, 2},
      {"Home and End", " B - Banana ", {END, ENTER}, MENU, ENTER, 4, 0},
      {"Tab wraps with the wrap option", " a - Apricot", {TAB, ENTER}, MENU, ENTER, 1, 0},
      {"Shift-Tab wraps backward", "", {SHIFT_TAB, ENTER}, MENU, ENTER, 4, 0},
      {"Left and Right have no item beside", " B - Banana ", {LEFT, RIGHT, ENTER}, MENU, ENTER, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t beeps_before = beeps();
    choice = c.start;
    auto s = open();
    select_field(MENU);
    for (const KeyCode k : c.keys) h.push_key(k);
    accept_field();
    EXPECT_EQ(h.keys_left(), 0u);
    EXPECT_EQ(completed_field(), c.completed);
    EXPECT_EQ(last_key(), c.last);
    EXPECT_EQ(menu_choice(), c.choice);
    EXPECT_EQ(beeps() - beeps_before, c.beeps);
    if (c.choice == 0) {
      EXPECT_EQ(choice.value(), c.start);  // giving up leaves the variable alone
    }
  }
}

TEST_F(FieldEntry, TheCurrentItemIsHighlightedOverItsWidthWhileTheMenuWaits) {
  auto s = open();
  std::vector<std::pair<int, int>> seen;  // attribute of rows 11 and 13 at each wait
  h.on_wait = [&](platform::Headless& p) { seen.emplace_back(p.at(11, 45).attr, p.at(13, 34).attr); };
  wait_on(MENU, {'m', ENTER});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::pair(0x5E, 0x1E));
  EXPECT_EQ(seen[1], std::pair(0x1E, 0x5E));
  EXPECT_EQ(attr(13, 34), 0x1E);  // back to normal once it has completed
  EXPECT_EQ(attr(14, 34), 0x1E);
}

TEST_F(FieldEntry, WithoutTheWrapOptionTheMenuEndsAtItsEdges) {
  auto s = open(PLAIN);
  wait_on(1, {DOWN, DOWN});
  EXPECT_EQ(completed_field(), 1);
  EXPECT_EQ(menu_choice(), 0);
  wait_on(1, {TAB, TAB});
  EXPECT_EQ(menu_choice(), 0);
  EXPECT_EQ(completed_field(), 1);
}

TEST_F(FieldEntry, StoreFieldsCopiesTheHighlightedItemAndTheDigitsShown) {
  number = 42;
  auto s = open();
  clear_alert_keys();
  add_alert_keys(CTRL_ENTER);
  wait_on(MENU, {DOWN, CTRL_ENTER});
  EXPECT_EQ(menu_choice(), 0);
  EXPECT_EQ(choice.value(), "");
  number = 7;  // the field still shows what it was filled with
  store_fields();
  EXPECT_EQ(choice.value(), " B - Banana ");
  EXPECT_EQ(number, 42);
}

TEST_F(FieldEntry, CompleteScreenChoosesAndAcceptsWithoutReadingKeys) {
  number = 5;
  auto s = open();
  select_field(MENU);
  complete_screen();
  for (const int want : {MENU, NUMBER, WIDE}) {
    accept_field();
    EXPECT_EQ(completed_field(), want);
    EXPECT_EQ(last_key(), 0);
  }
  EXPECT_EQ(menu_choice(), 1);  // what the menu chose; numeric fields leave it
  EXPECT_EQ(choice.value(), " A - Apple  ");
  EXPECT_EQ(number, 5);
  EXPECT_EQ(h.waits(), 0);
  // The flag is spent once the last field has completed.
  h.push_key(ENTER);
  accept_field();
  EXPECT_EQ(completed_field(), WIDE);
  EXPECT_EQ(h.waits(), 1);
}

TEST_F(FieldEntry, AlertedKeysComeBackAtOnceAndNeverChangeTheVariable) {
  const KeyCode alerted[] = {'0', '5', '9', ENTER, BACKSPACE, ESC, UP, DOWN, LEFT, RIGHT};
  for (const KeyCode k : alerted) {
    SCOPED_TRACE(k);
    number = 31;
    auto s = open();
    clear_alert_keys();
    add_alert_keys('0', '9');
    for (const KeyCode a : {ENTER, BACKSPACE, ESC, UP, DOWN, LEFT, RIGHT}) add_alert_keys(a);
    wait_on(NUMBER, {k});
    EXPECT_EQ(completed_field(), NUMBER);
    EXPECT_EQ(last_key(), k);
    EXPECT_EQ(number, 31);
    EXPECT_EQ(beeps(), 0u);
  }
}

TEST_F(FieldEntry, NumericKeys) {
  struct Case {
    const char* what;
    int start;
    std::vector<KeyCode> keys;
    int stored;
    std::size_t beeps;
  };
  const Case cases[] = {
      {"the first digit replaces the value", 42, {'7', ENTER}, 7, 0},
      {"digits enter on the right", 0, {'8', '7', ENTER}, 87, 0},
      {"a digit with no room beeps", 0, {'8', '7', '6', ENTER}, 87, 1},
      {"Space counts as 0", 0, {'1', ' ', ENTER}, 10, 0},
      {"Backspace removes the last digit", 0, {'8', '7', BACKSPACE, ENTER}, 8, 0},
      {"Down accepts", 0, {'3', DOWN}, 3, 0},
      {"+ accepts", 0, {'1', '2', '+'}, 12, 0},
      {"keypad + accepts", 0, {'1', '2', KEYPAD_PLUS}, 12, 0},
      {"- accepts the value made negative", 0, {'5', '-'}, 251, 0},
      {"keypad - likewise", 0, {'1', '2', KEYPAD_MINUS}, 244, 0},
      {"Ctrl-Enter and Ctrl-Esc beep when not alerted", 6, {CTRL_ENTER, CTRL_ESC, ENTER}, 6, 2},
      {"letters and Del beep", 6, {'x', DEL, ENTER}, 6, 2},
      {"a refused key does not end the first-digit rule", 42, {'x', '7', ENTER}, 7, 1},
      {"Esc after typing brings the start value back", 42, {'1', ESC, ENTER}, 42, 0},
      {"Left switches to positional typing", 42, {LEFT, '9', ENTER}, 92, 0},
      {"positional digits overwrite and move right", 42, {HOME, LEFT, '1', '3', ENTER}, 13, 0},
      {"positional Backspace blanks the column before", 42, {END, RIGHT, BACKSPACE, ENTER}, 2, 1},
      {"Backspace in the first column beeps", 42, {LEFT, BACKSPACE, ENTER}, 42, 1},
      {"Ins switches mode to the mode's start column", 42, {INS, '5', ENTER}, 52, 0},
      {"Ctrl-Home blanks the field", 42, {CTRL_HOME, ENTER}, 0, 0},
      {"Ctrl-End blanks from the cursor", 42, {LEFT, CTRL_END, ENTER}, 0, 0},
      {"Tab where the cursor cannot move beeps", 42, {TAB, ENTER}, 42, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t beeps_before = beeps();
    number = c.start;
    auto s = open();
    wait_on(NUMBER, c.keys);
    EXPECT_EQ(completed_field(), NUMBER);
    EXPECT_EQ(number, c.stored);
    EXPECT_EQ(beeps() - beeps_before, c.beeps);
  }
}

TEST_F(FieldEntry, TheFieldShowsTypingInItsSelectedColourAndHidesOnceLeft) {
  auto s = open();
  std::vector<std::string> texts;
  std::vector<platform::Cursor> cursors;
  h.on_wait = [&](platform::Headless& p) {
    texts.push_back(p.text(20, 51, 52));
    cursors.push_back(p.cursor());
    EXPECT_EQ(p.at(20, 51).attr, 0x5F);
  };
  wait_on(NUMBER, {'8', '7', LEFT, ENTER});
  EXPECT_EQ(texts, (std::vector<std::string>{"  ", " 8", "87", "87"}));
  EXPECT_EQ(cursors[0], (platform::Cursor{platform::CursorShape::block, 20, 52}));
  EXPECT_EQ(cursors[3], (platform::Cursor{platform::CursorShape::underline, 20, 51}));
  EXPECT_EQ(attr(20, 51), 0x55);
  EXPECT_EQ(attr(20, 52), 0x55);
  EXPECT_EQ(cursor().shape, platform::CursorShape::hidden);
  EXPECT_EQ(shown(20, 51, 2), "87");
}

TEST_F(FieldEntry, EscWithNothingTypedAndUpGiveUpBackToTheLastWorkedOnField) {
  auto s = open();
  wait_on(NUMBER, {ENTER});
  // Up in the next field returns to the numeric field before it, which waits again.
  wait_on(WIDE, {UP, '3', ENTER});
  EXPECT_EQ(completed_field(), NUMBER);
  EXPECT_EQ(number, 3);
  // Giving up from the menu (nothing before it has been worked on) lands on field 1.
  wait_on(MENU, {ESC});
  EXPECT_EQ(completed_field(), 1);
  EXPECT_EQ(last_key(), ESC);
  EXPECT_EQ(beeps(), 0u);
}

TEST_F(FieldEntry, Field1GivingUpBeepsAndWaitsAgain) {
  auto s = open(PLAIN);
  wait_on(1, {UP, ESC, ENTER});
  EXPECT_EQ(completed_field(), 1);
  EXPECT_EQ(menu_choice(), 1);
  EXPECT_EQ(beeps(), 2u);
}

TEST_F(FieldEntry, CompleteAllAcceptsTheVariableAsTheFieldWouldStartWithIt) {
  // A procedure lowers a confirmed number and selects the field again while
  // complete-all is on: the field must take the lowered value, not the one
  // it showed before (which would be lowered again, for ever).
  auto s = open();
  wait_on(NUMBER, {'9', '0', ENTER});
  EXPECT_EQ(number, 90);
  complete_screen();
  number = 87;
  select_field(NUMBER);
  accept_field();
  EXPECT_EQ(completed_field(), NUMBER);
  EXPECT_EQ(number, 87);
  EXPECT_EQ(h.keys_left(), 0u);
}

TEST_F(FieldEntry, ARequiredFieldRefusesZero) {
  auto s = open(PLAIN);
  wait_on(2, {ENTER, '0', ENTER, '4', ENTER});
  EXPECT_EQ(number, 4);
  number = 0;
  redisplay_fields(2);  // complete-all accepts what the field shows
  select_field(2);
  complete_screen();
  h.push_keys({'6', ENTER});  // the flag gives way and the field waits for keys
  accept_field();
  EXPECT_EQ(number, 6);
}

TEST_F(FieldEntry, TheNextWaitTakesTheFieldAfterTheLastCompletedOrTheLastFieldAgain) {
  auto s = open();
  wait_on(NUMBER, {ENTER});
  h.push_key(ENTER);
  accept_field();
  EXPECT_EQ(completed_field(), WIDE);
  h.push_key(ENTER);
  accept_field();
  EXPECT_EQ(completed_field(), WIDE);
  select_relative(-1);
  h.push_key(ENTER);
  accept_field();
  EXPECT_EQ(completed_field(), NUMBER);
}

TEST_F(FieldEntry, EachScreenKeepsItsOwnFieldStateWhileAnotherIsOpen) {
  auto s = open();
  accept_field();
  EXPECT_EQ(completed_field(), 1);
  {
    auto inner = open(PLAIN);
    EXPECT_EQ(completed_field(), 0);
    wait_on(1, {ENTER});
    EXPECT_EQ(menu_choice(), 1);
  }
  EXPECT_EQ(completed_field(), 1);
  accept_field();
  EXPECT_EQ(completed_field(), 2);
  EXPECT_EQ(menu_choice(), 1);  // global: what the inner menu chose
}

TEST_F(FieldEntry, TheSeventeenthAlertRangeIsLost) {
  clear_alert_keys();
  for (KeyCode k = 'a'; k < 'a' + 17; ++k) add_alert_keys(k);
  EXPECT_TRUE(is_alert_key('a' + 15));
  EXPECT_FALSE(is_alert_key('a' + 16));
  clear_alert_keys();
  add_alert_keys('9', '0');  // swapped into order
  EXPECT_TRUE(is_alert_key('5'));
  EXPECT_FALSE(is_alert_key('a'));
}

TEST_F(FieldEntry, ErrorBeepIsTwoClockTicksAt150Hz) {
  error_beep();
  ASSERT_EQ(h.tones().size(), 1u);
  EXPECT_EQ(h.tones()[0].hertz, 150);
  EXPECT_EQ(h.tones()[0].length, platform::Millis{110});
}

}  // namespace
}  // namespace sumwise::screen
