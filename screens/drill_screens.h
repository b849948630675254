// The four drill screens.  They share one layout; a small table says what
// differs (title box, signs, underline row, entry fields), and one constexpr
// function lays each out from the two, so every screen is plain data.
#pragma once

#include <array>
#include <string_view>

#include "screen/desc.h"
#include "screens/build.h"

namespace sumwise::screens {

// What tells one drill screen from another.  Columns are display columns.
struct DrillLook {
  int box_col;                   // left corner of the title box
  int box_width;                 // corners included
  std::string_view title;        // row 4 between the box sides, blanks included
  int sign_col;                  // operator sign on row 11
  std::string_view sign;
  int equals_col;                // equals sign on row 11
  int underline_first;           // the light magenta span of row 13
  int underline_last;
  std::array<int, 3> entry_col;  // entries A, B, C on row 14
  std::array<int, 3> entry_width;
};

namespace drill_detail {

using screen::Area;
using screen::Colour;
using screen::DisplayNumberItem;
using screen::DisplayTextItem;
using screen::EntryField;
using screen::Item;
using screen::Picture;
using screen::Text;

inline constexpr auto BORDER_ROW = repeated<80>("+-x/<=>");
inline constexpr std::string_view BORDER = view(BORDER_ROW);

// Enough C4 for the widest box; each box takes what it needs.
inline constexpr auto RULE_CHARS = repeated<50>("\xC4");
inline constexpr std::string_view RULE = view(RULE_CHARS);

inline constexpr screen::Attr YELLOW_ON_BLUE = 0x1E;
inline constexpr screen::Attr YELLOW_ON_MAGENTA = 0x5E;
inline constexpr screen::Attr MAGENTA_ON_BLUE = 0x1D;
inline constexpr screen::Attr MAGENTA_ON_GREY = 0x75;
inline constexpr screen::Attr BLUE_ON_BLUE = 0x11;

constexpr EntryField entry(int col, int width, std::string_view bind) {
  return {.row = 14,
          .col = col,
          .picture = Picture{.width = width, .blank_when_zero = false},
          .bind = bind,
          .normal = Colour::of(BLUE_ON_BLUE),
          .selected = Colour::of(BLUE_ON_BLUE),
          .options = {.calculator = true, .num_lock = true}};
}

inline constexpr std::size_t ITEM_COUNT = 26;

// A field without a picture: the drill flow's start and end points.
constexpr EntryField control_point(int row, int col) {
  return {.row = row, .col = col, .picture = std::nullopt, .bind = {}, .normal = Colour::base(),
          .selected = std::nullopt, .options = {}};
}

constexpr std::array<Item, ITEM_COUNT> drill_items(const DrillLook& v) {
  const int right = v.box_col + v.box_width - 1;
  const auto box = [&](int row, int col, std::string_view text) {
    return Text{.row = row, .col = col, .text = text, .colour = Colour::of(YELLOW_ON_BLUE)};
  };
  const std::string_view rule = RULE.substr(0, static_cast<std::size_t>(v.box_width - 2));
  return {{
      // Border.
      Text{.row = 1, .col = 1, .text = BORDER, .colour = Colour::of(YELLOW_ON_MAGENTA)},
      Text{.row = 25, .col = 1, .text = BORDER, .colour = Colour::of(YELLOW_ON_MAGENTA)},
      Text{.row = 2, .col = 1, .text = "+", .colour = Colour::of(YELLOW_ON_MAGENTA), .repeat = 23},
      Text{.row = 2, .col = 80, .text = "x", .colour = Colour::of(YELLOW_ON_MAGENTA), .repeat = 23},
      // Title box.
      box(3, v.box_col, "\xD6"),
      box(3, v.box_col + 1, rule),
      box(3, right, "\xB7"),
      box(4, v.box_col, "\xBA"),
      box(4, v.box_col + 1, v.title),
      box(4, right, "\xBA"),
      box(5, v.box_col, "\xD3"),
      box(5, v.box_col + 1, rule),
      box(5, right, "\xBD"),
      // Signs between the big numbers.
      box(11, v.sign_col, v.sign),
      box(11, v.equals_col, "\xCD\xCD"),
      // The underline row: the drills' underline shows light magenta here.
      Area{.row = 13,
           .col = v.underline_first,
           .height = 1,
           .width = v.underline_last - v.underline_first + 1,
           .fill = screen::Fill::blank,
           .colour = Colour::of(MAGENTA_ON_BLUE)},
      // Message and score lines.
      DisplayTextItem{.name = "MESSAGE", .row = 18, .col = 25, .width = 30, .colour = Colour::of(MAGENTA_ON_GREY)},
      box(22, 45, "SCORE:"),
      DisplayNumberItem{.name = "SCORE", .row = 22, .col = 52, .picture = {3, false},
                        .colour = Colour::of(MAGENTA_ON_GREY)},
      box(22, 56, "out of"),
      DisplayNumberItem{.name = "PROBLEMS", .row = 22, .col = 63, .picture = {3, false},
                        .colour = Colour::of(MAGENTA_ON_GREY)},
      // Fields: start point, entries A, B, C, end point.
      control_point(9, 20),
      entry(v.entry_col[0], v.entry_width[0], "A"),
      entry(v.entry_col[1], v.entry_width[1], "B"),
      entry(v.entry_col[2], v.entry_width[2], "C"),
      control_point(12, 59),
  }};
}

constexpr bool fits(const DrillLook& v) { return static_cast<int>(v.title.size()) == v.box_width - 2; }

}  // namespace drill_detail

// Start point, entries and end point, as the drill flow selects them.
inline constexpr int DRILL_START_FIELD = 1;
inline constexpr int DRILL_ENTRY_A_FIELD = 2;
inline constexpr int DRILL_END_FIELD = 5;

inline constexpr DrillLook ADDITION_LOOK{
    .box_col = 29, .box_width = 23, .title = "   A D D I T I O N   ",
    .sign_col = 32, .sign = "\xC4\xC5\xC4", .equals_col = 47,
    .underline_first = 23, .underline_last = 57,
    .entry_col = {24, 38, 53}, .entry_width = {2, 2, 2}};
inline constexpr DrillLook SUBTRACTION_LOOK{
    .box_col = 26, .box_width = 29, .title = "   S U B T R A C T I O N   ",
    .sign_col = 32, .sign = "\xC4\xC4", .equals_col = 46,
    .underline_first = 21, .underline_last = 62,
    .entry_col = {23, 38, 51}, .entry_width = {2, 2, 2}};
inline constexpr DrillLook MULTIPLY_LOOK{
    .box_col = 23, .box_width = 35, .title = "   M U L T I P L I C A T I O N   ",
    .sign_col = 32, .sign = "X", .equals_col = 45,
    .underline_first = 22, .underline_last = 57,
    .entry_col = {24, 38, 53}, .entry_width = {2, 2, 3}};
inline constexpr DrillLook DIVISION_LOOK{
    .box_col = 29, .box_width = 23, .title = "   D I V I S I O N   ",
    .sign_col = 33, .sign = "-:-", .equals_col = 48,
    .underline_first = 20, .underline_last = 65,
    .entry_col = {26, 41, 56}, .entry_width = {3, 2, 2}};

static_assert(drill_detail::fits(ADDITION_LOOK) && drill_detail::fits(SUBTRACTION_LOOK) &&
              drill_detail::fits(MULTIPLY_LOOK) && drill_detail::fits(DIVISION_LOOK));

inline constexpr screen::Frame DRILL_FRAME{.height = 25, .width = 80, .base = drill_detail::YELLOW_ON_BLUE};

inline constexpr auto ADDITION_ITEMS = drill_detail::drill_items(ADDITION_LOOK);
inline constexpr auto SUBTRACTION_ITEMS = drill_detail::drill_items(SUBTRACTION_LOOK);
inline constexpr auto MULTIPLY_ITEMS = drill_detail::drill_items(MULTIPLY_LOOK);
inline constexpr auto DIVISION_ITEMS = drill_detail::drill_items(DIVISION_LOOK);

inline constexpr screen::ScreenDesc ADDITION_SCREEN{DRILL_FRAME, ADDITION_ITEMS};
inline constexpr screen::ScreenDesc SUBTRACTION_SCREEN{DRILL_FRAME, SUBTRACTION_ITEMS};
inline constexpr screen::ScreenDesc MULTIPLY_SCREEN{DRILL_FRAME, MULTIPLY_ITEMS};
inline constexpr screen::ScreenDesc DIVISION_SCREEN{DRILL_FRAME, DIVISION_ITEMS};

// The names by which the drill flow binds A, B and C and finds its display
// items.
inline constexpr std::array<std::string_view, 3> DRILL_NUMBER_NAMES{"A", "B", "C"};
inline constexpr std::string_view DRILL_MESSAGE = "MESSAGE";
inline constexpr std::string_view DRILL_SCORE = "SCORE";
inline constexpr std::string_view DRILL_PROBLEMS = "PROBLEMS";

namespace drill_detail {
// The fields in the order the drill flow selects them, entries A, B and C
// one after another, and the display items the flow assigns.
constexpr bool has_drill_fields(const screen::ScreenDesc& d) {
  using namespace screen;
  if (!is_pass_through(d.items, DRILL_START_FIELD) || DRILL_ENTRY_A_FIELD + 3 != DRILL_END_FIELD ||
      !is_pass_through(d.items, DRILL_END_FIELD) || field_index(d.items, DRILL_END_FIELD + 1) != d.items.size()) {
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    if (!is_entry_bound_to(d.items, DRILL_ENTRY_A_FIELD + i, DRILL_NUMBER_NAMES[static_cast<std::size_t>(i)])) {
      return false;
    }
  }
  return has_display_item(d.items, DRILL_MESSAGE) && has_display_item(d.items, DRILL_SCORE) &&
         has_display_item(d.items, DRILL_PROBLEMS);
}
}  // namespace drill_detail

static_assert(drill_detail::has_drill_fields(ADDITION_SCREEN) && drill_detail::has_drill_fields(SUBTRACTION_SCREEN) &&
              drill_detail::has_drill_fields(MULTIPLY_SCREEN) && drill_detail::has_drill_fields(DIVISION_SCREEN));

}  // namespace sumwise::screens
