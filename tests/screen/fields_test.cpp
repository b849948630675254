// Field entry: which field each wait takes, the three kinds of field, alert
// keys and the complete-all flag, every key of the program's number fields
// and their hold on Num Lock, driven by scripted keys.
#include "screen/fields.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/headless/headless.h"
#include "screen/desc.h"
#include "screen/screen.h"
#include "screens/drill_screens.h"
#include "screens/level_screen.h"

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
    EntryField{
        4, 4, Picture{2}, "NUMBER", Colour::of(0x11), std::nullopt, {.num_lock = true, .required = true}},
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
  const platform::Cells opened = display();
  select_field(MENU);
  complete_screen();
  for (const int want : {MENU, NUMBER, WIDE}) {
    accept_field();
    EXPECT_EQ(completed_field(), want);
    EXPECT_EQ(last_key(), 0);
  }
  EXPECT_EQ(display(), opened) << "nothing is drawn";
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

// The program's two kinds of numeric field, as their screens lay them out:
// the level window's number (2 digits, blank for 0, an 8-bit setting) and
// a drill entry (entry C of multiplication: 3 digits, signed 16-bit).
enum class Entry : std::uint8_t { level, drill };
// fresh: the field starts on its variable; warned: 90 was confirmed, the
// procedure put the start value in the variable and started the field again.
enum class From : std::uint8_t { fresh, warned };

struct Spot {
  int row, col;  // display position of the field's first column
};

// Where field n of a screen lands on the display.
Spot spot_of(const ScreenDesc& desc, int field) {
  const Placement at = place_frame(desc.frame);
  int n = 0;
  for (const Item& item : desc.items) {
    if (const auto* e = std::get_if<EntryField>(&item)) {
      if (++n == field) return {at.row + e->row - 1, at.col + e->col - 1};
    } else if (std::holds_alternative<MenuField>(item)) {
      ++n;
    }
  }
  ADD_FAILURE() << "no field " << field;
  return {0, 0};
}

// Both number fields are field 4 of their screens.
constexpr int NUMBER_FIELD = 4;

// A run on one of those screens; a test makes one per case, so keys left
// over by a failing case cannot spill into the next.
struct ProgramField {
  platform::Headless h;
  Session session{h};
  TextVar level_text{32};
  Byte one_number, a, b;
  Int16 c;
  Entry entry;
  OpenScreen screen;

  explicit ProgramField(Entry e) : entry(e), screen(open(e)) {}

  OpenScreen open(Entry e) {
    if (e == Entry::level) {
      return open_screen(screens::LEVEL_SCREEN,
                         {bind("LEVEL_MENU_TEXT", level_text), bind("ONE_NUMBER", one_number)});
    }
    return open_screen(screens::MULTIPLY_SCREEN, {bind("A", a), bind("B", b), bind("C", c)});
  }
  [[nodiscard]] Spot spot() const {
    return spot_of(entry == Entry::level ? screens::LEVEL_SCREEN : screens::MULTIPLY_SCREEN, NUMBER_FIELD);
  }
  [[nodiscard]] int width() const { return entry == Entry::level ? 2 : 3; }
  void set(int v) {
    if (entry == Entry::level) {
      one_number = v;
    } else {
      c = v;
    }
  }
  [[nodiscard]] int value() const { return entry == Entry::level ? int{one_number} : int{c}; }
};

constexpr auto BLOCK = platform::CursorShape::block;
constexpr auto UNDER = platform::CursorShape::underline;
constexpr Entry LEVEL = Entry::level;
constexpr Entry DRILL = Entry::drill;
constexpr From FRESH = From::fresh;
constexpr From WARNED = From::warned;

// Every key of a numeric field from each state it can be in.  `shows`, the
// cursor and the beeps are as the wait for `last` finds them; `stored` is the
// variable once `last` has been read (Up and Esc without a change give up
// and store nothing).
TEST(ProgramFields, NumericKeys) {
  struct Case {
    const char* what;
    Entry entry;
    int start;
    From from;
    std::vector<KeyCode> keys;
    std::string shows;
    platform::CursorShape shape;
    int col;  // within the field, from 1
    std::size_t beeps;
    int stored;
    KeyCode last = ENTER;
  };
  const Case cases[] = {
      // Calculator mode.
      {"0 shows blank and is accepted as 0", LEVEL, 0, FRESH, {}, "  ", BLOCK, 2, 0, 0},
      {"digits enter on the right", LEVEL, 0, FRESH, {'8', '7'}, "87", BLOCK, 2, 0, 87},
      {"a digit with no room beeps", LEVEL, 0, FRESH, {'8', '7', '6'}, "87", BLOCK, 2, 1, 87},
      {"the first digit replaces the value", LEVEL, 42, FRESH, {'7'}, " 7", BLOCK, 2, 0, 7},
      {"Space counts as 0", LEVEL, 0, FRESH, {'1', ' '}, "10", BLOCK, 2, 0, 10},
      {"a first Space replaces the value too", LEVEL, 42, FRESH, {' '}, " 0", BLOCK, 2, 0, 0},
      {"Backspace removes the last digit", LEVEL, 0, FRESH, {'8', '7', BACKSPACE}, " 8", BLOCK, 2, 0, 8},
      {"Backspace on a blank field", LEVEL, 0, FRESH, {BACKSPACE}, "  ", BLOCK, 2, 0, 0},
      {"Backspace, then the first digit replaces", LEVEL, 42, FRESH, {BACKSPACE, '7'}, " 7", BLOCK, 2, 0, 7},
      {"keys without a use", LEVEL, 6, FRESH, {CTRL_ENTER, CTRL_ESC, 'x', DEL, f(1)}, " 6", BLOCK, 2, 5, 6},
      {"a refused key does not end the first-digit rule", LEVEL, 42, FRESH, {'x', '7'}, " 7", BLOCK, 2, 1, 7},
      {"Tab in the last column only beeps", LEVEL, 42, FRESH, {TAB}, "42", BLOCK, 2, 1, 42},
      {"Tab, then the first digit replaces", LEVEL, 42, FRESH, {TAB, '7'}, " 7", BLOCK, 2, 1, 7},
      {"Shift-Tab moves the block back", LEVEL, 42, FRESH, {SHIFT_TAB}, "42", BLOCK, 1, 0, 42},
      {"Shift-Tab in column 1 beeps", LEVEL, 42, FRESH, {SHIFT_TAB, SHIFT_TAB}, "42", BLOCK, 1, 1, 42},
      {"digits still enter on the right", LEVEL, 42, FRESH, {SHIFT_TAB, '7', '5'}, "75", BLOCK, 1, 0, 75},
      {"Ctrl-End blanks from the cursor", LEVEL, 42, FRESH, {SHIFT_TAB, CTRL_END}, "  ", BLOCK, 1, 0, 0},
      {"Home goes back to the last column", LEVEL, 42, FRESH, {SHIFT_TAB, HOME}, "42", BLOCK, 2, 0, 42},
      {"Home, then the first digit replaces", LEVEL, 42, FRESH, {HOME, '7'}, " 7", BLOCK, 2, 0, 7},
      {"Ctrl-End blanks the last column", LEVEL, 42, FRESH, {CTRL_END}, "4 ", BLOCK, 2, 0, 4},
      {"Ctrl-End, then the first digit replaces", LEVEL, 42, FRESH, {CTRL_END, '7'}, " 7", BLOCK, 2, 0, 7},
      {"Ctrl-Home blanks the field", LEVEL, 42, FRESH, {CTRL_HOME}, "  ", BLOCK, 2, 0, 0},
      {"Ctrl-Home, then digits", LEVEL, 42, FRESH, {CTRL_HOME, '5', '6'}, "56", BLOCK, 2, 0, 56},
      // Positional mode.
      {"Ins switches to the first column", LEVEL, 42, FRESH, {INS}, "42", UNDER, 1, 0, 42},
      {"a positional digit replaces and moves right", LEVEL, 42, FRESH, {INS, '5'}, "52", UNDER, 2, 0, 52},
      {"positional digits overwrite", LEVEL, 42, FRESH, {HOME, LEFT, '1', '3'}, "13", UNDER, 2, 0, 13},
      {"Left switches to positional mode", LEVEL, 42, FRESH, {LEFT}, "42", UNDER, 1, 0, 42},
      {"Left, then a digit", LEVEL, 42, FRESH, {LEFT, '9'}, "92", UNDER, 2, 0, 92},
      {"Left in the first column beeps", LEVEL, 42, FRESH, {LEFT, LEFT}, "42", UNDER, 1, 1, 42},
      {"Right in the last column switches and beeps", LEVEL, 42, FRESH, {RIGHT}, "42", UNDER, 2, 1, 42},
      {"Right, then a digit", LEVEL, 42, FRESH, {RIGHT, '7'}, "47", UNDER, 2, 1, 47},
      {"End goes to the last column", LEVEL, 42, FRESH, {END}, "42", UNDER, 2, 0, 42},
      {"positional Backspace", LEVEL, 42, FRESH, {END, RIGHT, BACKSPACE}, " 2", UNDER, 1, 1, 2},
      {"Backspace in the first column beeps", LEVEL, 42, FRESH, {LEFT, BACKSPACE}, "42", UNDER, 1, 1, 42},
      {"Tab moves right", LEVEL, 42, FRESH, {LEFT, TAB}, "42", UNDER, 2, 0, 42},
      {"Tab in the last column beeps", LEVEL, 42, FRESH, {END, TAB}, "42", UNDER, 2, 1, 42},
      {"Home goes to the first column", LEVEL, 42, FRESH, {END, HOME}, "42", UNDER, 1, 0, 42},
      {"Ctrl-Home, then a digit", LEVEL, 42, FRESH, {LEFT, CTRL_HOME, '5'}, "5 ", UNDER, 2, 0, 5},
      {"Ctrl-End from the first column", LEVEL, 42, FRESH, {LEFT, CTRL_END}, "  ", UNDER, 1, 0, 0},
      // Switching modes and back.
      {"Ins twice: the first digit still replaces", LEVEL, 42, FRESH, {INS, INS, '7'}, " 7", BLOCK, 2, 0, 7},
      {"Left, Ins: the first digit still replaces", LEVEL, 42, FRESH, {LEFT, INS, '7'}, " 7", BLOCK, 2, 0, 7},
      {"a positional digit counts as typed", LEVEL, 42, FRESH, {LEFT, '9', INS, '7'}, "92", BLOCK, 2, 1, 92},
      {"a blank makes room", LEVEL, 42, FRESH, {LEFT, '9', BACKSPACE, INS, '7'}, "27", BLOCK, 2, 0, 27},
      // Esc and Up.
      {"Esc after typing brings the start value back", LEVEL, 42, FRESH, {'1', ESC}, "42", BLOCK, 2, 0, 42},
      {"after it the first digit replaces", LEVEL, 42, FRESH, {'1', ESC, '7'}, " 7", BLOCK, 2, 0, 7},
      {"Esc brings the starting mode back", LEVEL, 42, FRESH, {LEFT, '9', ESC}, "42", BLOCK, 2, 0, 42},
      {"retyping the start value is a change", LEVEL, 42, FRESH, {'4', '2', ESC}, "42", BLOCK, 2, 0, 42},
      {"Esc after cursor moves only gives up", LEVEL, 42, FRESH, {LEFT}, "42", UNDER, 1, 0, 42, ESC},
      {"Up gives up without storing", LEVEL, 42, FRESH, {'7'}, " 7", BLOCK, 2, 0, 42, UP},
      // The other keys that accept.
      {"Down accepts", LEVEL, 0, FRESH, {'3'}, " 3", BLOCK, 2, 0, 3, DOWN},
      {"+ accepts", LEVEL, 0, FRESH, {'1', '2'}, "12", BLOCK, 2, 0, 12, '+'},
      {"keypad + accepts", LEVEL, 0, FRESH, {'1', '2'}, "12", BLOCK, 2, 0, 12, KEYPAD_PLUS},
      {"- accepts the value made negative", LEVEL, 0, FRESH, {'5'}, " 5", BLOCK, 2, 0, 251, '-'},
      {"keypad - likewise", LEVEL, 0, FRESH, {'1', '2'}, "12", BLOCK, 2, 0, 244, KEYPAD_MINUS},
      {"0 made negative is 0", LEVEL, 0, FRESH, {'0'}, " 0", BLOCK, 2, 0, 0, '-'},
      // Started again after a warning.
      {"the field shows the new value", LEVEL, 87, WARNED, {}, "87", BLOCK, 2, 0, 87},
      {"the first digit replaces it", LEVEL, 87, WARNED, {'5'}, " 5", BLOCK, 2, 0, 5},
      {"also after Backspace", LEVEL, 87, WARNED, {BACKSPACE, '5'}, " 5", BLOCK, 2, 0, 5},
      {"also after Tab", LEVEL, 87, WARNED, {TAB, '5'}, " 5", BLOCK, 2, 1, 5},
      {"Esc brings the new value back", LEVEL, 87, WARNED, {'5', ESC}, "87", BLOCK, 2, 0, 87},
      // A drill entry: three columns, 0 shown as a digit, a signed variable.
      {"0 shows as a digit", DRILL, 0, FRESH, {}, "  0", BLOCK, 3, 0, 0},
      {"three digits", DRILL, 0, FRESH, {'1', '2', '3'}, "123", BLOCK, 3, 0, 123},
      {"a fourth digit beeps", DRILL, 0, FRESH, {'1', '2', '3', '4'}, "123", BLOCK, 3, 1, 123},
      {"the first digit replaces the value", DRILL, 56, FRESH, {'7'}, "  7", BLOCK, 3, 0, 7},
      {"Space, then a digit", DRILL, 56, FRESH, {' ', '5'}, " 05", BLOCK, 3, 0, 5},
      {"Backspace", DRILL, 123, FRESH, {BACKSPACE}, " 12", BLOCK, 3, 0, 12},
      {"Backspace to blank", DRILL, 123, FRESH, {BACKSPACE, BACKSPACE, BACKSPACE}, "   ", BLOCK, 3, 0, 0},
      {"Ctrl-Home", DRILL, 56, FRESH, {CTRL_HOME}, "   ", BLOCK, 3, 0, 0},
      {"positional in column 1", DRILL, 56, FRESH, {INS, '1'}, "156", UNDER, 2, 0, 156},
      {"positional in column 2", DRILL, 56, FRESH, {INS, '1', '2'}, "126", UNDER, 3, 0, 126},
      {"positional in column 3", DRILL, 56, FRESH, {INS, '1', '2', '3'}, "123", UNDER, 3, 0, 123},
      {"positional past column 3", DRILL, 56, FRESH, {INS, '1', '2', '3', '4'}, "124", UNDER, 3, 0, 124},
      {"Left from the last column", DRILL, 56, FRESH, {LEFT, '9'}, " 96", UNDER, 3, 0, 96},
      {"Tab walks the columns", DRILL, 5, FRESH, {INS, TAB, TAB}, "  5", UNDER, 3, 0, 5},
      {"and beeps past the last", DRILL, 5, FRESH, {INS, TAB, TAB, TAB}, "  5", UNDER, 3, 1, 5},
      {"Shift-Tab moves the block", DRILL, 56, FRESH, {SHIFT_TAB, SHIFT_TAB, '7'}, "  7", BLOCK, 1, 0, 7},
      {"a blank between digits is no digit", DRILL, 123, FRESH, {END, BACKSPACE}, "1 3", UNDER, 2, 0, 13},
      {"- stores the value negative", DRILL, 12, FRESH, {}, " 12", BLOCK, 3, 0, -12, '-'},
      {"keypad - likewise", DRILL, 0, FRESH, {'5'}, "  5", BLOCK, 3, 0, -5, KEYPAD_MINUS},
      {"started again: the first digit replaces", DRILL, 56, WARNED, {'7'}, "  7", BLOCK, 3, 0, 7},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    ProgramField r(t.entry);
    const Spot at = r.spot();
    clear_alert_keys();
    if (t.from == WARNED) {
      select_field(NUMBER_FIELD);
      r.h.push_keys({'9', '0', ENTER});
      accept_field();
      ASSERT_EQ(r.value(), 90);
      select_relative(0);
    } else {
      select_field(NUMBER_FIELD);
    }
    r.set(t.start);

    std::string text;
    platform::Cursor cur;
    r.h.on_wait = [&](platform::Headless& p) {
      text = p.text(at.row, at.col, at.col + r.width() - 1);
      cur = p.cursor();
    };
    const std::size_t beeps_before = r.h.tones().size();
    for (const KeyCode k : t.keys) r.h.push_key(k);
    r.h.push_key(t.last);
    accept_field();
    EXPECT_EQ(r.h.keys_left(), 0u) << "the field ended before its keys were read";
    EXPECT_EQ(text, t.shows);
    EXPECT_EQ(cur.shape, t.shape);
    EXPECT_EQ(cur.row, at.row);
    EXPECT_EQ(cur.col - at.col + 1, t.col);
    EXPECT_EQ(r.h.tones().size() - beeps_before, t.beeps);
    EXPECT_EQ(r.value(), t.stored);
    const bool gives_up = t.last == UP || t.last == ESC;
    EXPECT_EQ(completed_field(), gives_up ? 1 : NUMBER_FIELD);
  }
}

// Num Lock is held from the moment a field with the option is edited until
// it ends, however it ends; a field that is never edited does not touch it.
TEST(ProgramFields, NumLockIsHeldWhileAFieldWithTheOptionIsEdited) {
  using Holds = std::vector<bool>;
  const Holds ONCE{true, false};
  struct Case {
    const char* what;
    std::function<void(ProgramField&)> wait;
    Holds holds;
  };
  const auto keys = [](std::vector<KeyCode> k) {
    return [k](ProgramField& r) {
      for (const KeyCode key : k) r.h.push_key(key);
      accept_field();
    };
  };
  const Case cases[] = {
      {"accepted", keys({'5', ENTER}), ONCE},
      {"ended by an alert key",
       [](ProgramField& r) {
         add_alert_keys(ESC);
         r.h.push_key(ESC);
         accept_field();
       },
       ONCE},
      {"given up", keys({UP}), ONCE},
      {"started again by Esc, then accepted", keys({'5', ESC, ENTER}), ONCE},
      {"started again after refusing 0, then accepted",
       [](ProgramField& r) {
         auto inner = open_screen(PLAIN, {bind("CHOICE", r.level_text), bind("NUMBER", r.one_number)});
         select_field(2);
         r.h.push_keys({ENTER, '4', ENTER});
         accept_field();
       },
       ONCE},
      {"the run ended while it waited", [](ProgramField&) { EXPECT_THROW(accept_field(), RunEnded); }, ONCE},
      {"accepted by complete-all",
       [](ProgramField& r) {
         r.one_number = 5;
         complete_screen();
         accept_field();
       },
       {}},
      {"complete-all giving way to a required 0",
       [](ProgramField& r) {
         auto inner = open_screen(PLAIN, {bind("CHOICE", r.level_text), bind("NUMBER", r.one_number)});
         select_field(2);
         complete_screen();
         r.h.push_keys({'4', ENTER});
         accept_field();
       },
       ONCE},
      {"a field without the option",
       [](ProgramField& r) {
         auto inner = open_screen(
             SCREEN, {bind("CHOICE", r.level_text), bind("NUMBER", r.one_number), bind("WIDE", r.c)});
         select_field(NUMBER);
         r.h.push_key(ENTER);
         accept_field();
       },
       {}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    ProgramField r(Entry::level);
    clear_alert_keys();
    select_field(NUMBER_FIELD);
    t.wait(r);
    EXPECT_EQ(r.h.num_lock_holds(), t.holds);
  }
}

TEST(ProgramFields, EveryEntryFieldOfTheProgramHoldsNumLock) {
  struct Screen {
    const char* name;
    const ScreenDesc* desc;
    std::vector<int> fields;
  };
  const Screen program[] = {
      {"level window", &screens::LEVEL_SCREEN, {4}},
      {"addition", &screens::ADDITION_SCREEN, {2, 3, 4}},
      {"subtraction", &screens::SUBTRACTION_SCREEN, {2, 3, 4}},
      {"multiplication", &screens::MULTIPLY_SCREEN, {2, 3, 4}},
      {"division", &screens::DIVISION_SCREEN, {2, 3, 4}},
  };
  for (const Screen& p : program) {
    for (const int field : p.fields) {
      SCOPED_TRACE(std::string(p.name) + ", field " + std::to_string(field));
      platform::Headless h{ENTER};
      Session session{h};
      TextVar text{32};
      Int16 a, b, c;
      auto s = open_screen(*p.desc, {bind("LEVEL_MENU_TEXT", text), bind("ONE_NUMBER", a), bind("A", a),
                                     bind("B", b), bind("C", c)});
      select_field(field);
      accept_field();
      EXPECT_EQ(completed_field(), field);
      EXPECT_EQ(h.num_lock_holds(), (std::vector<bool>{true, false}));
    }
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
